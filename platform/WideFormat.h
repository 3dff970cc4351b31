// FormatText: printf-style formatting of wide text with the format checked by the compiler.
// The compiler checks only narrow printf formats, and the wide "%s" and "%c" mean a wide
// argument to the system's formatter but a narrow one to the C99 formatter the C++ runtime
// uses, so a mismatch printed the first letter of a wide string and stopped. Here every format
// is a literal checked against its arguments at compile time: wide strings take "%ls", wide
// characters "%lc", and the ambiguous forms are refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <type_traits>

namespace wide_format {

// What an argument gives the formatter, after the usual promotions.
enum class Kind { int32, int64, floating, wideString, pointer, unsupported };

template <class T>
consteval Kind KindOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return Kind::int32;
    else if constexpr (std::is_enum_v<U>)
        return sizeof(U) <= 4 ? Kind::int32 : Kind::int64;
    else if constexpr (std::is_integral_v<U>)
        return sizeof(U) <= 4 ? Kind::int32 : Kind::int64;
    else if constexpr (std::is_floating_point_v<U> && !std::is_same_v<U, long double>)
        return Kind::floating;
    else if constexpr (std::is_same_v<std::decay_t<U>, const wchar_t*> || std::is_same_v<std::decay_t<U>, wchar_t*> ||
                       std::is_same_v<U, std::wstring>)
        return Kind::wideString;
    else if constexpr (std::is_class_v<U> && std::is_convertible_v<const U&, const wchar_t*>)
        return Kind::wideString;  // string classes that hand out their characters
    else if constexpr (std::is_pointer_v<std::decay_t<U>> || std::is_null_pointer_v<U>)
        return Kind::pointer;  // a narrow string is a pointer too: only "%p" takes it
    else
        return Kind::unsupported;
}

// Compile-time failures: the name of the function called is the message.
void format_argument_type_does_not_match_the_conversion();
void format_has_more_conversions_than_arguments();
void format_has_more_arguments_than_conversions();
void format_use_ls_for_wide_strings_and_lc_for_wide_characters();
void format_conversion_is_not_supported();
void format_ends_inside_a_conversion();

consteval void Expect(Kind want, const Kind* kinds, size_t count, size_t& next)
{
    if (next >= count)
        format_has_more_conversions_than_arguments();
    if (kinds[next++] != want)
        format_argument_type_does_not_match_the_conversion();
}

// A width or a precision: "*" takes an int argument, digits take none.
consteval void SkipWidth(const wchar_t*& f, const Kind* kinds, size_t count, size_t& next)
{
    if (*f == L'*') {
        Expect(Kind::int32, kinds, count, next);
        ++f;
        return;
    }
    while (*f >= L'0' && *f <= L'9')
        ++f;
}

consteval Kind IntegerKind(int lengthBytes) { return lengthBytes == 8 ? Kind::int64 : Kind::int32; }

consteval void Check(const wchar_t* f, const Kind* kinds, size_t count)
{
    size_t next = 0;
    for (; *f; ++f) {
        if (*f != L'%')
            continue;
        ++f;
        if (*f == L'%')
            continue;
        while (*f == L'-' || *f == L'+' || *f == L' ' || *f == L'#' || *f == L'0')
            ++f;
        SkipWidth(f, kinds, count, next);
        if (*f == L'.')
            SkipWidth(++f, kinds, count, next);
        // Bytes of the integer the length asks for; long is 32 bits on Windows.
        int lengthBytes = 4;
        bool wide = false;
        if (f[0] == L'h') {
            f += f[1] == L'h' ? 2 : 1;
        } else if (f[0] == L'l' && f[1] == L'l') {
            lengthBytes = 8;
            f += 2;
        } else if (f[0] == L'l') {
            wide = true;
            ++f;
        } else if (f[0] == L'z' || f[0] == L't') {
            lengthBytes = int(sizeof(size_t));
            ++f;
        } else if (f[0] == L'j') {
            lengthBytes = 8;
            ++f;
        }
        switch (*f) {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X':
            Expect(IntegerKind(lengthBytes), kinds, count, next);
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            Expect(Kind::floating, kinds, count, next);
            break;
        case L's':
            if (!wide)
                format_use_ls_for_wide_strings_and_lc_for_wide_characters();
            Expect(Kind::wideString, kinds, count, next);
            break;
        case L'c':
            if (!wide)
                format_use_ls_for_wide_strings_and_lc_for_wide_characters();
            Expect(Kind::int32, kinds, count, next);
            break;
        case L'p':
            Expect(Kind::pointer, kinds, count, next);
            break;
        case L'S':
        case L'C':
            format_use_ls_for_wide_strings_and_lc_for_wide_characters();
            break;
        case 0:
            format_ends_inside_a_conversion();
            break;
        default:  // "%n" writes through an argument; "%I64" and the like are one runtime's own
            format_conversion_is_not_supported();
        }
        if (!*f)
            break;
    }
    if (next != count)
        format_has_more_arguments_than_conversions();
}

// What is handed to the formatter: string classes give their characters.
template <class T>
decltype(auto) Pass(const T& arg)
{
    if constexpr (std::is_same_v<T, std::wstring>)
        return arg.c_str();
    else if constexpr (std::is_class_v<T> && std::is_convertible_v<const T&, const wchar_t*>)
        return static_cast<const wchar_t*>(arg);
    else
        return (arg);
}

}  // namespace wide_format

// A wide format literal checked against the argument types.
template <class... Args>
class QV_WFORMAT_STRING {
public:
    consteval QV_WFORMAT_STRING(const wchar_t* text) : m_text(text)
    {
        constexpr wide_format::Kind kinds[sizeof...(Args) + 1] = {wide_format::KindOf<Args>()..., wide_format::Kind::unsupported};
        wide_format::Check(text, kinds, sizeof...(Args));
    }
    const wchar_t* Get() const { return m_text; }

private:
    const wchar_t* m_text;
};
template <class... Args>
using QV_WFORMAT = QV_WFORMAT_STRING<std::type_identity_t<Args>...>;

// The formatted text; empty when it cannot be formatted (more than 16 M units).
template <class... Args>
std::wstring FormatText(QV_WFORMAT<Args...> format, const Args&... args)
{
    std::wstring out(128, L'\0');
    for (size_t room = out.size(); room <= (size_t(1) << 24); room *= 2) {
        out.resize(room);
        int n = std::swprintf(out.data(), room, format.Get(), wide_format::Pass(args)...);
        if (n >= 0 && size_t(n) < room) {
            out.resize(size_t(n));
            return out;
        }
    }
    return std::wstring();
}
