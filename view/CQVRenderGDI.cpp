// The GDI back end: a back buffer per view, text with explicit advances, the clip as a region.
#include "view/CQVRenderGDI.h"

#include <cwchar>

#include "base/WindowHelpers.h"
#include "layout/CQVCharWidthCache.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVGdiCache.h"
#include "platform/DrawSelectionBackground.h"
#include "settings/CQVFormat.h"
#include "widgets/CQVMemoryDC.h"

namespace {

// Draws an editor view with GDI into an off-screen bitmap that stays selected in one memory DC
// between paints. Resize, or the first paint when there is no bitmap yet, makes it; BeginDraw
// wraps it in a CQVMemoryDC whose DC the drawing calls use until EndDraw drops it. Lines and marks
// are only queued, and anything that draws over them or changes the pen, clip or origin flushes
// the queue first. Text is measured with the plain font's cached widths and drawn with the
// advances the caller passes.
int RoundUpToHundreds(int v) { return v <= 0 ? 0 : (v + 99) / 100 * 100; }

SIZE BitmapSize(HBITMAP bitmap)
{
    // A null handle or a failed query counts as 0 x 0, which Resize takes to mean that there is no
    // usable bitmap.
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

CQVRenderGDI::CQVRenderGDI() = default;

CQVRenderGDI::~CQVRenderGDI()
{
    // A paint cut short still shows what it drew before the buffer goes.
    if (m_pMemoryDC)
        EndDraw();
    // The bitmap goes before the DC because DeleteBackBuffer still needs m_hMemory to deselect it.
    DeleteBackBuffer();
    if (m_hMemory)
        DeleteDC(m_hMemory);
    if (m_hClipRgn)
        DeleteObject(m_hClipRgn);
}

void CQVRenderGDI::DeleteBackBuffer()
{
    // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes back
    // in before DeleteObject.
    if (m_hSelected) {
        SelectObject(m_hMemory, m_hOldBitmap);
        m_hSelected = nullptr;
    }
    if (m_pBackBuffer && *m_pBackBuffer)
        DeleteObject(*m_pBackBuffer);
    m_pBackBuffer.reset();
}

HDC CQVRenderGDI::SelectBackBuffer(HDC target, const RECT& client)
{
    if (!m_pBackBuffer)
        m_pBackBuffer = std::make_unique<HBITMAP>(nullptr);
    // The bitmap is made from the target and not from m_hMemory: a new memory DC holds a
    // monochrome bitmap, and one compatible with it would have no colours. An empty client area
    // makes no bitmap, so the result is null.
    if (!*m_pBackBuffer && client.right > client.left && client.bottom > client.top)
        *m_pBackBuffer = CreateCompatibleBitmap(target, client.right - client.left, client.bottom - client.top);
    if (!m_hMemory)
        m_hMemory = CreateCompatibleDC(target);
    if (!m_hMemory || !*m_pBackBuffer)
        return nullptr;
    if (m_hSelected != *m_pBackBuffer) {
        HGDIOBJ old = SelectObject(m_hMemory, *m_pBackBuffer);
        // Only the bitmap the DC was created with is remembered. When one of our own is being
        // replaced, old is that one and must not overwrite m_hOldBitmap.
        if (!m_hSelected)
            m_hOldBitmap = old;
        m_hSelected = *m_pBackBuffer;
    }
    return m_hMemory;
}

long CQVRenderGDI::Attach(HWND window, CQVFormat*)
{
    m_hWnd = window;
    return 0;
}

SIZE CQVRenderGDI::GetBufferSize() const { return BitmapSize(m_pBackBuffer ? *m_pBackBuffer : nullptr); }

void CQVRenderGDI::Resize(int cx, int cy)
{
    CQVRender::Resize(cx, cy);
    // Rounding up saves remaking the bitmap at each step of a window drag: 1021 x 640 asks for
    // 1100 x 700, and so does 1080 x 690.
    const SIZE wanted{RoundUpToHundreds(cx), RoundUpToHundreds(cy)};
    const SIZE have = GetBufferSize();
    // The last test keeps 0 x 0 from passing as a match, so an empty holder is set up below
    // instead.
    if (have.cx == wanted.cx && have.cy == wanted.cy && have.cx > 0)
        return;
    DeleteBackBuffer();
    m_pBackBuffer = std::make_unique<HBITMAP>(nullptr);
    if (wanted.cx == 0 || wanted.cy == 0)
        return;  // made at the client size by the first paint
    HDC dc = GetDC(m_hWnd);
    if (!dc)
        return;
    *m_pBackBuffer = CreateCompatibleBitmap(dc, wanted.cx, wanted.cy);
    ReleaseDC(m_hWnd, dc);
}

void CQVRenderGDI::SetOrigin(int x, int y)
{
    // Queued points are in logical units and would be shifted if stroked under the new origin.
    FlushLines();
    CQVRender::SetOrigin(x, y);
    if (!m_hDrawDC)
        return;
    SetViewportOrgEx(m_hDrawDC, x, y, nullptr);
    // A clip region is held in device units and does not follow the viewport origin, so it is
    // rebuilt from the new one.
    ApplyClip();
}

SIZE CQVRenderGDI::GetCharCellSize(CQVDocumentArea* area)
{
    SetArea(area);
    // Forgetting the font makes the next Widths call look the widths up again, even if a new font
    // has been given the same handle value.
    m_hWidthFont = nullptr;
    m_pWidths = nullptr;
    SIZE size{0, 0};
    HFONT font = area ? area->GetFont(0) : nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return size;
    // With no font the DC's own default is measured, and old stays null so nothing is put back.
    HGDIOBJ old = font ? SelectObject(screen, font) : nullptr;
    GetTextExtentPoint32W(screen, L"X", 1, &size);
    if (old)
        SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size;
}

void CQVRenderGDI::BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc)
{
    CQVRender::BeginDraw(area, format, dc);
    m_hWidthFont = nullptr;
    m_pWidths = nullptr;
    RECT client{};
    if (m_hWnd)
        GetClientRect(m_hWnd, &client);
    else
        GetClipBox(dc, &client);
    m_pMemoryDC = std::make_unique<CQVMemoryDC>(dc, SelectBackBuffer(dc, client), client);
    m_hDrawDC = m_pMemoryDC->GetDC();
    SetBkMode(m_hDrawDC, TRANSPARENT);
    // Taken before any SelectFont or SelectPen, so EndDraw can put back what the DC held at the
    // start.
    m_hOldFont = GetCurrentObject(m_hDrawDC, OBJ_FONT);
    m_hOldPen = GetCurrentObject(m_hDrawDC, OBJ_PEN);
}

void CQVRenderGDI::EndDraw()
{
    // Must come first: the queued lines need the pen, clip and origin that are undone below.
    FlushLines();
    CQVRender::EndDraw();
    if (!m_pMemoryDC)
        return;
    // The font and pen belong to the shared cache and the format: the DC gives them back.
    if (m_hOldFont)
        SelectObject(m_hDrawDC, m_hOldFont);
    if (m_hOldPen)
        SelectObject(m_hDrawDC, m_hOldPen);
    // m_hMemory outlives the paint, so a clip or origin left in it would carry over into the next
    // one. m_hClipRgn itself stays until ApplyClip or the destructor deletes it.
    SelectClipRgn(m_hDrawDC, nullptr);
    SetViewportOrgEx(m_hDrawDC, 0, 0, nullptr);
    m_hOldFont = m_hOldPen = nullptr;
    m_pMemoryDC.reset();
    m_hDrawDC = nullptr;
}

CQVCharWidthCache* CQVRenderGDI::Widths()
{
    CQVDocumentArea* area = GetArea();
    HFONT font = area ? area->GetFont(0) : nullptr;
    if (!font)
        return nullptr;
    // Asked again after every change of the font: a released font's widths go with it.
    if (font != m_hWidthFont || !m_pWidths) {
        m_pWidths = CQVGdiCache::GetInstance()->GetCharWidthCache(nullptr, font);
        m_hWidthFont = font;
    }
    return m_pWidths;
}

int CQVRenderGDI::MeasureChar(const wchar_t* text, int left)
{
    // Widths also sets m_hWidthFont, so it has to run before GetWidth is given that handle.
    CQVCharWidthCache* widths = Widths();
    if (!widths || left <= 0)
        return 0;
    return widths->GetWidth(nullptr, m_hWidthFont, text, static_cast<size_t>(left));
}

int CQVRenderGDI::MeasureRun(const wchar_t* text, int count, int* advances)
{
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        // Each position is told how many characters remain in the run. The plain font is measured
        // whatever style is selected for drawing.
        advances[i] = MeasureChar(text + i, count - i);
        sum += advances[i];
    }
    return sum;
}

