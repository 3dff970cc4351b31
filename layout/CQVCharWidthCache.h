// CQVCharWidthCache: the advance widths of one font's characters, measured once and kept.
#pragma once
#include <windows.h>
#include <atomic>
#include <unordered_map>

class CQVCharWidthCache {
public:
    // Measures the printable ASCII characters at once, with dc (the font selected by the caller)
    // or, for a null dc, a screen device context with the font selected for the time being.
    CQVCharWidthCache(HDC dc, HFONT font);
    ~CQVCharWidthCache();
    CQVCharWidthCache(const CQVCharWidthCache&) = delete;
    CQVCharWidthCache& operator=(const CQVCharWidthCache&) = delete;

    // Advance width in pixels of the character at text, of which left units (at least one) may
    // be read. ASCII and hiragana answer from flat arrays; a surrogate pair is measured at its
    // high unit every time and its low unit answers 0; a high surrogate that ends the units left
    // is measured alone; control characters answer the blank's width, a tab that of "x". A null dc measures
    // on the screen's with font selected; a width that cannot be measured (no device context,
    // the font not selected, the call failing) answers one or two blanks by the character's
    // class and is not kept. Any thread may call at any time, without a lock.
    int GetWidth(HDC dc, HFONT font, const wchar_t* text, size_t left);

private:
    int Measure(HDC dc, HFONT font, const wchar_t* text, int units);

    // U+0000..U+007E, written by the constructor only, before the cache is handed out under
    // CQVGdiCache's lock; -1 means the blank's width answers.
    int m_ascii[127] = {};
    // The UI threads of several frames share one cache per font and fill it while others read,
    // so the measured widths are atomic slots that are never moved once made: reading takes
    // no lock, and two threads meeting a new character at once both store the same width.
    // U+3041..U+3094; 0 means not measured yet.
    std::atomic<int> m_hiragana[0x3094 - 0x3041 + 1] = {};
    // Any other unit, in pages of 256 units made on first use; 0 means not measured yet.
    struct Page {
        std::atomic<int> widths[256];
    };
    std::atomic<Page*> m_pages[256] = {};
};
