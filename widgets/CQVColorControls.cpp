// CQVColorButton and CQVColorStatic: their painting.
#include "widgets/CQVColorControls.h"
#include "base/WindowHelpers.h"

// Paints two kinds of colour sample. The button lets the standard control draw itself and then
// lays a rounded patch of its colour on top, while the static paints its background and text
// entirely by itself. Neither setting a colour nor setting the font causes a repaint, so the owner
// has to invalidate the control afterwards.
LRESULT CQVColorButton::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // The button's own look first, then the colour over it.
    const LRESULT result = DefWindowProc(WM_PAINT, 0, 0);
    if (!IsWindowEnabled())
        return result;
    RECT client{};
    GetClientRect(&client);
    ::InflateRect(&client, -3, -3);
    // The default painting has already validated the window, so BeginPaint would give an empty
    // clip region here; a plain DC can still draw.
    if (HDC dc = ::GetDC(m_hWnd)) {
        FillRoundRect(dc, client, m_color);
        ::ReleaseDC(m_hWnd, dc);
    }
    return result;
}

CQVColorStatic::~CQVColorStatic()
{
    if (m_font)
        ::DeleteObject(m_font);
}

void CQVColorStatic::SetSampleFont(HFONT font)
{
    // Setting the same handle again must not delete it, because it stays in use.
    if (m_font && m_font != font)
        ::DeleteObject(m_font);
    m_font = font;
}

LRESULT CQVColorStatic::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    // BeginPaint runs even without a font: it validates the window, and otherwise WM_PAINT would
    // keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (dc && m_font) {
        RECT client{};
        GetClientRect(&client);
        FillSolidRect(dc, client, m_backColor);
        GdiSelect font(dc, m_font, false);
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, m_textColor);
        const std::wstring text = GetWindowText();
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
