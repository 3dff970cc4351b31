// The off-screen device context of the painted windows.
#include "widgets/CQVMemoryDC.h"

CQVMemoryDC::CQVMemoryDC(HDC target, HWND window, HBITMAP* bitmap) : m_target(target)
{
    RECT area{};
    if (window)
        GetClientRect(window, &area);
    else
        GetClipBox(target, &area);
    Begin(area, bitmap);
}

CQVMemoryDC::CQVMemoryDC(HDC target, const RECT& area, HBITMAP* bitmap) : m_target(target) { Begin(area, bitmap); }

CQVMemoryDC::CQVMemoryDC(HDC target, HDC memory, const RECT& area)
    : m_target(target), m_dc(memory), m_memory(memory), m_ownsMemory(false), m_area(area)
{
    if (m_memory)
        SetViewportOrgEx(m_memory, -area.left, -area.top, nullptr);
    else
        m_dc = m_target;
}

void CQVMemoryDC::Begin(const RECT& area, HBITMAP* bitmap)
{
    m_area = area;
    m_dc = m_target;
    if (!bitmap)
        return;
    m_memory = CreateCompatibleDC(m_target);
    if (!m_memory)
        return;  // drawing then goes straight to the target
    if (!*bitmap) {
        const int cx = area.right - area.left;
        const int cy = area.bottom - area.top;
        if (cx > 0 && cy > 0)
            *bitmap = CreateCompatibleBitmap(m_target, cx, cy);
    }
    if (!*bitmap) {
        DeleteDC(m_memory);
        m_memory = nullptr;
        return;
    }
    m_oldBitmap = SelectObject(m_memory, *bitmap);
    SetViewportOrgEx(m_memory, -area.left, -area.top, nullptr);
    m_dc = m_memory;
}

CQVMemoryDC::~CQVMemoryDC()
{
    Flush();
    if (m_memory && m_ownsMemory)
        DeleteDC(m_memory);
}

void CQVMemoryDC::Flush()
{
    if (m_flushed || !m_memory)
        return;
    m_flushed = true;
    RECT box{};
    if (GetClipBox(m_target, &box) == NULLREGION || IsRectEmpty(&box))
        box = m_area;
    // A target larger than the area (a printed copy's device context) gets only what the
    // bitmap holds: outside it a copy would read past the bitmap.
    IntersectRect(&box, &box, &m_area);
    BitBlt(m_target, box.left, box.top, box.right - box.left, box.bottom - box.top, m_memory, box.left, box.top,
           SRCCOPY);
    if (m_oldBitmap)
        SelectObject(m_memory, m_oldBitmap);
    m_oldBitmap = nullptr;
}