void CQVRenderGDI::PushClip(const RECT* rect)
{
    FlushLines();
    CQVRender::PushClip(rect);
    ApplyClip();
}

void CQVRenderGDI::ApplyClip()
{
    if (!m_hDrawDC)
        return;
    // At depth zero there is no clip at all; a null region lifts the restriction from the DC.
    if (GetClipDepth() == 0) {
        SelectClipRgn(m_hDrawDC, nullptr);
        if (m_hClipRgn)
            DeleteObject(m_hClipRgn);
        m_hClipRgn = nullptr;
        return;
    }
    // The effective clip, not GetClip: an empty intersection clips everything away.
    RECT clip = GetEffectiveClip();
    const POINT origin = GetOrigin();
    // With an origin of x = 30, a clip from 10 to 50 becomes 40 to 80 in device units.
    OffsetRect(&clip, origin.x, origin.y);
    // SelectClipRgn works on a copy, so the old region can be deleted while its clip is still in
    // force.
    if (m_hClipRgn)
        DeleteObject(m_hClipRgn);
    m_hClipRgn = CreateRectRgnIndirect(&clip);
    SelectClipRgn(m_hDrawDC, m_hClipRgn);
}

void CQVRenderGDI::SelectTextColor(COLORREF color)
{
    // No flush is needed here or in SelectFont, since queued lines are stroked with the pen alone.
    if (m_hDrawDC)
        SetTextColor(m_hDrawDC, color);
}

