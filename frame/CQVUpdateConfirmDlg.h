// CQVUpdateConfirmDlg: the notice that a newer version of the program exists: the version found,
// the area of the update server's notice page, and Yes (update now) or No. The notice address
// reaching it has already been checked to lie on the update server. The program hosts no browser
// yet, so the page area shows what an empty page shows.
// UI thread of its owner only.
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "resources/MainFrameIds.h"

class CQVUpdateConfirmDlg : public DialogImpl<CQVUpdateConfirmDlg> {
public:
    enum { IDD = IDD_UPDATE_CONFIRM };
    // The control id of the page area.
    static constexpr int kPageId = 1001;

    CQVUpdateConfirmDlg(const std::wstring& versionText, const std::wstring& noticeAddress)
        : m_versionText(versionText), m_noticeAddress(noticeAddress)
    {
    }

    // The address the page area is given: the notice address with a token that keeps any cache
    // from answering, or "about:blank" without a notice.
    static std::wstring PageAddress(const std::wstring& noticeAddress, DWORD tick);

    HWND GetPageWindow() const { return m_page; }

    VM_BEGIN_MSG_MAP(CQVUpdateConfirmDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDYES, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDNO, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnAnswer)
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnswer(WORD, WORD id, HWND, BOOL&);

    std::wstring m_versionText;
    std::wstring m_noticeAddress;
    HWND m_page = nullptr;
};
