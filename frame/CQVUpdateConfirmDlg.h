// CQVUpdateConfirmDlg: the notice that a newer version of the program exists: the version found,
// the update server's notes page, and Yes (update now) or No. The notice address reaching it has
// already been checked to lie on the update server.
// - The page shows in the system's browser control with scripts, plug-ins and downloads off, and
//   only when its address is https; a link the user follows leaves for the user's own browser
//   (web addresses only), and nothing else is navigated to.
// - Where the control cannot be made (no engine to show pages with), or the address is not https,
//   the page area names the address, says why the page is not shown, and offers to open it in
//   the user's browser.
// UI thread of its owner only (the browser control and its events belong to that thread).
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "platform/WebBrowserHost.h"
#include "resources/MainFrameIds.h"

// What the notice page's browser does with an address it is about to go to.
enum class QV_NOTICE_NAVIGATION {
    Show,      // the notes page itself (a jump within it included), or a frame of it
    HandOver,  // a web link the user followed: the user's own browser opens it
    Refuse,
};

class CQVUpdateConfirmDlg : public DialogImpl<CQVUpdateConfirmDlg>, private IWebBrowserHostEvents {
public:
    enum { IDD = IDD_UPDATE_CONFIRM };
    // The control ids of the page area, and of the address and its button when no page shows.
    static constexpr int kPageId = 1001;
    static constexpr int kAddressId = 1002;
    static constexpr int kOpenId = 1003;

    CQVUpdateConfirmDlg(const std::wstring& versionText, const std::wstring& noticeAddress)
        : m_versionText(versionText), m_noticeAddress(noticeAddress), m_host(this)
    {
    }

    // The address the page area is given: the notice address with a token that keeps any cache
    // from answering, or "about:blank" without a notice.
    static std::wstring PageAddress(const std::wstring& noticeAddress, DWORD tick);
    // Whether a notice address may be shown in the browser: https only.
    static bool ShowsInBrowser(const std::wstring& noticeAddress);
    // An http(s) address as the browser control spells it: scheme and host in small letters, the
    // default port left out, "/" for an empty path; other addresses as they are.
    static std::wstring NormalWebAddress(const std::wstring& address);
    // Where an address the browser is about to go to may go, `page` being the address it was given:
    // the page itself (in any spelling of its server), about:blank, and frames of the page's own
    // https server show; other web addresses go to the user's browser; anything else is refused.
    static QV_NOTICE_NAVIGATION ClassifyNavigation(const std::wstring& address, bool topLevel,
                                                   const std::wstring& page);
    // For tests: receives the addresses that would go to the user's browser (null: the browser).
    using HandOverFunction = void (*)(HWND owner, const std::wstring& address);
    static void SetHandOver(HandOverFunction handOver);

    HWND GetPageWindow() const { return m_page; }
    // Whether the notes page shows in the browser control.
    bool ShowsPage() const { return m_host.IsCreated(); }

    VM_BEGIN_MSG_MAP(CQVUpdateConfirmDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_COMMAND_ID_HANDLER(IDYES, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDNO, OnAnswer)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnAnswer)
        VM_COMMAND_ID_HANDLER(kOpenId, OnOpen)
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnAnswer(WORD, WORD id, HWND, BOOL&);
    LRESULT OnOpen(WORD, WORD, HWND, BOOL&);
    // The page area without a browser: why, the address, and a button that opens it.
    void ShowAddressInstead(const RECT& place, UINT why);
    void HandOver(const std::wstring& address);

    void OnBrowserContextMenu(POINT) override {}
    bool OnBrowserNavigate(const std::wstring& address, bool topLevel) override;
    void OnBrowserNewWindow(const std::wstring& address) override;
    void OnBrowserCommandState(long, bool) override {}
    void OnBrowserDownloadBegin() override {}
    void OnBrowserDownloadComplete() override {}
    void OnBrowserDocumentComplete(bool) override {}

    std::wstring m_versionText;
    std::wstring m_noticeAddress;
    std::wstring m_pageAddress;
    WebBrowserHost m_host;
    HWND m_page = nullptr;
};
