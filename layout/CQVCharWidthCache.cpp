// CQVCharWidthCache: the advance widths of one font's characters, measured once and kept.
#include "layout/CQVCharWidthCache.h"

#include "text/CharClass.h"

namespace {

// A device context to measure with: the caller's, or the screen's with the font selected
// until the end of the scope; none when the screen's cannot be had or the font not selected,
// since the screen's own font would give widths of another font.
class MeasureDC {
public:
    MeasureDC(HDC dc, HFONT font) : m_dc(dc)
    {
        if (m_dc)
            return;
        m_dc = m_screen = GetDC(nullptr);
        if (m_dc && font) {
            m_oldFont = SelectObject(m_dc, font);
            if (!m_oldFont)
                m_dc = nullptr;
        }
    }
    ~MeasureDC()
    {
        if (!m_screen)
            return;
        if (m_oldFont)
            SelectObject(m_screen, m_oldFont);
        ReleaseDC(nullptr, m_screen);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
    HDC m_screen = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

}  // namespace

CQVCharWidthCache::CQVCharWidthCache(HDC dc, HFONT font)
{
    MeasureDC measure(dc, font);
    if (measure.Get()) {
        INT widths[0x7E - 0x20 + 1];
        if (GetCharWidth32W(measure.Get(), 0x20, 0x7E, widths)) {
            for (int c = 0x20; c <= 0x7E; ++c)
                m_ascii[c] = widths[c - 0x20];
        }
    }
    for (int c = 0; c < 0x20; ++c)
        m_ascii[c] = -1;
    m_ascii[L'\t'] = m_ascii[L'x'];
}

CQVCharWidthCache::~CQVCharWidthCache()
{
    for (auto& page : m_pages)
        delete page.load(std::memory_order_relaxed);
}

int CQVCharWidthCache::Measure(HDC dc, HFONT font, const wchar_t* text, int units)
{
    MeasureDC measure(dc, font);
    SIZE size{};
    if (!measure.Get() || !GetTextExtentPoint32W(measure.Get(), text, units, &size))
        return -1;
    return size.cx;
}

int CQVCharWidthCache::GetWidth(HDC dc, HFONT font, const wchar_t* text, size_t left)
{
    wchar_t c = *text;
    if (c < 0x7F) {
        int width = m_ascii[c];
        return width == -1 ? m_ascii[L' '] : width;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return 0;   // the pair was measured at its high unit
    if (c >= 0xD800 && c <= 0xDBFF) {
        // Pairs are many and rare each: measured every time, never stored.
        int width = -1;
        if (left > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
            width = Measure(dc, font, text, 2);
        if (width < 0)
            width = Measure(dc, font, text, 1);
        return width < 0 ? 0 : width;
    }

    std::atomic<int>* slot = nullptr;
    if (c >= 0x3041 && c <= 0x3094) {
        slot = &m_hiragana[c - 0x3041];
    } else {
        std::atomic<Page*>& entry = m_pages[c >> 8];
        Page* page = entry.load(std::memory_order_acquire);
        if (!page) {
            Page* fresh = new Page{};
            if (entry.compare_exchange_strong(page, fresh, std::memory_order_acq_rel))
                page = fresh;
            else
                delete fresh;  // another thread made the page first; page now holds it
        }
        slot = &page->widths[c & 0xFF];
    }
    if (int cached = slot->load(std::memory_order_relaxed))
        return cached;

    int width = Measure(dc, font, text, 1);
    if (width < 0) {
        // Answered for now from the character's class, never kept: the next call measures again.
        int blank = m_ascii[L' '];
        return GetCharClass(&c) == QV_CHARCLASS_WIDE ? blank * 2 : blank;
    }
    slot->store(width, std::memory_order_relaxed);
    return width;
}
