// Character and code-page conversions shared by the text model, the caret, the clipboard and the codecs.
// Every function honours escape units: a unit U+DC00..U+DCFF that is not the second half of a pair stands for one byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A byte a reader could not decode travels through the editor as U+DC00 + byte.
constexpr wchar_t kEscapeUnitBase = 0xDC00;

inline bool IsHighSurrogate(wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(wchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsSurrogate(wchar_t u) { return u >= 0xD800 && u <= 0xDFFF; }
// Only meaningful for a unit that does not follow a high surrogate.
inline bool IsEscapeUnit(wchar_t u) { return u >= 0xDC00 && u <= 0xDCFF; }
inline wchar_t MakeEscapeUnit(uint8_t b) { return static_cast<wchar_t>(kEscapeUnitBase + b); }

// The value of a digit of the base64 alphabet UTF-7 uses (RFC 2152); -1 for any other byte.
inline int Base64Value(uint8_t b)
{
    if (b >= 'A' && b <= 'Z') return b - 'A';
    if (b >= 'a' && b <= 'z') return b - 'a' + 26;
    if (b >= '0' && b <= '9') return b - '0' + 52;
    if (b == '+') return 62;
    if (b == '/') return 63;
    return -1;
}

// RFC 3629: the length of the UTF-8 sequence a lead byte starts (2 to 4) and the range its second
// byte must lie in, which rules out overlong forms, surrogates and values above U+10FFFF; length 0
// for a byte that starts no sequence (ASCII, a continuation byte, C0, C1, F5..FF).
struct Utf8Lead {
    size_t length;
    uint8_t low, high;
};
inline Utf8Lead GetUtf8Lead(uint8_t b)
{
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}
// Whether the lead.length bytes at p (all present) are a well-formed sequence.
inline bool IsUtf8Sequence(const uint8_t* p, const Utf8Lead& lead)
{
    if (lead.length == 0 || p[1] < lead.low || p[1] > lead.high)
        return false;
    for (size_t i = 2; i < lead.length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF)
            return false;
    return true;
}

// The code point at text: a high and a low surrogate joined, otherwise the first unit unchanged
// (also when fewer than two units remain).
uint32_t DecodeSurrogatePair(const wchar_t* text, size_t remaining);

// Writes 1..4 bytes. Surrogate code points are encoded like any other; callers filter them first.
int EncodeUtf8(uint32_t codePoint, uint8_t* out);

// IBM extension codes of code page 932 (FA40..FC4B) and their NEC-selected twins (ED40..EEFC).
// Codes without a twin come back unchanged.
uint16_t Cp932IbmToNecSelected(uint16_t code);
uint16_t Cp932NecSelectedToIbm(uint16_t code);

// Standard Shift_JIS <-> JIS X 0208 arithmetic; false when the code has no counterpart.
bool SjisToJis(uint16_t sjis, uint16_t& jis);
bool JisToSjis(uint16_t jis, uint16_t& sjis);

// Characters code page 932 reaches only by a best-fit approximation (U+3094, most of Latin-1):
// they are never converted to code page 932.
bool IsCp932Approximated(uint32_t c);

// One character of code page 932 through the system's conversion, cached for the process.
// A lead byte (81..9F, E0..FC) with its trail byte forms a two-byte code.
// Decode: the character, or 0 when the system rejects the code.
wchar_t Cp932DecodeChar(uint16_t code);
// Encode: the code (below 0x100 for a one-byte result), or kNoCp932Code when the system had
// to use its default character.
constexpr uint16_t kNoCp932Code = 0xFFFF;
uint16_t Cp932EncodeChar(wchar_t c);
inline bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// The decoded character when the code maps to a character that encodes back to exactly this code
// and is not approximated, else 0. This is what a loss-free load and save needs.
wchar_t Cp932DecodeRoundTrip(uint16_t code);
// The same answers as a table indexed by the code, for decoding loops.
const wchar_t* GetCp932RoundTripTable();

// Decodes one character at a time; count holds the room for units and receives the units written.
// A rejected character yields nothing. A 0 unit follows the output when there is room.
// Returns the bytes consumed.
size_t Cp932ToUnicode(const uint8_t* bytes, size_t length, wchar_t* out, size_t& count);

// Encodes one character at a time; count holds the room for bytes and receives the bytes written.
// Pairs, lone surrogates, approximated characters and characters without a code give "?";
// an escape unit gives its byte. Stops before a character that would not fit. Returns the bytes written.
size_t UnicodeToCp932(const wchar_t* text, size_t length, uint8_t* out, size_t& count);

// Pairs give their 4-byte form, escape units their byte, other lone surrogates "?".
// The output needs room for 3 bytes per unit. Returns the bytes written.
size_t UnicodeToUtf8(const wchar_t* text, size_t length, uint8_t* out);

// IsCombiningChar for a character from U+0300 on: the system is asked once per character.
bool IsCombiningCharAbove(const wchar_t* text, size_t remaining);

// Whether the character at text is a combining mark (nonspacing, spacing combining or enclosing).
// False for a low surrogate and for anything below U+0300. Safe from any thread. The lexer asks
// for every unit it stops at, so text below U+0300 is answered here without a call.
inline bool IsCombiningChar(const wchar_t* text, size_t remaining)
{
    return remaining != 0 && text[0] >= 0x300 && IsCombiningCharAbove(text, remaining);
}

// The character-code text the status bar shows for the character at text in a document of the
// given character-code id; empty for ids without a display form or when nothing remains.
std::wstring FormatCharCodeText(const wchar_t* text, size_t remaining, int code);
