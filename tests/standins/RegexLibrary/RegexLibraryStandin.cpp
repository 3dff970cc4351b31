// A stand-in for the outside regular-expression library: the command texts ("m" or "s", the
// delimiter, the pattern, for "s" the replacement, the delimiter, the flags; "i" ignores case),
// compiled with the built-in engine's regex library and traits, the record the adapter reads,
// and the version text. VEMO_REGEX_PLAIN leaves out every entry but the match and the version.
#include <windows.h>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>
#include "search/CQVBregonig.h"
#include "search/QVRegexTraits.h"

namespace {

using Expression = boost::basic_regex<wchar_t, QVRegexTraits>;
using Results = boost::match_results<const wchar_t*>;

// The record handed out is the first member, so the handle is the whole object.
struct Compiled {
    // Its pointers lead into the vectors and the output string below, so they hold only until the
    // next successful call with this handle or until the object is deleted.
    QV_BREGEXP record{};
    std::wstring command;
    Expression expression;
    bool substitute = false;
    std::wstring format;
    // One entry per group, with the whole match at index 0. The entries point into the caller's
    // text, which is not copied.
    std::vector<wchar_t*> starts, ends;
    std::wstring output;
};
// Renew and BRegfreeW cast the record's address back to Compiled, which is right only while the
// record lies at offset 0.
static_assert(offsetof(Compiled, record) == 0);

void SetMessage(wchar_t* message, const wchar_t* text)
{
    if (message)
        lstrcpynW(message, text, static_cast<int>(CQVBregonig::kMessageUnits));
}

// A new compiled object for the command, or null with the message set.
Compiled* Compile(const wchar_t* command, wchar_t* message)
{
    const std::wstring text = command;
    // The shortest command that can pass is an empty pattern such as "m//", three units long.
    if (text.size() < 3 || (text[0] != L'm' && text[0] != L's')) {
        SetMessage(message, L"unknown command");
        return nullptr;
    }
    const wchar_t delimiter = text[1];
    // The first delimiter after the opening one ends the pattern; a backslash before it makes no
    // difference. In "s/a+/b/i" the pattern ends at index 4, the replacement "b" is at 5, its
    // delimiter at 6 and the flags start at 7.
    const size_t patternEnd = text.find(delimiter, 2);
    if (patternEnd == std::wstring::npos) {
        SetMessage(message, L"no end of pattern");
        return nullptr;
    }
    auto compiled = std::make_unique<Compiled>();
    compiled->command = text;
    compiled->substitute = text[0] == L's';
    size_t flagsAt = patternEnd + 1;
    if (compiled->substitute) {
        const size_t formatEnd = text.find(delimiter, flagsAt);
        if (formatEnd == std::wstring::npos) {
            SetMessage(message, L"no end of replacement");
            return nullptr;
        }
        compiled->format = text.substr(flagsAt, formatEnd - flagsAt);
        flagsAt = formatEnd + 1;
    }
    const bool ignoreCase = text.find(L'i', flagsAt) != std::wstring::npos;
    // A malformed pattern makes assign throw. The exception is turned into a message here, so that
    // it does not leave through the C entry points.
    try {
        const boost::regex_constants::syntax_option_type options =
            ignoreCase ? boost::regex_constants::perl | boost::regex_constants::icase : boost::regex_constants::perl;
        compiled->expression.assign(text.data() + 2, text.data() + patternEnd, options);
    } catch (...) {
        SetMessage(message, L"pattern error");
        return nullptr;
    }
    return compiled.release();
}

// The handle for the command: the one given when it was made from the same command, else a new one.
Compiled* Renew(const wchar_t* command, QV_BREGEXP** handle, wchar_t* message)
{
    if (!handle)
        return nullptr;
    auto* current = reinterpret_cast<Compiled*>(*handle);
    // Without a command the handle's present expression is used again; with an empty handle that
    // gives null, which the callers report as -1.
    if (!command)
        return current;
    // The whole command is compared, flags included, so "m/a/" and "m/a/i" are compiled
    // separately.
    if (current && current->command == command)
        return current;
    // The handle is cleared along with the old object, so after a failed compile the caller holds
    // null and not a deleted record.
    delete current;
    *handle = nullptr;
    Compiled* fresh = Compile(command, message);
    if (fresh)
        *handle = &fresh->record;
    return fresh;
}

// Fills the record only on a match. Otherwise it keeps its earlier pointers, so a caller has to go
// by the return value.
bool Search(Compiled* c, const wchar_t* textStart, const wchar_t* target, const wchar_t* targetEnd, Results& m)
{
    if (target > targetEnd)
        return false;
    auto flags = boost::regex_constants::match_not_dot_newline;
    // Lets "^" and "\b" look at the unit before target. That unit may be read only when target
    // lies after the start of the text.
    if (target > textStart)
        flags |= boost::regex_constants::match_prev_avail;
    try {
        if (!boost::regex_search(target, targetEnd, m, c->expression, flags))
            return false;
    } catch (...) {
        // Boost also throws when a search grows too complex; that counts as no match.
        return false;
    }
    c->starts.assign(m.size(), nullptr);
    c->ends.assign(m.size(), nullptr);
    // Groups that took no part stay null: "m/(a)|(b)/" on "b" gives three entries with index 1
    // null, while nparens is 2 because it leaves out the whole match.
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i].matched) {
            c->starts[i] = const_cast<wchar_t*>(m[i].first);
            c->ends[i] = const_cast<wchar_t*>(m[i].second);
        }
    }
    c->record.startp = c->starts.data();
    c->record.endp = c->ends.data();
    c->record.nparens = static_cast<int>(c->expression.mark_count());
    return true;
}

