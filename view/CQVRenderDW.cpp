// CQVRenderDW: the factory, the bitmap target, the end of a paint, and the drawing operations.
#include "view/CQVRenderDW.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/CrashReport.h"
#include "base/WindowHelpers.h"
#include "layout/CQVDocumentArea.h"
#include "platform/ThreadLocal.h"
#include "platform/WideFormat.h"
#include "settings/CQVFormat.h"
#include "settings/FormatColors.h"
#include "view/CQVRenderGDI.h"
#include "view/CQVStroke.h"

namespace {
// The text colour in a recording: no colour value has these bits.
constexpr COLORREF kTextColorMark = 0x01000000;

// Faults a test asks for, per thread (none is 0).
platform::ThreadValue<uint32_t> t_faults;

bool HasFault(uint32_t fault) { return (t_faults.Get() & fault) != 0; }

// Whole hundreds of pixels, at least one hundred: small growth keeps the bitmap.
LONG RoundUpToHundreds(LONG v) { return std::max<LONG>((v + 99) / 100 * 100, 100); }

// The parts of outer that inner does not cover: at most four bands.
int Subtract(const RECT& outer, const RECT& inner, RECT bands[4])
{
    int n = 0;
    auto add = [&](LONG l, LONG t, LONG r, LONG b) {
        if (l < r && t < b)
            bands[n++] = RECT{l, t, r, b};
    };
    const LONG top = std::clamp(inner.top, outer.top, outer.bottom);
    const LONG bottom = std::clamp(inner.bottom, top, outer.bottom);
    add(outer.left, outer.top, outer.right, top);
    add(outer.left, bottom, outer.right, outer.bottom);
    add(outer.left, top, std::min(inner.left, outer.right), bottom);
    add(std::max(inner.right, outer.left), top, outer.right, bottom);
    return n;
}
}  // namespace

CQVRenderDW::CQVRenderDW(const QV_DW_PREVIEW_SETTINGS* preview) : m_pPreview(preview) {}

CQVRenderDW::~CQVRenderDW()
{
    // An exception may have left a paint open.
    if (m_bDrawing && m_shared)
        m_shared->SetDrawing(false);
    DiscardTarget();
    if (m_gdiPen)
        DeleteObject(m_gdiPen);
    if (m_clipRgn)
        DeleteObject(m_clipRgn);
    if (m_selectedClip)
        DeleteObject(m_selectedClip);
    if (m_shared)
        m_shared->Release();
}

void CQVRenderDW::SetFaults(uint32_t faults) { t_faults.Set(faults); }

// ---- Factory and target -------------------------------------------------------------------------

bool CQVRenderDW::EnsureFactories()
{
    ComPtr<IDWriteFactory> wanted = GetDWFactoryForMode(m_renderingMode);
    if (m_dwrite && m_dwrite.Get() != wanted.Get()) {
        // Formats and layouts of the old factory are not drawn through the new one.
        FlushRuns();
        m_gathered = GATHERED_RUNS();
        while (!m_cache.empty())
            DropEntry(m_cache.begin());
        m_glyphInk.Clear();
        m_inkStore.Clear();
        m_current = nullptr;
        m_measure = nullptr;
        m_dwrite2 = nullptr;
        m_renderingParams = nullptr;
    }
    m_dwrite = wanted;
    return m_dwrite != nullptr;
}

