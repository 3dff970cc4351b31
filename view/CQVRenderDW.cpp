// CQVRenderDW: factories, the bitmap target, the end of a paint, and the drawing operations.
#include "view/CQVRenderDW.h"

#include <cwchar>

#include "settings/CQVFormat.h"
#include "base/CrashReport.h"
#include "settings/FormatColors.h"
#include "view/CQVDWriteTextRenderer.h"
#include "layout/CQVDocumentArea.h"
#include "platform/ThreadLocal.h"

namespace {
// Faults a test asks for, per thread (none is 0).
platform::ThreadValue<uint32_t> t_faults;

bool HasFault(uint32_t fault) { return (t_faults.Get() & fault) != 0; }

D2D1_COLOR_F ColorOf(COLORREF color)
{
    return D2D1::ColorF(GetRValue(color) / 255.0f, GetGValue(color) / 255.0f, GetBValue(color) / 255.0f, 1.0f);
}

// Whole hundreds of pixels, at least one hundred: small growth keeps the bitmap.
LONG RoundUpToHundreds(LONG v) { return std::max<LONG>((v + 99) / 100 * 100, 100); }

bool IsColorSlotDotted(const CQVFormat& format, int slot)
{
    return format.IsColorFlagSet(slot, QV_COLOR_DOTTED);
}
}  // namespace

CQVRenderDW::CQVRenderDW(const QV_DW_PREVIEW_SETTINGS* preview) : m_pPreview(preview) {}

CQVRenderDW::~CQVRenderDW()
{
    // What goes with this object may be on the device the targets share.
    EnterDWDrawing();
    // An exception may have left a paint open: the target must see its end before it goes.
    if (m_bDrawing && m_target) {
        if (m_bClipPushed)
            m_target->PopAxisAlignedClip();
        m_target->EndDraw();
        m_shared->SetDrawing(false);
    }
    DiscardTarget();
    for (MarkGeometry& mark : m_marks)
        mark.geometry = nullptr;
    for (ComPtr<ID2D1StrokeStyle>& dashes : m_dashes)
        dashes = nullptr;
    if (m_shared)
        m_shared->Release();
    if (m_bLocked)
        LeaveDWDrawing();
    LeaveDWDrawing();
}

void CQVRenderDW::SetFaults(uint32_t faults) { t_faults.Set(faults); }

// ---- Factories and target -----------------------------------------------------------------------

bool CQVRenderDW::EnsureFactories()
{
    if (!m_dwrite || !m_d2d) {
        const QV_DW_FACTORIES& factories = GetSharedDWFactories();
        m_dwrite = factories.dwrite;
        m_d2d = factories.d2d;
    }
    return m_dwrite && m_d2d;
}

long CQVRenderDW::Attach(HWND window, CQVFormat* format)
{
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
    EnterDWDrawing();
    hr = EnsureTarget();
    LeaveDWDrawing();
    return hr;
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
        return static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
    }
    const SIZE size = GetSize();
    const SIZE need{RoundUpToHundreds(size.cx), RoundUpToHundreds(size.cy)};
    HRESULT hr = m_shared->Ensure(m_d2d, need);
    if (FAILED(hr)) {
        DiscardTarget();
        return hr;
    }
    if (m_target && m_target.Get() == m_shared->GetTarget() && m_generation == m_shared->GetGeneration())
        return S_OK;
    DiscardTarget();
    m_target = m_shared->GetTarget();
    m_generation = m_shared->GetGeneration();
    return S_OK;
}

void CQVRenderDW::ApplyTargetState()
{
    if (m_renderingParams)
        m_target->SetTextRenderingParams(m_renderingParams);
    m_target->SetTextAntialiasMode(m_renderingMode == DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC
                                       ? D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE
                                       : D2D1_TEXT_ANTIALIAS_MODE_DEFAULT);
    m_target->SetAntialiasMode(m_bAntialias ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
    const POINT origin = GetOrigin();
    m_target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(origin.x), static_cast<float>(origin.y)));
}

void CQVRenderDW::DiscardTarget()
{
    m_highlightStops = nullptr;
    m_layerBrush = nullptr;
    for (SolidBrush* brush : {&m_textBrush, &m_penBrush, &m_fillBrush})
        brush->brush = nullptr;
    m_target = nullptr;
    m_bClipPushed = false;
    m_bDrawing = false;
}