void CQVRenderGDI::SelectFont(int style)
{
    CQVDocumentArea* area = GetArea();
    HFONT font = area ? area->GetFont(style) : nullptr;
    if (m_hDrawDC && font)
        SelectObject(m_hDrawDC, font);
}

void CQVRenderGDI::SelectPen(int kind)
{
    CQVFormat* format = GetFormat();
    HPEN pen = format ? format->GetPen(kind) : nullptr;
    if (m_hDrawDC && pen) {
        // The queue has no pen of its own, so it is stroked before the old pen is replaced.
        FlushLines();
        SelectObject(m_hDrawDC, pen);
    }
}

void CQVRenderGDI::DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances)
{
    if (!m_hDrawDC || !text)
        return;
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    FlushLines();
    // The rectangle only clips: without ETO_OPAQUE, and in transparent mode, the background
    // already drawn shows between the glyphs.
    ExtTextOutW(m_hDrawDC, rect->left, rect->top, ETO_CLIPPED, rect, text, static_cast<UINT>(length), advances);
}

void CQVRenderGDI::AddPolyline(POINT offset, const POINT* points, int count)
{
    // PolyPolyline needs at least two points in each polyline, so a shorter one never enters the
    // shared batch.
    if (!m_hDrawDC || count < 2)
        return;
    for (int i = 0; i < count; ++i)
        m_linePoints.push_back(POINT{offset.x + points[i].x, offset.y + points[i].y});
    // The counts cut the flat point list into polylines: counts 3 and 2 go with five points.
    m_lineCounts.push_back(static_cast<DWORD>(count));
}

void CQVRenderGDI::FlushLines()
{
    if (m_lineCounts.empty())
        return;
    // The DC is set whenever the queue is not empty, because AddPolyline queues nothing without
    // one and EndDraw flushes before clearing it.
    PolyPolyline(m_hDrawDC, m_linePoints.data(), m_lineCounts.data(), static_cast<DWORD>(m_lineCounts.size()));
    m_linePoints.clear();
    m_lineCounts.clear();
}

void CQVRenderGDI::DrawLine(int x1, int y1, int x2, int y2)
{
    const POINT line[2] = {{x1, y1}, {x2, y2}};
    AddPolyline(POINT{0, 0}, line, 2);
}

void CQVRenderGDI::FillRectangle(const RECT* rect, COLORREF color, int alpha)
{
    if (!m_hDrawDC)
        return;
    FlushLines();
    if (alpha != 255) {
        // The cast keeps the low eight bits, so alpha has to lie between 0 and 255.
        AlphaFillRect(m_hDrawDC, *rect, color, static_cast<BYTE>(alpha));
        return;
    }
    const COLORREF old = SetBkColor(m_hDrawDC, color);
    if (old == CLR_INVALID)
        return;
    // With no text, ETO_OPAQUE just fills the rectangle with the background colour, even in
    // transparent mode, and no brush has to be made.
    ExtTextOutW(m_hDrawDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    SetBkColor(m_hDrawDC, old);
}

void CQVRenderGDI::DrawHighlightFrame(const RECT* rect)
{
    FlushLines();
    if (m_hDrawDC)
        DrawSelectionBackground(m_hDrawDC, *rect);
}

void CQVRenderGDI::InvertRectangle(const RECT* rect)
{
    // Inversion works on the pixels already there; lines stroked afterwards would stay uninverted.
    FlushLines();
    if (m_hDrawDC)
        InvertRect(m_hDrawDC, rect);
}

void CQVRenderGDI::StrokeMark(POINT cell, const QV_MARK_SHAPE& mark)
{
    // The shape's points are relative to the cell, and AddPolyline copies them, so the shape need
    // not outlive this call.
    for (int i = 0; i < mark.lineCount; ++i)
        AddPolyline(cell, mark.points[i], mark.pointCounts[i]);
}

void CQVRenderGDI::DrawEolMark(POINT cell, int shape, int width, int height)
{
    StrokeMark(cell, GetEolMarkShape(shape, width, height));
}

void CQVRenderGDI::DrawSpaceMark(POINT cell, int width, int height)
{
    StrokeMark(cell, GetSpaceMarkShape(width, height));
}

void CQVRenderGDI::DrawWideSpaceMark(POINT cell, int width, int height)
{
    StrokeMark(cell, GetWideSpaceMarkShape(width, height));
}

void CQVRenderGDI::DrawControlMark(POINT cell, int width, int height)
{
    StrokeMark(cell, GetControlMarkShape(width, height));
}
