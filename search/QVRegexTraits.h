// QVRegexTraits: the character traits the built-in regular-expression engine compiles with:
// case folding and character classes taken from the system's mappings for the user's locale.
#pragma once
#include <boost/regex.hpp>

// The C++-locale traits of the regex library supply parsing and collation; what the system
// knows better replaces their folding and classes: LCMapStringW lower and upper case for the
// user's default locale (so icase folds full-width letters, Greek and the rest) and
// GetStringTypeW CT_CTYPE1 classes (so \w takes kana and ideographs, which the system reports
// as alphabetic). The tables are built once per process from those calls; every member is
// const and safe on any thread.
class QVRegexTraits : public boost::cpp_regex_traits<wchar_t> {
public:
    wchar_t translate(wchar_t c) const { return c; }
    wchar_t translate(wchar_t c, bool icase) const { return icase ? tolower(c) : c; }
    wchar_t translate_nocase(wchar_t c) const { return tolower(c); }
    wchar_t tolower(wchar_t c) const;
    wchar_t toupper(wchar_t c) const;
    bool isctype(wchar_t c, char_class_type mask) const;
};