// ---- The paint -----------------------------------------------------------------------------------

void CQVRenderDW::BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC dc)
{
    if (area != GetArea())
        m_measure = nullptr;
    CQVRender::BeginDraw(area, format, dc);
    m_paintDC = dc;
    m_usedHeights.clear();
    // The first font of every paint is selected afresh, so its height counts as used.
    m_style = -1;
    m_face.clear();
    m_height = 0;
    m_underline = m_bold = m_italic = false;
    m_paintBox = RECT{0, 0, 0, 0};
    m_inversions.clear();
    m_paintRects.clear();
    if (dc) {
        RECT box{};
        const int kind = GetClipBox(dc, &box);
        if (kind != ERROR && kind != NULLREGION) {
            m_paintBox = box;
            FindPaintRects(dc);
        }
    }
    // Held until the paint ends (EndDraw), whichever way it goes.
    if (!m_bLocked) {
        EnterDWDrawing();
        m_bLocked = true;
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
    // Nothing is drawn: the window keeps what it showed, which the view may count as drawn now.
    // It is painted again whole, once for a failure that follows a pass that worked, so that a
    // target that cannot be made at all does not keep the window painting.
    if (FAILED(EnsureTarget())) {
        if (m_hWnd && !m_bTargetFailed)
            InvalidateRect(m_hWnd, nullptr, FALSE);
        m_bTargetFailed = true;
        return;
    }
    m_bTargetFailed = false;
    ApplyTargetState();
    m_target->BeginDraw();
    m_shared->SetDrawing(true);
    m_bDrawing = true;
}

void CQVRenderDW::EndDraw()
{
    while (GetClipDepth() > 0)
        PushClip(nullptr);
    // Without a device the bitmap is all there is to invert.
    if (!m_paintDC)
        InvertOnTarget();
    if (m_bDrawing && m_target) {
        if (m_bClipPushed) {
            m_target->PopAxisAlignedClip();
            m_bClipPushed = false;
        }
        HRESULT hr = m_target->EndDraw();
        m_bDrawing = false;
        m_shared->SetDrawing(false);
        if (HasFault(QV_DW_FAULT_LOST))
            hr = static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
        if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
            // The next paint makes a new target; the window has to ask for it.
            m_shared->Discard();
            DiscardTarget();
            if (m_hWnd)
                InvalidateRect(m_hWnd, nullptr, FALSE);
        } else {
            CopyToDevice();
            for (const RECT& r : m_inversions)
                InvertRect(m_paintDC, &r);
        }
    }
    m_bDrawing = false;
    m_paintDC = nullptr;
    m_inversions.clear();
    EvictUnusedHeights();
    CQVRender::EndDraw();
    if (m_bLocked) {
        m_bLocked = false;
        LeaveDWDrawing();
    }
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
            // Many small pieces cost more in calls than they save in pixels: the box then.
            if (count <= kMaxPaintRects &&
                sizeof(RGNDATAHEADER) + static_cast<size_t>(count) * sizeof(RECT) <= data.size()) {
                const auto* rects = reinterpret_cast<const RECT*>(region->Buffer);
                m_paintRects.assign(rects, rects + count);
            }
        }
    }
    if (part)
        DeleteObject(part);
    if (shown)
        DeleteObject(shown);
    if (m_paintRects.empty())
        m_paintRects.push_back(m_paintBox);
}

void CQVRenderDW::CopyToDevice()
{
    IWICBitmap* bitmap = m_shared ? m_shared->GetBitmap() : nullptr;
    if (!m_paintDC || !bitmap)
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
    const WICRect source{copy.left, copy.top, copy.right - copy.left, copy.bottom - copy.top};
    ComPtr<IWICBitmapLock> lock;
    if (FAILED(bitmap->Lock(&source, WICBitmapLockRead, &lock)))
        return;
    UINT stride = 0, bytes = 0;
    BYTE* pixels = nullptr;
    if (FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&bytes, &pixels)) || !pixels)
        return;
    if (stride < static_cast<UINT>(source.Width) * 4 ||
        static_cast<uint64_t>(bytes) < static_cast<uint64_t>(stride) * static_cast<uint64_t>(source.Height - 1) +
                                           static_cast<uint64_t>(source.Width) * 4)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(stride / 4);
    info.bmiHeader.biHeight = -source.Height;  // top-down, as the bitmap lies in memory
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(m_paintDC, copy.left, copy.top, source.Width, source.Height, 0, 0, source.Width, source.Height,
                  pixels, &info, DIB_RGB_COLORS, SRCCOPY);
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
    CQVRender::SetOrigin(x, y);
    if (m_target)
        m_target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(x), static_cast<float>(y)));
    ApplyClip();
}