long CQVRenderDW::Attach(HWND window, CQVFormat* format)
{
    // A GDI paint under way keeps its renderer until its EndDraw.
    if (!m_bGdiPaint)
        m_gdi.reset();
    m_hWnd = window;
    if (m_pPreview) {
        m_renderingMode = m_pPreview->renderingMode;
        m_gamma = m_pPreview->gamma;
        m_contrast = m_pPreview->contrast;
        m_clearTypeLevel = m_pPreview->clearTypeLevel;
    } else if (format) {
        const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = format->GetDocumentSettings();
        const QV_DOCUMENT_FORMAT_SETTINGS& record = *held;
        m_renderingMode = static_cast<int>(record.DirectWriteFlag & 0xF);
        m_gamma = record.Gamma;
        m_contrast = record.Contrast;
        m_clearTypeLevel = record.ClearTypeLv;
    }
    // Modes past the last one DirectWrite knows would make the parameters fail.
    if (m_renderingMode < DWRITE_RENDERING_MODE_DEFAULT || m_renderingMode > DWRITE_RENDERING_MODE_OUTLINE)
        m_renderingMode = DWRITE_RENDERING_MODE_DEFAULT;
    // The bitmap target rasterises through glyph run analysis, which takes no outlines: the
    // smoothest mode it does take stands in.
    if (m_renderingMode == DWRITE_RENDERING_MODE_OUTLINE)
        m_renderingMode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;

    if (!EnsureFactories())
        return E_FAIL;
    if (!m_dwrite2 && (HasFault(QV_DW_FAULT_FACTORY2) || FAILED(m_dwrite.As(m_dwrite2))))
        return E_NOINTERFACE;
    // Without a family DirectWrite would lay the text out with no glyphs at all.
    if (format && ResolveFamily(format->GetDocumentSettings()->Font).empty())
        return DWRITE_E_NOFONT;
    HRESULT hr = ApplyRenderingParams();
    if (FAILED(hr))
        return hr;
    if (window && GetSize().cx == 0 && GetSize().cy == 0) {
        RECT client{};
        GetClientRect(window, &client);
        Resize(client.right, client.bottom);
    }
    hr = EnsureTarget();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CQVRenderDW::ApplyRenderingParams()
{
    ComPtr<IDWriteRenderingParams> defaults;
    HRESULT hr = m_dwrite->CreateRenderingParams(&defaults);
    if (FAILED(hr))
        return hr;
    ComPtr<IDWriteRenderingParams2> defaults2;
    if (HasFault(QV_DW_FAULT_PARAMS2))
        return E_NOINTERFACE;
    hr = defaults.As(defaults2);
    if (FAILED(hr))
        return hr;
    ComPtr<IDWriteRenderingParams2> params;
    hr = m_dwrite2->CreateCustomRenderingParams(
        m_gamma, m_contrast, m_contrast, m_clearTypeLevel, defaults2->GetPixelGeometry(),
        static_cast<DWRITE_RENDERING_MODE>(m_renderingMode),
        m_renderingMode == DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC ? DWRITE_GRID_FIT_MODE_DISABLED
                                                                   : DWRITE_GRID_FIT_MODE_DEFAULT,
        &params);
    if (FAILED(hr))
        return hr;
    m_renderingParams = params.Get();
    m_gridFit = params->GetGridFitMode();
    m_inkStore.Clear();
    // The ink of what was recorded depends on the parameters.
    for (auto& [height, entry] : m_cache)
        m_stats.drawingsDropped += entry->ClearDrawings();
    m_drawingBytes = 0;
    return S_OK;
}

HRESULT CQVRenderDW::EnsureTarget()
{
    if (!EnsureFactories())
        return E_FAIL;
    if (!m_shared)
        m_shared = CQVDWThreadTarget::Acquire();
    if (HasFault(QV_DW_FAULT_TARGET)) {
        DiscardTarget();
        return static_cast<HRESULT>(E_FAIL);
    }
    const SIZE size = GetSize();
    const SIZE need{RoundUpToHundreds(size.cx), RoundUpToHundreds(size.cy)};
    const SIZE held = m_shared->GetBitmapSize();
    const bool fits = m_shared->GetTarget() && held.cx >= need.cx && held.cy >= need.cy;
    HRESULT hr = S_OK;
    if (!fits && need.cx == m_failedNeed.cx && need.cy == m_failedNeed.cy) {
        // Tried for this size before: a bitmap that could not be made then is not tried again
        // on every paint, only once the size changes.
        hr = m_shared->GetTarget() ? S_FALSE : m_failedResult;
    } else {
        hr = m_shared->Ensure(m_dwrite, need, HasFault(QV_DW_FAULT_GROW));
        if (hr == S_OK) {
            m_failedNeed = SIZE{0, 0};
        } else {
            ++m_failedGrows;
            m_failedNeed = need;
            m_failedResult = FAILED(hr) ? hr : E_OUTOFMEMORY;
        }
    }
    if (FAILED(hr)) {
        DiscardTarget();
        return hr;
    }
    if (hr == S_FALSE && !m_bGrowWarned) {
        WriteLogLine(FormatText(L"CQVRenderDW: the DirectWrite target cannot grow to %d x %d (it stays %d x %d); "
                                L"the view paints with GDI meanwhile",
                                static_cast<int>(need.cx), static_cast<int>(need.cy),
                                static_cast<int>(m_shared->GetBitmapSize().cx),
                                static_cast<int>(m_shared->GetBitmapSize().cy))
                         .c_str());
        m_bGrowWarned = true;
    }
    m_target = m_shared->GetTarget();
    m_generation = m_shared->GetGeneration();
    return hr == S_FALSE ? S_FALSE : S_OK;
}

void CQVRenderDW::DiscardTarget()
{
    m_gathered = GATHERED_RUNS();
    m_target = nullptr;
    m_dc = nullptr;
    m_dib = QV_DIB_PIXELS();
    m_bDrawing = false;
}

void CQVRenderDW::ApplyTargetState()
{
    const POINT origin = GetOrigin();
    SetViewportOrgEx(m_dc, origin.x, origin.y, nullptr);
    SetBkMode(m_dc, TRANSPARENT);
    ApplyClip();
}

// ---- The paint -----------------------------------------------------------------------------------

void CQVRenderDW::BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc)
{
    if (area != GetArea())
        m_measure = nullptr;
    CQVRender::BeginDraw(area, format, dc);
    m_paintDC = dc;
    m_inkStore.NextPaint();
    m_usedHeights.clear();
    // The first font of every paint is selected afresh, so its height counts as used.
    m_style = -1;
    m_face.clear();
    m_height = 0;
    m_underline = m_bold = m_italic = false;
    m_paintBox = RECT{0, 0, 0, 0};
    m_paintRects.clear();
    if (m_clipRgn)
        DeleteObject(m_clipRgn);
    m_clipRgn = nullptr;
    if (dc) {
        RECT box{};
        const int kind = GetClipBox(dc, &box);
        if (kind != ERROR && kind != NULLREGION) {
            m_paintBox = box;
            FindPaintRects(dc);
        }
    }
    // Another view of the thread is in the middle of its paint on the same target (a paint
    // within a paint): this one neither draws nor changes the target, and comes again once that
    // one is over.
    if (!m_shared)
        m_shared = CQVDWThreadTarget::Acquire();
    if (m_shared->IsDrawing()) {
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    // A target that cannot be made, or cannot grow to the view, leaves this paint to GDI. When
    // GDI cannot take it either, nothing is drawn: the window keeps what it showed, which the
    // view may count as drawn now. It is painted again whole, once for a failure that follows a
    // pass that worked, so that a target that cannot be made at all does not keep the window
    // painting.
    const HRESULT target = EnsureTarget();
    if (FAILED(target) || target == S_FALSE || !m_shared->GetDC()) {
        if (BeginGdiPaint(area, format, dc))
            return;
        if (m_hWnd && !m_bTargetFailed)
            InvalidateRect(m_hWnd, nullptr, FALSE);
        m_bTargetFailed = true;
        return;
    }
    m_bTargetFailed = false;
    m_dc = m_shared->GetDC();
    // The target's bits stay where they are for its life: they are looked for once per target.
    if (m_dibGeneration != m_shared->GetGeneration() || m_dibShared != m_shared) {
        if (!m_dibSeen.Read(m_dc))
            m_dibSeen = QV_DIB_PIXELS();
        m_dibGeneration = m_shared->GetGeneration();
        m_dibShared = m_shared;
    }
    m_dib = m_bBlending ? m_dibSeen : QV_DIB_PIXELS();
    ApplyTargetState();
    m_shared->SetDrawing(true);
    m_bDrawing = true;
}

bool CQVRenderDW::BeginGdiPaint(CQVDocumentArea* area, CQVFormat* format, HDC dc)
{
    if (!dc || HasFault(QV_DW_FAULT_NO_GDI))
        return false;
    if (!m_gdi) {
        auto gdi = std::make_unique<CQVRenderGDI>();
        if (gdi->Attach(m_hWnd, format) < 0)
            return false;
        m_gdi = std::move(gdi);
    }
    if (!m_bGdiWarned)
        WriteLogLine(L"CQVRenderDW: a paint without a DirectWrite target is drawn with GDI");
    m_bGdiWarned = true;
    m_gdi->Resize(GetSize().cx, GetSize().cy);
    m_gdi->BeginDraw(area, format, dc);
    m_gdi->SetOrigin(GetOrigin().x, GetOrigin().y);
    m_bGdiPaint = true;
    m_bTargetFailed = false;
    return true;
}

void CQVRenderDW::EndDraw()
{
    FlushRuns();
    while (GetClipDepth() > 0)
        PushClip(nullptr);
    if (m_bGdiPaint) {
        m_bGdiPaint = false;
        m_gdi->EndDraw();
    }
    if (m_bDrawing && m_dc) {
        SelectClipRgn(m_dc, nullptr);
        SetViewportOrgEx(m_dc, 0, 0, nullptr);
        m_bDrawing = false;
        m_shared->SetDrawing(false);
        if (HasFault(QV_DW_FAULT_LOST)) {
            // The next paint makes a new target; the window has to ask for it.
            m_shared->Discard();
            DiscardTarget();
            if (m_hWnd)
                InvalidateRect(m_hWnd, nullptr, FALSE);
        } else {
            CopyToDevice();
        }
    }
    m_bDrawing = false;
    m_dc = nullptr;
    m_dib = QV_DIB_PIXELS();
    m_paintDC = nullptr;
    EvictUnusedHeights();
    CQVRender::EndDraw();
}

void CQVRenderDW::FindPaintRects(HDC dc)
{
    // What the device shows: the window's part that is to be painted (screen coordinates),
    // within the clip the caller set (device coordinates), within the clip box (logical ones).
    HRGN shown = CreateRectRgnIndirect(&m_paintBox);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    POINT viewport{}, window{};
    if (shown && part && GetViewportOrgEx(dc, &viewport) && GetWindowOrgEx(dc, &window)) {
        const POINT toLogical{window.x - viewport.x, window.y - viewport.y};
        POINT org{};
        if (GetRandomRgn(dc, part, SYSRGN) == 1 && GetDCOrgEx(dc, &org)) {
            OffsetRgn(part, toLogical.x - org.x, toLogical.y - org.y);
            CombineRgn(shown, shown, part, RGN_AND);
        }
        if (GetClipRgn(dc, part) == 1) {
            OffsetRgn(part, toLogical.x, toLogical.y);
            CombineRgn(shown, shown, part, RGN_AND);
        }
        const DWORD bytes = GetRegionData(shown, 0, nullptr);
        std::vector<BYTE> data(bytes >= sizeof(RGNDATAHEADER) ? bytes : 0);
        if (!data.empty() && GetRegionData(shown, bytes, reinterpret_cast<RGNDATA*>(data.data())) == bytes) {
            const auto* region = reinterpret_cast<const RGNDATA*>(data.data());
            const DWORD count = region->rdh.nCount;
            if (sizeof(RGNDATAHEADER) + static_cast<size_t>(count) * sizeof(RECT) <= data.size()) {
                const auto* rects = reinterpret_cast<const RECT*>(region->Buffer);
                m_paintRects.assign(rects, rects + count);
            }
        }
    }
    if (part)
        DeleteObject(part);
    if (m_paintRects.empty()) {
        m_paintRects.push_back(m_paintBox);
        if (shown)
            SetRectRgn(shown, m_paintBox.left, m_paintBox.top, m_paintBox.right, m_paintBox.bottom);
    }
    if (m_clipRgn)
        DeleteObject(m_clipRgn);
    m_clipRgn = shown;
}

void CQVRenderDW::CopyToDevice()
{
    HDC source = m_shared ? m_shared->GetDC() : nullptr;
    if (!m_paintDC || !source)
        return;
    const SIZE size = GetSize();
    const SIZE bitmapSize = m_shared->GetBitmapSize();
    RECT whole{0, 0, std::min(size.cx, bitmapSize.cx), std::min(size.cy, bitmapSize.cy)};
    RECT box{};
    const int kind = GetClipBox(m_paintDC, &box);
    if (kind == NULLREGION || kind == ERROR || IsRectEmpty(&box))
        box = whole;
    RECT copy{};
    if (!IntersectRect(&copy, &box, &whole))
        return;
    BitBlt(m_paintDC, copy.left, copy.top, copy.right - copy.left, copy.bottom - copy.top, source, copy.left,
           copy.top, SRCCOPY);
}

bool CQVRenderDW::MayShow(const RECT& rect) const
{
    if (IsRectEmpty(&m_paintBox))
        return true;
    // Italics, bold and marks may reach a little past their cells sideways, and marks stacked
    // on a letter into the rows above and below.
    const LONG margin = std::max(32, 2 * m_cellHeight);
    const LONG marginY = std::max(8, m_cellHeight);
    const POINT origin = GetOrigin();
    if (!(rect.left + origin.x < m_paintBox.right + margin && rect.right + origin.x > m_paintBox.left - margin &&
          rect.top + origin.y < m_paintBox.bottom + marginY && rect.bottom + origin.y > m_paintBox.top - marginY))
        return false;
    // The paint may be for a few rows far apart (its box spans them all): what lies between
    // them is never copied to the window.
    if (!m_paintDC)
        return true;
    RECT reach = rect;
    OffsetRect(&reach, origin.x, origin.y);
    InflateRect(&reach, margin, marginY);
    return RectVisible(m_paintDC, &reach) != FALSE;
}

void CQVRenderDW::SetOrigin(int x, int y)
{
    FlushRuns();
    CQVRender::SetOrigin(x, y);
    if (m_bGdiPaint)
        m_gdi->SetOrigin(x, y);
    if (!IsDrawing())
        return;
    SetViewportOrgEx(m_dc, x, y, nullptr);
    ApplyClip();
}

void CQVRenderDW::PushClip(const RECT* rect)
{
    FlushRuns();
    CQVRender::PushClip(rect);
    if (m_bGdiPaint)
        m_gdi->PushClip(rect);
    ApplyClip();
}

void CQVRenderDW::ApplyClip()
{
    if (!IsDrawing())
        return;
    // Clip regions are in device pixels, which the origin does not move.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!clip)
        return;
    if (m_clipRgn)
        CombineRgn(clip, m_clipRgn, nullptr, RGN_COPY);
    else
        SetRectRgn(clip, 0, 0, m_shared->GetBitmapSize().cx, m_shared->GetBitmapSize().cy);
    if (GetClipDepth() > 0) {
        RECT stack = GetEffectiveClip();
        const POINT origin = GetOrigin();
        OffsetRect(&stack, origin.x, origin.y);
        HRGN part = CreateRectRgnIndirect(&stack);
        if (part) {
            CombineRgn(clip, clip, part, RGN_AND);
            DeleteObject(part);
        }
    }
    SelectClipRgn(m_dc, clip);
    if (m_selectedClip)
        DeleteObject(m_selectedClip);
    m_selectedClip = clip;
}

void CQVRenderDW::SetAntialias(bool on)
{
    if (m_bGdiPaint)
        m_gdi->SetAntialias(on);
    m_bAntialias = on;
}

// ---- Colours and pens ----------------------------------------------------------------------------

void CQVRenderDW::SelectTextColor(COLORREF color)
{
    if (m_bGdiPaint)
        m_gdi->SelectTextColor(color);
    m_textColor = color;
    m_bTextColorChosen = true;
}

void CQVRenderDW::SelectPenColor(COLORREF color)
{
    if (m_bGdiPaint)
        m_gdi->SelectPenColor(color);
    m_penColor = color;
    m_bPenChosen = true;
}

void CQVRenderDW::SetDotted(bool dotted)
{
    if (dotted == m_bDotted)
        return;
    m_bDotted = dotted;
    // Dashes of one pixel land whole on aliased pixels; antialiased, a pixel and a half keeps
    // each dash from blurring into its gaps.
    m_dash = !dotted ? 0.0 : m_bAntialias ? 1.5 : 1.0;
}

void CQVRenderDW::SelectPen(int kind)
{
    if (m_bGdiPaint)
        m_gdi->SelectPen(kind);
    CQVFormat* format = GetFormat();
    if (!format)
        return;
    m_penColor = format->GetPenColor(kind);
    m_bPenChosen = true;
    bool dotted = kind == 1 || kind == 3 || kind == 9;
    if (kind == 4)
        dotted = format->IsColorFlagSet(18, QV_COLOR_DOTTED);
    else if (kind == 5)
        dotted = format->IsColorFlagSet(56, QV_COLOR_DOTTED);
    SetDotted(dotted);
}

// ---- Drawing -------------------------------------------------------------------------------------

void CQVRenderDW::DrawString(const RECT* rect, const wchar_t* text, int length, const int* advances)
{
    if (!GetFormat()) {
        // Painting goes on without the text; a box here would stop every paint behind it.
        if (!m_bWarned)
            WriteLogLine(L"CQVRenderDW::DrawString: no format is in force; text is not drawn");
        m_bWarned = true;
        return;
    }
    if (m_bGdiPaint) {
        m_gdi->DrawString(rect, text, length, advances);
        return;
    }
    if (!IsDrawing() || !rect || !text || !MayShow(*rect))
        return;
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    if (length == 0 || !m_bTextColorChosen)
        return;
    // The runs keep to the clip stack and the paint's box; ink may reach past the string's own
    // cells (marks stacked on a letter into the rows above), as GDI draws it.
    RECT clip{};
    if (!GetDrawClip(&clip))
        return;
    m_runClip = clip;
    // DirectWrite writes the bitmap's bits itself: GDI's fills drawn before must be in them.
    GdiFlush();
    QV_KEPT_LAYOUT* kept = nullptr;
    ComPtr<IDWriteTextLayout> layout = GetKeptLayout(text, length, &kept);
    if (!layout)
        return;
    // A cached layout keeps how it was drawn: drawn again, it costs one glyph run call per run.
    const int style = (m_underline ? 1 : 0) | (m_bold ? 2 : 0) | (m_italic ? 4 : 0);
    if (kept) {
        std::vector<QV_RECORDED_STRING>& drawings = kept->drawings;
        auto it = std::find_if(drawings.begin(), drawings.end(), [&](const QV_RECORDED_STRING& drawn) {
            return drawn.Matches(style, advances, length, m_textYOffset);
        });
        if (it != drawings.end()) {
            ++m_stats.replays;
            std::rotate(drawings.begin(), it, std::next(it));
            Replay(drawings.front(), *rect);
            return;
        }
    }
    QV_RECORDED_STRING fresh;
    Record(layout.Get(), text, length, advances, fresh);
    Replay(fresh, *rect);
    if (!kept)
        return;
    fresh.style = style;
    fresh.bytes = fresh.CountBytes();
    if (kept->drawings.size() >= QV_KEPT_LAYOUT::kMaxDrawings) {
        m_drawingBytes -= std::min(m_drawingBytes, kept->drawings.back().bytes);
        ++m_stats.drawingsDropped;
        kept->drawings.pop_back();
    }
    m_drawingBytes += fresh.bytes;
    kept->drawings.insert(kept->drawings.begin(), std::move(fresh));
    TrimDrawings(std::wstring_view(text, static_cast<size_t>(length)));
}

bool CQVRenderDW::GetDrawClip(RECT* clip) const
{
    const SIZE size = m_shared->GetBitmapSize();
    *clip = RECT{0, 0, size.cx, size.cy};
    if (GetClipDepth() > 0) {
        RECT stack = GetEffectiveClip();
        const POINT origin = GetOrigin();
        OffsetRect(&stack, origin.x, origin.y);
        if (!IntersectRect(clip, clip, &stack))
            return false;
    }
    return IsRectEmpty(&m_paintBox) || IntersectRect(clip, clip, &m_paintBox);
}

void CQVRenderDW::Record(IDWriteTextLayout* layout, const wchar_t* text, int length, const int* advances,
                         QV_RECORDED_STRING& out)
{
    ++m_stats.recordings;
    // Layouts are shared through the caches: the style goes on for this draw only.
    const DWRITE_TEXT_RANGE range{0, static_cast<UINT32>(length)};
    if (m_underline)
        layout->SetUnderline(TRUE, range);
    if (m_bold)
        layout->SetFontWeight(DWRITE_FONT_WEIGHT_BOLD, range);
    if (m_italic)
        layout->SetFontStyle(DWRITE_FONT_STYLE_ITALIC, range);

    QV_DW_DRAW_CONTEXT context;
    context.textColor = kTextColorMark;
    context.underlineXOffset = m_bold ? -0.25f : 0.5f;
    context.yOffset = m_textYOffset;
    context.originX = 0.0f;
    context.advances = advances;
    context.text = text;
    context.length = length;
    CQVGlyphRunRecorder recorder(out, kTextColorMark);
    CQVDWriteTextRendererDraw renderer(&recorder, m_dwrite2);
    layout->Draw(&context, &renderer, 0.0f, 0.0f);
    renderer.FinishUnderline(context);

    if (m_underline)
        layout->SetUnderline(FALSE, range);
    if (m_bold)
        layout->SetFontWeight(DWRITE_FONT_WEIGHT_LIGHT, range);
    if (m_italic)
        layout->SetFontStyle(DWRITE_FONT_STYLE_NORMAL, range);

    if (advances)
        out.advances.assign(advances, advances + length);
    out.yOffset = m_textYOffset;
    // The ink, relative to the string's top left: a place a whole number of pixels away has the
    // same ink moved by as much.
    out.inkKnown = true;
    out.ink = RECT{0, 0, 0, 0};
    for (QV_RECORDED_RUN& run : out.runs) {
        run.inkKnown = InkBounds(run.x, run.y, run.mode, run.GetRun(), &run.ink);
        if (!run.inkKnown)
            out.inkKnown = false;
        else if (!IsRectEmpty(&run.ink))
            UnionRect(&out.ink, &out.ink, &run.ink);
    }
    if (out.underlined) {
        const RECT line{static_cast<LONG>(std::floor(out.underline[0])), static_cast<LONG>(std::floor(out.underline[1])),
                        static_cast<LONG>(std::ceil(out.underline[2])), static_cast<LONG>(std::ceil(out.underline[3]))};
        UnionRect(&out.ink, &out.ink, &line);
    }
}

void CQVRenderDW::Replay(const QV_RECORDED_STRING& drawn, const RECT& rect)
{
    const POINT origin = GetOrigin();
    const LONG dx = rect.left + origin.x, dy = rect.top + origin.y;
    // Only a string whose ink reaches the part the paint shows is drawn: a row's neighbours
    // are drawn in a paint of the row only where their marks reach into it.
    if (drawn.inkKnown) {
        RECT ink = drawn.ink;
        OffsetRect(&ink, dx, dy);
        RECT shown{};
        if (!IntersectRect(&shown, &ink, &m_runClip) || (m_paintDC && !RectVisible(m_paintDC, &shown)))
            return;
    }
    ++m_stats.stringsDrawn;
    for (const QV_RECORDED_RUN& run : drawn.runs) {
        RECT ink{};
        if (run.inkKnown) {
            if (IsRectEmpty(&run.ink))
                continue;  // no ink at all (spaces)
            ink = run.ink;
            OffsetRect(&ink, dx, dy);
        }
        const float left = run.x + static_cast<float>(dx), baseline = run.y + static_cast<float>(dy);
        const COLORREF color = run.textColor ? m_textColor : run.color;
        if (run.inkKnown && run.alpha == 255 && !run.isSideways && run.bidiLevel == 0 && !run.glyphs.empty() &&
            run.advances.size() == run.glyphs.size() &&
            (run.offsets.empty() || run.offsets.size() == run.glyphs.size())) {
            QueueRun(run, left, baseline, color, ink);
            continue;
        }
        FlushRuns();
        DrawRun(left, baseline, run.mode, run.GetRun(), color, run.alpha, run.inkKnown ? &ink : nullptr);
    }
    if (drawn.underlined)
        PaintUnderline(drawn.underline[0] + static_cast<float>(rect.left), drawn.underline[1] + static_cast<float>(rect.top),
                       drawn.underline[2] + static_cast<float>(rect.left), drawn.underline[3] + static_cast<float>(rect.top),
                       m_textColor);
}

void CQVRenderDW::QueueRun(const QV_RECORDED_RUN& run, float left, float baseline, COLORREF color, const RECT& ink)
{
    GATHERED_RUNS& g = m_gathered;
    // Runs join when one font draws them in one colour on one baseline within one clip, each
    // starting where the one before it ended or further right: the gap goes onto the advance
    // of the glyph before it.
    const bool joins = g.active && g.fontFace.Get() == run.fontFace.Get() && g.fontEmSize == run.fontEmSize &&
                       g.mode == run.mode && g.color == color && g.y == baseline && EqualRect(&g.clip, &m_runClip) &&
                       left >= g.endX - 0.01f;
    if (!joins) {
        FlushRuns();
        g.active = true;
        g.fontFace = run.fontFace.Get();
        g.fontEmSize = run.fontEmSize;
        g.mode = run.mode;
        g.color = color;
        g.x = left;
        g.y = baseline;
        g.endX = left;
        g.clip = m_runClip;
        g.ink = ink;
    } else {
        g.advances.back() += left - g.endX;
        UnionRect(&g.ink, &g.ink, &ink);
    }
    if (!run.offsets.empty() && g.offsets.size() < g.glyphs.size())
        g.offsets.resize(g.glyphs.size(), DWRITE_GLYPH_OFFSET{0.0f, 0.0f});
    g.glyphs.insert(g.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    g.advances.insert(g.advances.end(), run.advances.begin(), run.advances.end());
    if (!run.offsets.empty())
        g.offsets.insert(g.offsets.end(), run.offsets.begin(), run.offsets.end());
    else if (!g.offsets.empty())
        g.offsets.resize(g.glyphs.size(), DWRITE_GLYPH_OFFSET{0.0f, 0.0f});
    g.endX = left;
    for (float advance : run.advances)
        g.endX += advance;
}

void CQVRenderDW::FlushRuns()
{
    GATHERED_RUNS& g = m_gathered;
    if (!g.active)
        return;
    g.active = false;
    DWRITE_GLYPH_RUN run{};
    run.fontFace = g.fontFace.Get();
    run.fontEmSize = g.fontEmSize;
    run.glyphCount = static_cast<UINT32>(g.glyphs.size());
    run.glyphIndices = g.glyphs.data();
    run.glyphAdvances = g.advances.data();
    run.glyphOffsets = g.offsets.empty() ? nullptr : g.offsets.data();
    const RECT clip = m_runClip;
    m_runClip = g.clip;
    DrawRun(g.x, g.y, g.mode, run, g.color, 255, &g.ink);
    m_runClip = clip;
    g.fontFace = nullptr;
    g.glyphs.clear();
    g.advances.clear();
    g.offsets.clear();
}

bool CQVRenderDW::InkBounds(float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run,
                            RECT* ink)
{
    if (!m_dwrite2 || !run.fontFace)
        return false;
    const DWRITE_RENDERING_MODE rendering = ResolveRendering(mode, run);
    // Glyphs analysed before cost a look-up each; the analysis of the run rasterises it whole.
    if (m_glyphInk.Bounds(m_dwrite2.Get(), rendering, mode, x, y, run, ink))
        return true;
    RECT aliased{}, clearType{};
    if (!CQVGlyphInk::AnalyseRun(m_dwrite2.Get(), rendering, mode, x, y, run, &aliased, &clearType))
        return false;
    if (!UnionRect(ink, &aliased, &clearType))
        return true;  // no ink at all (spaces)
    // ClearType's filter spreads each pixel into its neighbours.
    InflateRect(ink, 1, 1);
    return true;
}

DWRITE_RENDERING_MODE CQVRenderDW::ResolveRendering(DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run) const
{
    // The mode the target draws in: the parameters' own, or the font's recommendation for them.
    DWRITE_RENDERING_MODE rendering = m_renderingParams ? m_renderingParams->GetRenderingMode()
                                                        : DWRITE_RENDERING_MODE_DEFAULT;
    if (rendering == DWRITE_RENDERING_MODE_DEFAULT &&
        FAILED(run.fontFace->GetRecommendedRenderingMode(run.fontEmSize, 1.0f, mode, m_renderingParams, &rendering)))
        rendering = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
    if (rendering == DWRITE_RENDERING_MODE_DEFAULT || rendering == DWRITE_RENDERING_MODE_OUTLINE)
        rendering = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
    return rendering;
}

void CQVRenderDW::DrawRun(float left, float baseline, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN& run,
                          COLORREF color, BYTE alpha, const RECT* knownInk)
{
    if (!m_target || !m_dc)
        return;
    const POINT origin = GetOrigin();
    const SIZE size = m_shared->GetBitmapSize();
    const RECT bitmap{0, 0, size.cx, size.cy};
    RECT ink{};
    if (knownInk) {
        ink = *knownInk;
    } else {
        // Without the run's bounds, everything outside the clip is kept.
        if (!m_bBoundsWarned)
            WriteLogLine(L"CQVRenderDW: DirectWrite gave no bounds for a glyph run; the whole bitmap is kept");
        m_bBoundsWarned = true;
        ink = bitmap;
    }
    RECT shown{};
    if (!IntersectRect(&ink, &ink, &bitmap) || !IntersectRect(&shown, &ink, &m_runClip))
        return;
    m_stats.inkArea += static_cast<uint64_t>(shown.right - shown.left) * static_cast<uint64_t>(shown.bottom - shown.top);
    // Glyphs seen before are blended from their kept coverage, within the clip, straight into the
    // target's bits: nothing to rasterise, and nothing outside the clip to keep aside.
    if (alpha == 255 && m_dib.top && !HasFault(QV_DW_FAULT_RUN)) {
        const DWRITE_RENDERING_MODE rendering = ResolveRendering(mode, run);
        // GDI's drawing reaches the bits only once flushed.
        GdiFlush();
        if (m_inkStore.Draw(m_dwrite2.Get(), m_renderingParams, rendering, mode, m_gridFit, left, baseline, run, color,
                            m_runClip, m_dib)) {
            ++m_stats.glyphRunCalls;
            ++m_blendedRuns;
            return;
        }
    }
    // DirectWrite draws a run into the bitmap without regard to the device context's clip: the
    // pixels the run reaches outside its clip are kept aside, one band under the other in the
    // keeping bitmap, and put back after it. A run of a see-through colour (a layer of a colour
    // glyph) draws opaquely: what it covers inside the clip is kept too, under the bands, and
    // laid back over it as much as the run's colour lets through.
    RECT bands[4];
    const int count = Subtract(ink, m_runClip, bands);
    const bool seeThrough = alpha < 255;
    LONG keepWidth = 0, keepHeight = 0;
    for (int i = 0; i < count; ++i) {
        keepWidth = std::max(keepWidth, bands[i].right - bands[i].left);
        keepHeight += bands[i].bottom - bands[i].top;
    }
    const LONG under = keepHeight;
    const LONG shownWidth = shown.right - shown.left, shownHeight = shown.bottom - shown.top;
    if (seeThrough) {
        keepWidth = std::max(keepWidth, shownWidth);
        keepHeight += shownHeight;
    }
    const bool keeping = count > 0 || seeThrough;
    HDC keep = keeping ? m_shared->GetKeepDC(SIZE{keepWidth, keepHeight}) : nullptr;
    if (keeping && !keep)
        return;
    // The keeping and putting back must not be cut by the clip selected for GDI's drawing.
    if (keeping) {
        SelectClipRgn(m_dc, nullptr);
        for (int i = 0, at = 0; i < count; at += bands[i].bottom - bands[i].top, ++i) {
            const RECT& b = bands[i];
            BitBlt(keep, 0, at, b.right - b.left, b.bottom - b.top, m_dc, b.left - origin.x, b.top - origin.y, SRCCOPY);
        }
        if (seeThrough)
            BitBlt(keep, 0, under, shownWidth, shownHeight, m_dc, shown.left - origin.x, shown.top - origin.y, SRCCOPY);
    }
    ++m_stats.glyphRunCalls;
    ++m_targetRuns;
    const HRESULT hr = HasFault(QV_DW_FAULT_RUN)
                           ? E_FAIL
                           : m_target->DrawGlyphRun(left, baseline, mode, &run, m_renderingParams, color, nullptr);
    if (FAILED(hr)) {
        ++m_failedRuns;
        if (!m_bRunWarned)
            WriteLogLine(FormatText(L"CQVRenderDW: DirectWrite refused to draw a glyph run (0x%08X)",
                                    static_cast<unsigned>(hr))
                             .c_str());
        m_bRunWarned = true;
    }
    if (keeping) {
        if (seeThrough) {
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(255 - alpha), 0};
            GdiAlphaBlend(m_dc, shown.left - origin.x, shown.top - origin.y, shownWidth, shownHeight, keep, 0, under,
                          shownWidth, shownHeight, blend);
        }
        for (int i = 0, at = 0; i < count; at += bands[i].bottom - bands[i].top, ++i) {
            const RECT& b = bands[i];
            BitBlt(m_dc, b.left - origin.x, b.top - origin.y, b.right - b.left, b.bottom - b.top, keep, 0, at, SRCCOPY);
        }
        SelectClipRgn(m_dc, m_selectedClip);
    }
}

void CQVRenderDW::PaintUnderline(float left, float top, float right, float bottom, COLORREF color)
{
    if (!IsDrawing())
        return;
    FlushRuns();
    // In view coordinates, within the string's clip (target pixels, less the origin).
    const POINT origin = GetOrigin();
    RECT line{std::lround(left), std::lround(top), std::lround(right), std::lround(bottom)};
    RECT clip = m_runClip;
    OffsetRect(&clip, -origin.x, -origin.y);
    if (!IntersectRect(&line, &line, &clip))
        return;
    const COLORREF old = SetBkColor(m_dc, color);
    ExtTextOutW(m_dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
    SetBkColor(m_dc, old);
}

void CQVRenderDW::DrawLine(int x1, int y1, int x2, int y2)
{
    if (m_bGdiPaint)
        return m_gdi->DrawLine(x1, y1, x2, y2);
    const POINT line[2] = {{x1, y1}, {x2, y2}};
    const FIGURE figure{line, 2};
    Stroke(&figure, 1, POINT{0, 0});
}

void CQVRenderDW::Stroke(const FIGURE* figures, int count, POINT at)
{
    if (!IsDrawing() || !m_bPenChosen)
        return;
    RECT clip{};
    if (!GetDrawClip(&clip))
        return;
    FlushRuns();
    if (!m_dibSeen.top) {
        StrokeWithGdi(figures, count, at);
        return;
    }
    // Target pixels: a view pixel moved by the origin, its centre half a pixel further.
    const POINT origin = GetOrigin();
    const double dx = at.x + origin.x + 0.5, dy = at.y + origin.y + 0.5;
    CQVStroke& stroke = m_stroke;
    stroke.Reset(m_dash, m_bAntialias);
    std::vector<QV_STROKE_POINT>& points = m_strokePoints;
    for (int f = 0; f < count; ++f) {
        points.clear();
        for (int i = 0; i < figures[f].count; ++i)
            points.push_back(QV_STROKE_POINT{figures[f].points[i].x + dx, figures[f].points[i].y + dy});
        stroke.AddFigure(points.data(), static_cast<int>(points.size()));
    }
    if (stroke.IsEmpty())
        return;
    // GDI's drawing reaches the bits only once flushed, and GDI reads what was written here.
    GdiFlush();
    stroke.Draw(m_dibSeen, clip, m_penColor);
}

void CQVRenderDW::StrokeWithGdi(const FIGURE* figures, int count, POINT at)
{
    if (!m_gdiPen || m_gdiPenColor != m_penColor || m_bGdiPenDotted != m_bDotted) {
        HPEN pen = nullptr;
        if (m_bDotted) {
            LOGBRUSH brush = {BS_SOLID, m_penColor, 0};
            pen = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
        }
        if (!pen)
            pen = CreatePen(PS_SOLID, 1, m_penColor);
        if (!pen)
            return;
        if (m_gdiPen)
            DeleteObject(m_gdiPen);
        m_gdiPen = pen;
        m_gdiPenColor = m_penColor;
        m_bGdiPenDotted = m_bDotted;
    }
    HGDIOBJ old = SelectObject(m_dc, m_gdiPen);
    for (int f = 0; f < count; ++f) {
        std::vector<POINT>& points = m_gdiPoints;
        points.assign(figures[f].points, figures[f].points + std::max(figures[f].count, 0));
        for (POINT& p : points) {
            p.x += at.x;
            p.y += at.y;
        }
        if (points.size() >= 2)
            Polyline(m_dc, points.data(), static_cast<int>(points.size()));
    }
    SelectObject(m_dc, old);
}

void CQVRenderDW::FillRectangle(const RECT* rect, COLORREF color, int alpha)
{
    if (m_bGdiPaint)
        return m_gdi->FillRectangle(rect, color, alpha);
    if (!IsDrawing() || !rect || !MayShow(*rect))
        return;
    FlushRuns();
    if (alpha < 255) {
        AlphaFillRect(m_dc, *rect, color, static_cast<BYTE>(std::max(alpha, 0)));
        return;
    }
    const COLORREF old = SetBkColor(m_dc, color);
    ExtTextOutW(m_dc, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    SetBkColor(m_dc, old);
}

void CQVRenderDW::DrawHighlightFrame(const RECT* rect)
{
    if (m_bGdiPaint)
        return m_gdi->DrawHighlightFrame(rect);
    if (!IsDrawing() || !rect || IsRectEmpty(rect) || !MayShow(*rect))
        return;
    FlushRuns();
    // Inside a one-pixel frame, a gradient from the top row to the bottom one, each row in the
    // colour at its centre; square corners, the frame wholly in its own colour.
    constexpr COLORREF kTop = RGB(240, 245, 255), kBottom = RGB(185, 205, 230), kFrame = RGB(152, 181, 226);
    const COLORREF old = GetBkColor(m_dc);
    auto fill = [this](LONG left, LONG top, LONG right, LONG bottom, COLORREF color) {
        const RECT r{left, top, right, bottom};
        if (r.left >= r.right || r.top >= r.bottom)
            return;
        SetBkColor(m_dc, color);
        ExtTextOutW(m_dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    const LONG top = rect->top + 1, bottom = rect->bottom - 1;
    const double span = static_cast<double>(bottom - top);
    auto blend = [](BYTE from, BYTE to, double t) { return static_cast<BYTE>(std::lround(from + (to - from) * t)); };
    for (LONG y = top; y < bottom; ++y) {
        const double t = (y + 0.5 - top) / span;
        fill(rect->left + 1, y, rect->right - 1, y + 1,
             RGB(blend(GetRValue(kTop), GetRValue(kBottom), t), blend(GetGValue(kTop), GetGValue(kBottom), t),
                 blend(GetBValue(kTop), GetBValue(kBottom), t)));
    }
    fill(rect->left, rect->top, rect->right, rect->top + 1, kFrame);
    fill(rect->left, rect->bottom - 1, rect->right, rect->bottom, kFrame);
    fill(rect->left, rect->top + 1, rect->left + 1, rect->bottom - 1, kFrame);
    fill(rect->right - 1, rect->top + 1, rect->right, rect->bottom - 1, kFrame);
    SetBkColor(m_dc, old);
}

void CQVRenderDW::InvertRectangle(const RECT* rect)
{
    if (m_bGdiPaint)
        return m_gdi->InvertRectangle(rect);
    if (IsDrawing() && rect) {
        FlushRuns();
        InvertRect(m_dc, rect);
    }
}

void CQVRenderDW::DrawPolyline(const POINT* points, int count)
{
    if (m_bGdiPaint)
        return m_gdi->DrawPolyline(points, count);
    if (!points || count < 2)
        return;
    const FIGURE figure{points, count};
    Stroke(&figure, 1, POINT{0, 0});
}

void CQVRenderDW::StrokeMark(POINT cell, int kind, const QV_MARK_SHAPE& shape, int width, int height)
{
    if (!IsDrawing() || !m_bPenChosen || !MayShow(RECT{cell.x, cell.y, cell.x + width, cell.y + height}))
        return;
    FIGURE figures[QV_MARK_SHAPE::kMaxLines];
    const int count = std::min(shape.lineCount, QV_MARK_SHAPE::kMaxLines);
    for (int line = 0; line < count; ++line)
        figures[line] = FIGURE{shape.points[line], std::min(shape.pointCounts[line], QV_MARK_SHAPE::kMaxPoints)};
    RECT clip{};
    if (!m_dibSeen.top || !GetDrawClip(&clip))
        return Stroke(figures, count, cell);
    auto it = std::find_if(m_keptMarks.begin(), m_keptMarks.end(), [&](const KEPT_MARK& m) {
        return m.kind == kind && m.width == width && m.height == height && m.dash == m_dash &&
               m.antialias == m_bAntialias;
    });
    if (it == m_keptMarks.end()) {
        // Drawn in its cell's own pixels: every place a mark goes is a whole number of pixels away.
        KEPT_MARK kept{kind, width, height, m_dash, m_bAntialias, RECT{}, {}};
        m_stroke.Reset(m_dash, m_bAntialias);
        for (int f = 0; f < count; ++f) {
            m_strokePoints.clear();
            for (int i = 0; i < figures[f].count; ++i)
                m_strokePoints.push_back(QV_STROKE_POINT{figures[f].points[i].x + 0.5, figures[f].points[i].y + 0.5});
            m_stroke.AddFigure(m_strokePoints.data(), static_cast<int>(m_strokePoints.size()));
        }
        if (!m_stroke.Cover(kMaxKeptMarkPixels, &kept.box, &kept.coverage))
            return Stroke(figures, count, cell);
        if (m_keptMarks.size() >= kMaxKeptMarks)
            m_keptMarks.erase(m_keptMarks.begin());
        m_keptMarks.push_back(std::move(kept));
        it = std::prev(m_keptMarks.end());
    }
    FlushRuns();
    const POINT origin = GetOrigin();
    RECT at = it->box;
    OffsetRect(&at, cell.x + origin.x, cell.y + origin.y);
    // GDI's drawing reaches the bits only once flushed, and GDI reads what was written here.
    GdiFlush();
    CQVStroke::Blend(m_dibSeen, clip, at, it->coverage, m_penColor);
}

void CQVRenderDW::DrawEolMark(POINT cell, int shape, int width, int height)
{
    if (m_bGdiPaint)
        return m_gdi->DrawEolMark(cell, shape, width, height);
    if (shape < 0 || shape > 2)
        return;
    QV_MARK_SHAPE mark = GetEolMarkShape(shape, width, height);
    if (shape == 1) {
        // This back end draws the line-feed arrow a pixel longer than GDI's: its stroke and its
        // tip end at h / 2 + h / 4 + 1.
        mark.points[0][1].y += 1;
        mark.points[1][1].y += 1;
    }
    StrokeMark(cell, shape, mark, width, height);
}

void CQVRenderDW::DrawSpaceMark(POINT cell, int width, int height)
{
    if (m_bGdiPaint)
        return m_gdi->DrawSpaceMark(cell, width, height);
    StrokeMark(cell, 3, GetSpaceMarkShape(width, height), width, height);
}

void CQVRenderDW::DrawWideSpaceMark(POINT cell, int width, int height)
{
    if (m_bGdiPaint)
        return m_gdi->DrawWideSpaceMark(cell, width, height);
    // The box starts a pixel in from the cell's left edge, clear of the character before it.
    QV_MARK_SHAPE mark = GetWideSpaceMarkShape(width, height);
    for (int i = 0; i < mark.pointCounts[0]; ++i)
        if (mark.points[0][i].x == 0)
            mark.points[0][i].x = 1;
    StrokeMark(cell, 4, mark, width, height);
}

void CQVRenderDW::DrawControlMark(POINT cell, int width, int height)
{
    if (m_bGdiPaint)
        return m_gdi->DrawControlMark(cell, width, height);
    StrokeMark(cell, 5, GetControlMarkShape(width, height), width, height);
}
