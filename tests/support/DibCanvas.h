// A 32-bit top-down DIB section with a device context, to draw into and read pixels back.
#pragma once
#include <windows.h>

#include <cstdint>

// Selects a DIB section into a memory device context, so what GDI draws through dc() lands in
// pixels that At reads straight from memory. The constructor builds both and fills the background.
// The object owns the handles dc() and bitmap() return, so they must not outlive it.
class DibCanvas {
public:
    DibCanvas(int width, int height, COLORREF background = RGB(255, 255, 255)) : m_width(width), m_height(height)
    {
        BITMAPINFO info{};
        // The negative height puts row 0 at the top, which the index in At relies on.
        info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB};
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        Fill(background);
    }
    ~DibCanvas()
    {
        // A bitmap cannot be deleted while selected into a device context.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    void Fill(COLORREF colour)
    {
        RECT all{0, 0, m_width, m_height};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    // The pixel as a COLORREF; CLR_INVALID outside.
    COLORREF At(int x, int y) const
    {
        // GDI batches drawing calls; unflushed ones may not be in m_bits yet.
        GdiFlush();
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return CLR_INVALID;
        const uint32_t p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width, m_height;
    HBITMAP m_bitmap = nullptr;
    uint32_t* m_bits = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};