void CQVRenderDW::PushClip(const RECT* rect)
{
    CQVRender::PushClip(rect);
    ApplyClip();
}

void CQVRenderDW::ApplyClip()
{
    if (!IsDrawing())
        return;
    if (GetClipDepth() == 0) {
        if (m_bClipPushed)
            m_target->PopAxisAlignedClip();
        m_bClipPushed = false;
        return;
    }
    const RECT& clip = GetEffectiveClip();
    const POINT origin = GetOrigin();
    // The target keeps a clip in the coordinates it was pushed in: a new origin pushes it again.
    if (m_bClipPushed && EqualRect(&clip, &m_appliedClip) && origin.x == m_appliedOrigin.x &&
        origin.y == m_appliedOrigin.y)
        return;
    if (m_bClipPushed)
        m_target->PopAxisAlignedClip();
    m_target->PushAxisAlignedClip(D2D1::RectF(static_cast<float>(clip.left), static_cast<float>(clip.top),
                                              static_cast<float>(clip.right), static_cast<float>(clip.bottom)),
                                  D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    m_bClipPushed = true;
    m_appliedClip = clip;
    m_appliedOrigin = origin;
}

void CQVRenderDW::SetAntialias(bool on)
{
    if (on == m_bAntialias)
        return;
    m_bAntialias = on;
    if (m_target)
        m_target->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

// ---- Colours and pens ----------------------------------------------------------------------------

ID2D1SolidColorBrush* CQVRenderDW::Brush(SolidBrush& brush, COLORREF color)
{
    if (brush.brush && brush.chosen && brush.color == color)
        return brush.brush;
    brush.color = color;
    brush.chosen = true;
    if (!m_target)
        return nullptr;
    if (brush.brush)
        brush.brush->SetColor(ColorOf(color));
    else
        m_target->CreateSolidColorBrush(ColorOf(color), &brush.brush);
    return brush.brush;
}

ID2D1SolidColorBrush* CQVRenderDW::ChosenBrush(SolidBrush& brush)
{
    return brush.chosen ? Brush(brush, brush.color) : nullptr;
}

void CQVRenderDW::SelectTextColor(COLORREF color) { Brush(m_textBrush, color); }

void CQVRenderDW::SelectPenColor(COLORREF color) { Brush(m_penBrush, color); }

void CQVRenderDW::SelectPen(int kind)
{
    const CQVFormat* format = GetFormat();
    if (!format)
        return;
    SelectPenColor(format->GetPenColor(kind));
    bool dotted = kind == 1 || kind == 3 || kind == 9;
    if (kind == 4)
        dotted = IsColorSlotDotted(*format, 18);
    else if (kind == 5)
        dotted = IsColorSlotDotted(*format, 56);
    SetDotted(dotted);
}

void CQVRenderDW::SetDotted(bool dotted)
{
    if (dotted == m_bDotted)
        return;
    m_bDotted = dotted;
    m_stroke = nullptr;
    if (!dotted || !EnsureFactories())
        return;
    // Dashes of one pixel look right aliased; antialiased lines need a little more.
    const int index = m_bAntialias ? 1 : 0;
    if (!m_dashes[index]) {
        const float dash = index ? 1.5f : 1.0f;
        const float dashes[2] = {dash, dash};
        const D2D1_STROKE_STYLE_PROPERTIES properties =
            D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                        D2D1_LINE_JOIN_MITER, 10.0f, D2D1_DASH_STYLE_CUSTOM, 0.0f);
        static_cast<ID2D1Factory*>(m_d2d.Get())->CreateStrokeStyle(properties, dashes, 2, &m_dashes[index]);
    }
    m_stroke = m_dashes[index].Get();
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
    if (!IsDrawing() || !rect || !text || !MayShow(*rect))
        return;
    Overdraw(*rect, true);
    if (length < 0)
        length = static_cast<int>(wcslen(text));
    ID2D1SolidColorBrush* textBrush = ChosenBrush(m_textBrush);
    if (length == 0 || !textBrush)
        return;
    ComPtr<IDWriteTextLayout> layout = GetTextLayout(text, length);
    if (!layout)
        return;
    // Layouts are shared through the caches: the style goes on for this draw only.
    const DWRITE_TEXT_RANGE range{0, static_cast<UINT32>(length)};
    if (m_underline)
        layout->SetUnderline(TRUE, range);
    if (m_bold)
        layout->SetFontWeight(DWRITE_FONT_WEIGHT_BOLD, range);
    if (m_italic)
        layout->SetFontStyle(DWRITE_FONT_STYLE_ITALIC, range);
    if (!m_layerBrush)
        m_target->CreateSolidColorBrush(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f), &m_layerBrush);

    QV_DW_DRAW_CONTEXT context;
    context.textBrush = textBrush;
    context.layerBrush = m_layerBrush;
    context.underlineXOffset = m_bold ? -0.25f : 0.5f;
    context.yOffset = m_textYOffset;
    context.originX = static_cast<float>(rect->left);
    context.advances = advances;
    context.text = text;
    context.length = length;
    CQVDWriteTextRendererDraw renderer(m_target, m_d2d, m_dwrite, m_dwrite2);
    layout->Draw(&context, &renderer, static_cast<float>(rect->left), static_cast<float>(rect->top));
    renderer.FinishUnderline(context);

    if (m_underline)
        layout->SetUnderline(FALSE, range);
    if (m_bold)
        layout->SetFontWeight(DWRITE_FONT_WEIGHT_LIGHT, range);
    if (m_italic)
        layout->SetFontStyle(DWRITE_FONT_STYLE_NORMAL, range);
}

