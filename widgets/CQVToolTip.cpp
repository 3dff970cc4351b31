// The drag tip: a topmost pop-up in the system's tool-tip font and colours, framed in black.
#include "widgets/CQVToolTip.h"

#include <commctrl.h>

namespace {
// The text's margin inside the tip, on each side (the frame takes one of the pixels).
constexpr int kTipMargin = 3;
}  // namespace

CQVToolTip::~CQVToolTip()
{
    if (m_hWnd)
        DestroyWindow();
}

HWND CQVToolTip::CreateTip(HWND owner)
{
    RECT r{0, 0, 0, 0};
    return Create(owner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
}

LRESULT CQVToolTip::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_hWndSystemTip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                      CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    handled = FALSE;
    return 0;
}

LRESULT CQVToolTip::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_hWndSystemTip)
        ::DestroyWindow(m_hWndSystemTip);
    m_hWndSystemTip = nullptr;
    handled = FALSE;
    return 0;
}

HFONT CQVToolTip::GetTipFont() const
{
    HFONT font = m_hWndSystemTip ? reinterpret_cast<HFONT>(::SendMessageW(m_hWndSystemTip, WM_GETFONT, 0, 0)) : nullptr;
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SIZE CQVToolTip::MeasureText(const wchar_t* text, int length) const
{
    SIZE size{0, 0};
    if (HDC dc = ::GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, GetTipFont());
        GetTextExtentPoint32W(dc, text, length, &size);
        SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    return size;
}

int CQVToolTip::GetTextHeight()
{
    // The space and its terminating zero, as the tip has always measured it.
    static const wchar_t kSample[] = L"\x3000";
    return MeasureText(kSample, 2).cy + 2 * kTipMargin;
}

void CQVToolTip::SetText(const std::wstring& text)
{
    m_text = text;
    if (!m_hWnd)
        return;
    const SIZE size = MeasureText(text.c_str(), static_cast<int>(text.size()));
    SetWindowPos(nullptr, m_x, m_y, size.cx + 2 * kTipMargin, size.cy + 2 * kTipMargin, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
}

LRESULT CQVToolTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    HGDIOBJ oldFont = SelectObject(dc, GetTipFont());
    RECT client;
    GetClientRect(&client);
    // The device context's own pen and brush: a black frame around white.
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    RECT inside = client;
    InflateRect(&inside, -1, -1);
    FillRect(dc, &inside, GetSysColorBrush(COLOR_INFOBK));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &client,
              DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
