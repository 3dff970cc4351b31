// CQVHtmlView: an editor document shown as a web page, in a child window over an editor view
// that hosts the system's web browser control. A saved page without changes is shown from its
// own file, any other from a temporary copy (HtmlPreviewCopy). Each preview replaces the one
// before in the control's history; the user may follow links to other pages of the document's
// site and go back and forth between them; only web links leave, for the user's browser.
//
// Thread: the window, the control, the copy and every field belong to the UI thread of the
// editor view that made the preview; the control's events arrive on that thread. The document
// is read under its own lock while a copy is written.
#pragma once
#include <string>

#include "base/ProgramMessages.h"
#include "platform/WebBrowserHost.h"
#include "platform/WindowImpl.h"
#include "view/HtmlPreviewCopy.h"

class CQVDocument;

// What a navigation asked of the preview's control leads to.
enum class QV_HTML_NAVIGATION {
    Show,      // the control goes there
    HandOver,  // cancelled; the address goes to the user's web browser
    Refuse,    // cancelled
};

// Why a preview could not be shown.
enum class QV_HTML_FAILURE {
    None,
    NoBrowser,  // the system cannot show HTML
    Control,    // the browser control could not be made, placed or sent to the page
    Copy,       // the page's temporary copy could not be written
};

class CQVHtmlView : public WindowImpl<CQVHtmlView>, private IWebBrowserHostEvents {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoHtmlPreview", CS_HREDRAW | CS_VREDRAW, COLOR_WINDOW + 1)

    enum : UINT { kControlId = 1001 };

    explicit CQVHtmlView(CQVDocument* document);
    ~CQVHtmlView() override;
    CQVHtmlView(const CQVHtmlView&) = delete;
    CQVHtmlView& operator=(const CQVHtmlView&) = delete;

    // Makes the window over rect of parent with the browser control in it and shows the
    // document. On a failure no window and no copy are left behind, the failure is answered and
    // GetFailure says which step it was.
    HRESULT CreatePreview(HWND parent, const RECT& rect);
    // Shows the document as it is now. ERROR_SUCCESS, or the system's error (GetFailure says
    // whether the copy or the control failed); the page shown then stays as it was.
    DWORD Preview();
    QV_HTML_FAILURE GetFailure() const { return m_failure; }
    // The last preview shows stand-ins for characters its document's character code lacks.
    bool IsTextLost() const { return m_copy.IsTextLost(); }
    HRESULT GoBack() { return m_host.GoBack(); }
    HRESULT GoForward() { return m_host.GoForward(); }
    bool CanGoBack() const { return m_canGoBack; }
    bool CanGoForward() const { return m_canGoForward; }
    // The address last shown: the document's own file or its copy.
    const std::wstring& GetAddress() const { return m_address; }
    const std::wstring& GetCopyPath() const { return m_copy.GetPath(); }
    void SetCopyFolder(const std::wstring& folder) { m_copy.SetFolder(folder); }

    // Where an address in the page may go, by its scheme: the previewed page itself, other
    // pages of its site (the document's folder, site, and below it, on this computer) and a
    // blank page are shown, a web address is handed over to the user's browser, frames may show
    // local pages, pictures and text and web pages; nothing else is followed.
    static QV_HTML_NAVIGATION ClassifyNavigation(const std::wstring& address, bool topLevel,
                                                 const std::wstring& shown,
                                                 const std::wstring& site = std::wstring());
    // Where handed-over addresses go (tests record them); null: the user's web browser.
    using HandOverFunction = void (*)(HWND owner, const std::wstring& address);
    static void SetHandOver(HandOverFunction handOver);
    // How a path's long form is looked up (tests count the lookups); null: the system's.
    using LongPathLookup = DWORD(WINAPI*)(LPCWSTR path, LPWSTR buffer, DWORD size);
    static void SetLongPathLookup(LongPathLookup lookup);
    // A page's address as the status bar shows it: its beginning only, with line breaks, other
    // control characters and direction marks written as escapes.
    static std::wstring StatusAddress(const std::wstring& address);

    VM_BEGIN_MSG_MAP(CQVHtmlView)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        VM_MESSAGE_HANDLER(WM_QV_HTML_CONTEXT_MENU, OnContextMenuMessage)
    VM_END_MSG_MAP()

private:
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnContextMenuMessage(UINT, WPARAM, LPARAM, BOOL&);

    void OnBrowserContextMenu(POINT screen) override;
    bool OnBrowserNavigate(const std::wstring& address, bool topLevel) override;
    void OnBrowserNewWindow(const std::wstring& address) override;
    void OnBrowserCommandState(long command, bool enabled) override;
    void OnBrowserDownloadBegin() override;
    void OnBrowserDownloadComplete() override;
    void OnBrowserDocumentComplete(bool topLevel) override;
    // Once the page of a preview has loaded, the history steps before and after it go.
    void ForgetHistory();
    void HandOver(const std::wstring& address);

    CQVDocument* m_document;  // not owned
    WebBrowserHost m_host{this};
    HtmlPreviewCopy m_copy;
    std::wstring m_address;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_navigated = false;  // a preview was sent; its history step is still to be removed
    bool m_ownNavigation = false;  // inside Navigate: the control's question is about the preview
    int m_downloads = 0;       // the control's top-level activity under way
    QV_HTML_FAILURE m_failure = QV_HTML_FAILURE::None;
};