void CQVRenderDW::DrawLine(int x1, int y1, int x2, int y2)
{
    ID2D1SolidColorBrush* pen = IsDrawing() ? ChosenBrush(m_penBrush) : nullptr;
    if (!pen)
        return;
    Overdraw(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    m_target->DrawLine(D2D1::Point2F(x1 + 0.5f, y1 + 0.5f), D2D1::Point2F(x2 + 0.5f, y2 + 0.5f), pen, 1.0f, m_stroke);
}

void CQVRenderDW::FillRectangle(const RECT* rect, COLORREF color, int alpha)
{
    ID2D1SolidColorBrush* fill = IsDrawing() && rect && MayShow(*rect) ? Brush(m_fillBrush, color) : nullptr;
    if (!fill)
        return;
    Overdraw(*rect);
    fill->SetOpacity(alpha >= 255 ? 1.0f : static_cast<float>(std::max(alpha, 0)) / 255.0f);
    const D2D1_RECT_F whole = D2D1::RectF(rect->left - 0.5f, static_cast<float>(rect->top), rect->right + 0.5f,
                                          static_cast<float>(rect->bottom));
    if (m_paintRects.empty()) {
        m_target->FillRectangle(whole, fill);
        return;
    }
    // Filling costs by the pixels it covers, and a background spans the window: only the parts
    // the device shows are filled.
    const POINT origin = GetOrigin();
    for (const RECT& shown : m_paintRects) {
        const D2D1_RECT_F part = D2D1::RectF(
            std::max(whole.left, static_cast<float>(shown.left - origin.x)),
            std::max(whole.top, static_cast<float>(shown.top - origin.y)),
            std::min(whole.right, static_cast<float>(shown.right - origin.x)),
            std::min(whole.bottom, static_cast<float>(shown.bottom - origin.y)));
        if (part.left < part.right && part.top < part.bottom)
            m_target->FillRectangle(part, fill);
    }
}

void CQVRenderDW::DrawHighlightFrame(const RECT* rect)
{
    if (!IsDrawing() || !rect)
        return;
    Overdraw(*rect);
    RECT r = *rect;
    InflateRect(&r, -1, -1);
    if (!m_highlightStops) {
        const D2D1_GRADIENT_STOP stops[2] = {{0.0f, ColorOf(RGB(240, 245, 255))}, {1.0f, ColorOf(RGB(185, 205, 230))}};
        m_target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &m_highlightStops);
    }
    const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
    const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
    ComPtr<ID2D1LinearGradientBrush> gradient;
    if (m_highlightStops &&
        SUCCEEDED(m_target->CreateLinearGradientBrush(
            D2D1::LinearGradientBrushProperties(D2D1::Point2F(left, top), D2D1::Point2F(left, bottom)),
            m_highlightStops, &gradient)))
        m_target->FillRectangle(D2D1::RectF(left, top, right, bottom), gradient);
    ComPtr<ID2D1SolidColorBrush> frame;
    if (FAILED(m_target->CreateSolidColorBrush(ColorOf(RGB(152, 181, 226)), &frame)))
        return;
    m_target->DrawLine(D2D1::Point2F(left, top - 0.5f), D2D1::Point2F(right + 1.0f, top - 0.5f), frame);
    m_target->DrawLine(D2D1::Point2F(left, bottom + 0.5f), D2D1::Point2F(right + 1.0f, bottom + 0.5f), frame);
    m_target->DrawLine(D2D1::Point2F(left, top - 0.5f), D2D1::Point2F(left, bottom + 0.5f), frame);
    m_target->DrawLine(D2D1::Point2F(right + 0.5f, top - 0.5f), D2D1::Point2F(right + 0.5f, bottom + 0.5f), frame);
}