// Returns 1 for a match, 0 for none and -1 when there is no compiled expression.
int MatchFrom(const wchar_t* command, const wchar_t* textStart, const wchar_t* target, const wchar_t* targetEnd,
              QV_BREGEXP** handle, wchar_t* message)
{
    Compiled* c = Renew(command, handle, message);
    if (!c)
        return -1;
    Results m;
    return Search(c, textStart, target, targetEnd, m) ? 1 : 0;
}

// Unused when VEMO_REGEX_PLAIN leaves out the substitute entries, hence the attribute.
[[maybe_unused]] int SubstituteFrom(const wchar_t* command, const wchar_t* textStart, const wchar_t* target,
                                    const wchar_t* targetEnd, QV_BREGEXP** handle, wchar_t* message)
{
    Compiled* c = Renew(command, handle, message);
    if (!c)
        return -1;
    Results m;
    if (!c->substitute || !Search(c, textStart, target, targetEnd, m))
        return 0;
    try {
        // Replaces the first match only and keeps the rest of the target: "s/a+/b/" on "xaay"
        // gives "xby". Text before target is not part of the output.
        c->output.assign(target, m[0].first);
        c->output += m.format(c->format, boost::regex_constants::format_perl, c->expression);
        c->output.append(m[0].second, targetEnd);
    } catch (...) {
        return 0;
    }
    c->record.outp = c->output.data();
    c->record.outendp = c->output.data() + c->output.size();
    return 1;
}

}  // namespace

extern "C" {

__declspec(dllexport) int BMatchW(const wchar_t* command, const wchar_t* target, const wchar_t* targetEnd,
                                  QV_BREGEXP** handle, wchar_t* message)
{
    // With target given as the start of the text too, nothing before it is looked at, and "^"
    // matches there.
    return MatchFrom(command, target, target, targetEnd, handle, message);
}

__declspec(dllexport) const wchar_t* BRegexpVersionW()
{
    return L"Vemo stand-in regular-expression library 1.0";
}

#ifndef VEMO_REGEX_PLAIN
__declspec(dllexport) int BMatchExW(const wchar_t* command, const wchar_t* textStart, const wchar_t* target,
                                    const wchar_t* targetEnd, QV_BREGEXP** handle, wchar_t* message)
{
    return MatchFrom(command, textStart, target, targetEnd, handle, message);
}

__declspec(dllexport) int BSubstW(const wchar_t* command, const wchar_t* target, const wchar_t* targetEnd,
                                  QV_BREGEXP** handle, wchar_t* message)
{
    return SubstituteFrom(command, target, target, targetEnd, handle, message);
}

__declspec(dllexport) int BSubstExW(const wchar_t* command, const wchar_t* textStart, const wchar_t* target,
                                    const wchar_t* targetEnd, QV_BREGEXP** handle, wchar_t* message)
{
    return SubstituteFrom(command, textStart, target, targetEnd, handle, message);
}

__declspec(dllexport) void BRegfreeW(QV_BREGEXP* handle)
{
    // Deletes the whole Compiled object, and with it the arrays and output the record points to. A
    // null handle does nothing.
    delete reinterpret_cast<Compiled*>(handle);
}
#endif

}  // extern "C"
