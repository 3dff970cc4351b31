// QVRegexTraits: the per-unit tables behind the engine's case folding and character classes.
#include "search/QVRegexTraits.h"
#include <windows.h>
#include <vector>

namespace {

using Impl = boost::BOOST_REGEX_DETAIL_NS::cpp_regex_traits_implementation<wchar_t>;
using Ctype = std::ctype<wchar_t>;

constexpr unsigned kUnits = 0x10000;
constexpr unsigned kSurrogateFirst = 0xD800, kSurrogateEnd = 0xE000;

// One entry per UTF-16 unit. Surrogate halves keep their own value and no class: they are
// never letters on their own.
struct CharTables {
    std::vector<wchar_t> lower, upper;
    std::vector<Ctype::mask> classes;

    CharTables() : lower(kUnits), upper(kUnits), classes(kUnits, 0)
    {
        std::vector<wchar_t> all(kUnits);
        for (unsigned c = 0; c < kUnits; ++c)
            all[c] = static_cast<wchar_t>(c);
        lower = all;
        upper = all;
        std::vector<WORD> types(kUnits, 0);
        // Two runs, so that no pair of surrogate halves is read as one character.
        const unsigned runs[2][2] = {{0, kSurrogateFirst}, {kSurrogateEnd, kUnits}};
        for (const auto& run : runs) {
            const int n = static_cast<int>(run[1] - run[0]);
            Map(LCMAP_LOWERCASE, all.data() + run[0], n, lower.data() + run[0]);
            Map(LCMAP_UPPERCASE, all.data() + run[0], n, upper.data() + run[0]);
            GetStringTypeW(CT_CTYPE1, all.data() + run[0], n, types.data() + run[0]);
        }
        for (unsigned c = 0; c < kUnits; ++c)
            classes[c] = ToCtype(types[c]);
    }

    // Case mappings of the BMP keep the length; a run the system answers otherwise is mapped
    // unit by unit, and a unit that still does not map to one unit stays as it is.
    static void Map(DWORD flags, const wchar_t* source, int n, wchar_t* target)
    {
        if (LCMapStringW(LOCALE_USER_DEFAULT, flags, source, n, target, n) == n)
            return;
        for (int i = 0; i < n; ++i) {
            wchar_t out[4];
            target[i] = LCMapStringW(LOCALE_USER_DEFAULT, flags, source + i, 1, out, 4) == 1 ? out[0] : source[i];
        }
    }

    static Ctype::mask ToCtype(WORD type)
    {
        Ctype::mask m = 0;
        if (type & C1_UPPER) m |= Ctype::upper;
        if (type & C1_LOWER) m |= Ctype::lower;
        if (type & C1_ALPHA) m |= Ctype::alpha;
        if (type & C1_DIGIT) m |= Ctype::digit;
        if (type & C1_XDIGIT) m |= Ctype::xdigit;
        if (type & C1_SPACE) m |= Ctype::space;
        if (type & C1_PUNCT) m |= Ctype::punct;
        if (type & C1_CNTRL) m |= Ctype::cntrl;
        if (type & C1_BLANK) m |= Ctype::blank;
        // Blanks print (the ideographic space too), control characters such as TAB do not.
        if ((type & (C1_ALPHA | C1_DIGIT | C1_PUNCT)) || (type & (C1_BLANK | C1_CNTRL)) == C1_BLANK)
            m |= Ctype::print;
        return m;
    }
};

const CharTables& Tables()
{
    static const CharTables tables;
    return tables;
}

bool IsVertical(wchar_t c)
{
    return boost::BOOST_REGEX_DETAIL_NS::is_separator(c) || c == L'\v';
}

}  // namespace

wchar_t QVRegexTraits::tolower(wchar_t c) const
{
    return Tables().lower[static_cast<uint16_t>(c)];
}

wchar_t QVRegexTraits::toupper(wchar_t c) const
{
    return Tables().upper[static_cast<uint16_t>(c)];
}

bool QVRegexTraits::isctype(wchar_t c, char_class_type mask) const
{
    constexpr Ctype::mask kBase = Ctype::alnum | Ctype::alpha | Ctype::cntrl | Ctype::digit | Ctype::graph |
                                  Ctype::lower | Ctype::print | Ctype::punct | Ctype::space | Ctype::upper |
                                  Ctype::xdigit | Ctype::blank;
    const Ctype::mask classes = Tables().classes[static_cast<uint16_t>(c)];
    if (classes & mask & kBase)
        return true;
    // The library's own classes beyond the C++ ones.
    if ((mask & Impl::mask_unicode) && c > 0xFF)
        return true;
    if ((mask & Impl::mask_word) && c == L'_')
        return true;
    const bool space = (classes & Ctype::space) != 0;
    if ((mask & Impl::mask_vertical) && IsVertical(c))
        return true;
    if ((mask & (Impl::mask_blank | Impl::mask_horizontal)) && space && !IsVertical(c))
        return true;
    return false;
}