void CQVRenderDW::InvertRectangle(const RECT* rect)
{
    const SIZE size = GetSize();
    if (!IsDrawing() || !rect || size.cx <= 0 || size.cy <= 0)
        return;
    RECT r = *rect;
    const POINT origin = GetOrigin();
    OffsetRect(&r, origin.x, origin.y);
    RECT inverted{};
    const RECT target{0, 0, size.cx, size.cy};
    if (!IntersectRect(&inverted, &r, &target))
        return;
    if (m_bClipPushed) {
        RECT clip = m_appliedClip;
        OffsetRect(&clip, m_appliedOrigin.x, m_appliedOrigin.y);
        if (!IntersectRect(&inverted, &inverted, &clip))
            return;
    }
    // Inverting on the target takes its pixels out to GDI and back, which costs far more than
    // the paint: the rectangle is inverted on the device once the paint is copied there, unless
    // something is drawn over it before the paint ends.
    m_inversions.push_back(inverted);
}

void CQVRenderDW::Overdraw(const RECT& rect, bool text)
{
    if (m_inversions.empty())
        return;
    RECT reach = rect;
    const POINT origin = GetOrigin();
    OffsetRect(&reach, origin.x, origin.y);
    // Glyphs may reach well out of their cells; lines and edges by a pixel.
    const LONG margin = text ? std::max(32, 2 * m_cellHeight) : 2;
    InflateRect(&reach, margin, margin);
    if (m_bClipPushed) {
        RECT clip = m_appliedClip;
        OffsetRect(&clip, m_appliedOrigin.x, m_appliedOrigin.y);
        if (!IntersectRect(&reach, &reach, &clip))
            return;
    }
    for (const RECT& inverted : m_inversions) {
        RECT common{};
        if (IntersectRect(&common, &reach, &inverted)) {
            InvertOnTarget();
            return;
        }
    }
}

void CQVRenderDW::InvertOnTarget()
{
    ID2D1GdiInteropRenderTarget* gdiTarget = m_shared ? m_shared->GetGdiTarget() : nullptr;
    std::vector<RECT> inversions;
    inversions.swap(m_inversions);
    if (!IsDrawing() || !gdiTarget || inversions.empty())
        return;
    // The device context of the target is not clipped by the target's clip, and each rectangle
    // was clipped when it was asked for: the clip goes off while GDI draws.
    const bool clipped = m_bClipPushed;
    if (clipped) {
        m_target->PopAxisAlignedClip();
        m_bClipPushed = false;
    }
    HDC dc = nullptr;
    if (SUCCEEDED(gdiTarget->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc)) && dc) {
        RECT update{};
        for (const RECT& r : inversions) {
            InvertRect(dc, &r);
            UnionRect(&update, &update, &r);
        }
        gdiTarget->ReleaseDC(&update);
    }
    ApplyClip();
}

