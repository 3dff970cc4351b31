// The drag tip: a topmost pop-up in the system's tool-tip colours and status font.
#include "widgets/CQVToolTip.h"

namespace {
constexpr int kPadding = 3;
}  // namespace

CQVToolTip::CQVToolTip()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        m_hFont = CreateFontIndirectW(&metrics.lfStatusFont);
}

CQVToolTip::~CQVToolTip()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_hFont)
        DeleteObject(m_hFont);
}

HWND CQVToolTip::CreateTip(HWND owner)
{
    RECT r{0, 0, 0, 0};
    return Create(owner, &r, nullptr, WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
}

SIZE CQVToolTip::MeasureText(const std::wstring& text)
{
    SIZE size{0, 0};
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return size;
}

int CQVToolTip::GetTextHeight() { return MeasureText(L"幅0").cy + 6; }

void CQVToolTip::SetText(const std::wstring& text)
{
    m_text = text;
    if (!m_hWnd)
        return;
    const SIZE size = MeasureText(text);
    RECT r{0, 0, size.cx + 2 * kPadding, GetTextHeight()};
    AdjustWindowRectEx(&r, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
}

LRESULT CQVToolTip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    HGDIOBJ old = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    client.left += kPadding;
    DrawTextW(dc, m_text.c_str(), static_cast<int>(m_text.size()), &client, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
