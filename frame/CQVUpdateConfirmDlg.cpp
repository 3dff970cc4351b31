// The update notice.
#include "frame/CQVUpdateConfirmDlg.h"

#include "base/Utility.h"
#include "platform/WideFormat.h"

std::wstring CQVUpdateConfirmDlg::PageAddress(const std::wstring& noticeAddress, DWORD tick)
{
    if (noticeAddress.empty())
        return L"about:blank";
    return noticeAddress + FormatText(L"?refresh_token=%d", static_cast<int>(tick));
}

LRESULT CQVUpdateConfirmDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetParent(m_hWnd));
    RECT place{};
    if (HWND marker = ::GetDlgItem(m_hWnd, IDC_UPDATE_NOTICE_PLACE)) {
        ::GetWindowRect(marker, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    }
    // The page area as an empty page looks: white, framed.
    m_page = ::CreateWindowExW(0, L"Static", PageAddress(m_noticeAddress, GetTickCount()).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_BORDER | SS_WHITERECT, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageId)), nullptr, nullptr);
    const std::wstring message = FillPlaceholder(LoadResourceString(IDS_UPDATE_FOUND), m_versionText);
    ::SetDlgItemTextW(m_hWnd, IDC_UPDATE_MESSAGE, message.c_str());
    ::SendDlgItemMessageW(m_hWnd, IDC_UPDATE_ICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);
    return 0;
}

LRESULT CQVUpdateConfirmDlg::OnAnswer(WORD, WORD id, HWND, BOOL&)
{
    EndDialog(id);
    return 0;
}
