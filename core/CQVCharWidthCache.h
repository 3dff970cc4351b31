// CQVCharWidthCache: the advance widths of one font's characters, measured once and kept.
#pragma once
#include <windows.h>
#include <unordered_map>

class CQVCharWidthCache {
public:
    // Measures the printable ASCII characters at once, with dc (the font selected by the caller)
    // or, for a null dc, a screen device context with the font selected for the time being.
    CQVCharWidthCache(HDC dc, HFONT font);

    // Advance width in pixels of the character at text. ASCII and hiragana answer from flat
    // arrays; a surrogate pair is measured at its high unit every time and its low unit answers
    // 0; control characters answer the blank's width, a tab that of "x". text must be readable
    // one unit past a high surrogate (lines end in a line feed and a zero).
    int GetWidth(HDC dc, HFONT font, const wchar_t* text);

private:
    int Measure(HDC dc, HFONT font, const wchar_t* text, int units);

    // U+0000..U+007E; -1 means the blank's width answers.
    int m_ascii[127] = {};
    // U+3041..U+3094; 0 means not measured yet.
    int m_hiragana[0x3094 - 0x3041 + 1] = {};
    // Any other unit; 0 or missing means not measured yet.
    std::unordered_map<wchar_t, int> m_others;
};