ComPtr<ID2D1PathGeometry> CQVRenderDW::MakePath(const QV_MARK_SHAPE& shape)
{
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!EnsureFactories() || FAILED(m_d2d->CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
        return nullptr;
    for (int line = 0; line < shape.lineCount; ++line) {
        const POINT* points = shape.points[line];
        sink->BeginFigure(D2D1::Point2F(points[0].x + 0.5f, points[0].y + 0.5f), D2D1_FIGURE_BEGIN_HOLLOW);
        for (int i = 1; i < shape.pointCounts[line]; ++i)
            sink->AddLine(D2D1::Point2F(points[i].x + 0.5f, points[i].y + 0.5f));
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
    }
    if (FAILED(sink->Close()))
        return nullptr;
    return path;
}

void CQVRenderDW::DrawPolyline(const POINT* points, int count)
{
    ID2D1SolidColorBrush* pen = IsDrawing() && points && count >= 2 ? ChosenBrush(m_penBrush) : nullptr;
    if (!pen)
        return;
    RECT bounds{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (int i = 1; i < count; ++i) {
        const RECT point{points[i].x, points[i].y, points[i].x + 1, points[i].y + 1};
        UnionRect(&bounds, &bounds, &point);
    }
    Overdraw(bounds);
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(m_d2d->CreatePathGeometry(&path)) || FAILED(path->Open(&sink)))
        return;
    sink->BeginFigure(D2D1::Point2F(points[0].x + 0.5f, points[0].y + 0.5f), D2D1_FIGURE_BEGIN_HOLLOW);
    for (int i = 1; i < count; ++i)
        sink->AddLine(D2D1::Point2F(points[i].x + 0.5f, points[i].y + 0.5f));
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    if (SUCCEEDED(sink->Close()))
        m_target->DrawGeometry(path, pen, 1.0f, m_stroke);
}

void CQVRenderDW::StrokeMark(MarkKind kind, POINT cell, int width, int height)
{
    ID2D1SolidColorBrush* pen = IsDrawing() ? ChosenBrush(m_penBrush) : nullptr;
    if (!pen || !MayShow(RECT{cell.x, cell.y, cell.x + width, cell.y + height}))
        return;
    MarkGeometry& mark = m_marks[kind];
    if (!mark.geometry || mark.width != width || mark.height != height) {
        QV_MARK_SHAPE shape;
        switch (kind) {
        case kMarkSpace: shape = GetSpaceMarkShape(width, height); break;
        case kMarkControl: shape = GetControlMarkShape(width, height); break;
        case kMarkWideSpace:
            // Here the box starts one pixel in.
            shape = GetWideSpaceMarkShape(width, height);
            for (int i = 0; i < shape.pointCounts[0]; ++i)
                shape.points[0][i].x = shape.points[0][i].x == 0 ? 1 : shape.points[0][i].x;
            break;
        default: {
            const int eol = kind - kMarkEol0;
            shape = GetEolMarkShape(eol, width, height);
            // The line-feed arrow ends one pixel lower here.
            if (eol == 1) {
                const int bottom = height / 2 + height / 4;
                for (int line = 0; line < shape.lineCount; ++line)
                    for (int i = 0; i < shape.pointCounts[line]; ++i)
                        shape.points[line][i].y += shape.points[line][i].y == bottom ? 1 : 0;
            }
            break;
        }
        }
        mark.geometry = MakePath(shape);
        mark.width = width;
        mark.height = height;
    }
    if (!mark.geometry)
        return;
    Overdraw(RECT{cell.x, cell.y, cell.x + width, cell.y + height});
    D2D1_MATRIX_3X2_F previous;
    m_target->GetTransform(&previous);
    m_target->SetTransform(D2D1::Matrix3x2F::Translation(static_cast<float>(cell.x), static_cast<float>(cell.y)) *
                           previous);
    m_target->DrawGeometry(mark.geometry, pen, 1.0f, m_stroke);
    m_target->SetTransform(previous);
}

void CQVRenderDW::DrawEolMark(POINT cell, int shape, int width, int height)
{
    if (shape >= 0 && shape <= 2)
        StrokeMark(static_cast<MarkKind>(kMarkEol0 + shape), cell, width, height);
}

void CQVRenderDW::DrawSpaceMark(POINT cell, int width, int height) { StrokeMark(kMarkSpace, cell, width, height); }

void CQVRenderDW::DrawWideSpaceMark(POINT cell, int width, int height)
{
    StrokeMark(kMarkWideSpace, cell, width, height);
}

void CQVRenderDW::DrawControlMark(POINT cell, int width, int height)
{
    StrokeMark(kMarkControl, cell, width, height);
}
