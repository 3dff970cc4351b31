// The main frame's documents: opening a file or a new document in a child frame, the open
// dialog, finding the child of a path, and what the views ask of their frame (status panes,
// menus, recent files).
#include <shlwapi.h>

#include <algorithm>

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/CQVDocumentFileDialog.h"
#include "document/CQVFileLastData.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorView.h"

namespace {
// Keeps the client's windows from drawing while a document's window is made, maximised and laid
// out, then draws the result in one go: no restored, cascaded or half-built window is seen, and
// no pixels of the document that was in front. Nothing is held while the client is hidden.
class ClientDrawingHold {
public:
    explicit ClientDrawingHold(HWND client)
        : m_client((::GetWindowLongPtrW(client, GWL_STYLE) & WS_VISIBLE) ? client : nullptr)
    {
        if (m_client)
            ::SendMessageW(m_client, WM_SETREDRAW, FALSE, 0);
    }
    ~ClientDrawingHold()
    {
        if (!m_client)
            return;
        ::SendMessageW(m_client, WM_SETREDRAW, TRUE, 0);
        // A maximised new window covers the whole client: only it is drawn. The windows behind it
        // would each be drawn again for nothing, a cost that grows with every file open.
        if (m_made && ::IsWindow(m_made) && ::IsZoomed(m_made)) {
            ::RedrawWindow(m_client, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
            ::RedrawWindow(m_made, nullptr, nullptr,
                           RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            return;
        }
        ::RedrawWindow(m_client, nullptr, nullptr,
                       RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    ClientDrawingHold(const ClientDrawingHold&) = delete;
    ClientDrawingHold& operator=(const ClientDrawingHold&) = delete;

    // The window made under the hold.
    void SetMade(HWND made) { m_made = made; }

private:
    HWND m_client;
    HWND m_made = nullptr;
};

// [OptionFlag] File: automatic saving is on; a file opens where its caret was left.
constexpr int kFileAutoSave = 0x10;
constexpr int kReopenAtLastPosition = 0x2;

IQVViewHost* FindFrameOfView(HWND view)
{
    HWND root = view ? ::GetAncestor(view, GA_ROOT) : nullptr;
    return root ? CQVMainFrameList::GetInstance()->FindFrame(root) : nullptr;
}

// The frames an open request can go to: this one, and the others of the process asked through
// their windows, since their children belong to their own threads.
class FrameRoutes : public IOpenRouteFrames {
public:
    explicit FrameRoutes(const CMainFrame& frame) : m_frame(frame)
    {
        for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
            if (entry.frame != &frame && entry.window)
                m_others.push_back(entry.window);
    }
    bool ShownHere(const std::wstring& path) override { return m_frame.FindChildByPath(path) != nullptr; }
    int OtherFrameCount() override { return static_cast<int>(m_others.size()); }
    bool ShownInOtherFrame(int index, const std::wstring& path) override
    {
        QV_QUERY_RECORD query;
        query.kind = QV_QUERY_FIND_CHILD;
        query.text = path;
        return ::IsWindow(m_others[index]) && SendQuery(m_others[index], query) != 0;
    }
    bool FileExists(const std::wstring& path) override { return PathFileExistsW(path.c_str()) != FALSE; }
    HWND OtherFrame(int index) const { return m_others[index]; }

private:
    const CMainFrame& m_frame;
    std::vector<HWND> m_others;
};

}  // namespace

void CMainFrame::RemoveChildFrame(CChildFrame* child)
{
    m_childFrames.erase(std::remove(m_childFrames.begin(), m_childFrames.end(), child), m_childFrames.end());
}

HWND CMainFrame::FindChildByPath(const std::wstring& path) const
{
    if (!m_hWndMDIClient || path.empty())
        return nullptr;
    // Opening a file looks for it among the windows more than once: a look that asks every window
    // would make each open cost more the more files are open.
    HWND found = nullptr;
    int shown = 0;
    for (const CChildFrame* child : m_childFrames) {
        const CQVDocument* document = child->GetDocument();
        if (child->m_hWnd && document && SamePath(document->GetPathName(), path)) {
            found = child->m_hWnd;
            ++shown;
        }
    }
    if (shown < 2)
        return found;
    HWND active = GetActiveChild();
    auto matches = [&path](HWND child) {
        const CChildFrame* frame = GetChildFrameOf(child);
        const CQVDocument* document = frame ? frame->GetDocument() : nullptr;
        return document && SamePath(document->GetPathName(), path);
    };
    if (active && matches(active))
        return active;
    for (HWND w : MDIChildren())
        if (w != active && matches(w))
            return w;
    return nullptr;
}

bool CMainFrame::OpenDocument(bool foreground, const std::wstring& requested, int32_t code, int32_t line,
                              int32_t column, int32_t flag, const std::wstring& type)
{
    if (!m_hWndMDIClient)
        return false;
    SetViewHostFinder(&FindFrameOfView);
    // The views paint with the full formats: documents find them once the manager exists.
    CQVFormatManager::GetInstance();
    std::wstring path = requested;
    // Names from lists, drops and scripts reach here as well as typed ones: a device is refused
    // before the disk is even asked whether it exists.
    if (IsDevicePath(path)) {
        ShowMessageBox(FormatResource(IDS_COMMAND_LINE_DEVICE, path), MB_ICONWARNING);
        return false;
    }
    // Held until this frame's child shows the file: another frame asked for it meanwhile hands
    // its request here instead of making a second child.
    const CQVOpeningClaim claim(path, m_hWnd);
    if (claim.HeldBy() && HandToOtherFrame(claim.HeldBy(), {path, code, column, line}, foreground))
        return true;
    FrameRoutes routes(*this);
    const QV_OPEN_DECISION decision = DecideOpenRoute(path, routes);
    switch (decision.route) {
    case QV_OPEN_ROUTE::NewUntitled:
        path = FillNumbers(LoadResourceString(IDS_UNTITLED), {NextUntitledNumber()});
        break;
    case QV_OPEN_ROUTE::ActivateHere: {
        HWND child = FindChildByPath(path);
        MDIActivate(child);
        if (line != 0) {
            QV_OPEN_FILE_REQUEST jump;
            jump.path = path;
            jump.line = line;
            jump.column = column;
            jump.flag = CQVSettings::GetInstance()->GetOptions().tabFlag & 0x1;
            SendQuery(m_hWnd, jump);
        }
        return true;
    }
    case QV_OPEN_ROUTE::QueueToOther:
        if (HandToOtherFrame(routes.OtherFrame(decision.otherFrame), {path, code, column, line}, foreground))
            return true;
        // That frame closed between the question and the hand-over: the file opens here.
        if (!routes.FileExists(path))
            return false;
        CloseUntouchedUntitled();
        break;
    case QV_OPEN_ROUTE::NotFound:
        return false;
    case QV_OPEN_ROUTE::NewChild:
        CloseUntouchedUntitled();
        break;
    }
    const bool untitled = decision.route == QV_OPEN_ROUTE::NewUntitled;

    CChildFrame* child = new CChildFrame;
    const CQVOptionSet& options = CQVSettings::GetInstance()->GetOptions();
    child->SetTabAddPosition(flag ? 2 : static_cast<int>(static_cast<unsigned>(options.tabFlag) >> 28));
    CQVDocument* document = child->CreateDocument();
    if (!untitled) {
        QV_DOCUMENT_OPEN_INFO info;
        info.caretLine = line;
        info.caretColumn = column;
        info.typeExtension = type;
        if (line == 0 && column == 0 && (options.fileFlag & kReopenAtLastPosition)) {
            info.fromStore = 1;
            QV_FILE_LAST_DATA last;
            if (CQVFileLastData::GetInstance()->Find(path, last)) {
                info.caretLine = last.docY;
                info.caretColumn = last.docX;
                info.topLine = last.viewY;
                info.topSubRow = last.viewLine;
            }
        }
        if (document->Open(path, info, code) < 0) {
            CenteredMessageBox(m_hWnd, FillPlaceholder(LoadResourceString(IDS_OPEN_FAILED), path).c_str(),
                               LoadResourceString(IDS_CONFIRM_CAPTION).c_str(), MB_ICONERROR);
            delete child;
            delete document;
            return false;
        }
    } else {
        document->SetUntitledName(path);
        document->ChooseFormat(std::wstring());
    }
    // The window comes into view whole: maximised like the others, laid out and painted.
    ClientDrawingHold hold(m_hWndMDIClient);
    if (!CreateChildWindow(child, path)) {
        delete child;
        delete document;
        return false;
    }
    hold.SetMade(child->m_hWnd);
    if (!untitled) {
        AddRecentFile(path);
        document->StartLoad();
    } else if (options.fileFlag & kFileAutoSave) {
        CQVDocument::UpdateAutoSaveTimer(document, true);
    }
    document->AddFrame(child, false);
    child->UpdateTitle();
    child->ShowContent();
    return true;
}

bool CMainFrame::CreateChildWindow(CChildFrame* child, const std::wstring& title)
{
    child->SetMainFrame(this);
    const HWND active = GetActiveChild();
    if (!active || !::IsZoomed(active)) {
        if (!child->Create(m_hWndMDIClient, nullptr, title.c_str(), kChildStyle))
            return false;
        // Maximised through the client, so that the client knows it and shows no scroll bars of its own.
        if (!active)
            MDIMaximize(child->m_hWnd);
        return true;
    }
    // Over a maximised window the client takes that one down and up again while the new one is made
    // and maximised: the frame's caption and menu bar would show no document for a moment. So the
    // new window is made hidden, and the frame is not drawn until the new one holds the maximised state.
    const bool frameShown = (GetStyle() & WS_VISIBLE) != 0;
    if (frameShown)
        SendMessageW(WM_SETREDRAW, FALSE, 0);
    const bool made = child->Create(m_hWndMDIClient, nullptr, title.c_str(), kChildStyle & ~WS_VISIBLE) != nullptr;
    if (made)
        MDIMaximize(child->m_hWnd);
    if (frameShown) {
        SendMessageW(WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        // While the frame drew nothing, what its windows were told to show was not drawn and is
        // not waiting to be: the tab strip took its new tab, the status bar the new document's
        // caret, character code and line end, the panes followed the new document. Each is drawn
        // again but the client, whose new window its own hold draws.
        for (HWND window = ::GetWindow(m_hWnd, GW_CHILD); window; window = ::GetWindow(window, GW_HWNDNEXT))
            if (window != m_hWndMDIClient && ::IsWindowVisible(window))
                ::RedrawWindow(window, nullptr, nullptr,
                               RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    return made;
}

bool CMainFrame::NewDocument()
{
    return OpenDocument(true, std::wstring(), 0, 0, 0, 0, std::wstring());
}

void CMainFrame::ShowOpenDialog(const wchar_t* folder)
{
    CQVDocumentFileDialog dialog(true, nullptr, nullptr,
                                 OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING);
    dialog.Prepare();
    if (folder)
        dialog.SetInitialFolder(folder);
    HWND owner = ::GetActiveWindow();
    if (dialog.DoModal(owner ? owner : m_hWnd) != IDOK)
        return;
    for (const std::wstring& path : dialog.GetFileNames())
        QueueOpen({path, dialog.m_charCode, 0, 0});
    PostOpenQueued();
}

LRESULT CMainFrame::OnOpenRequest(QV_OPEN_FILE_REQUEST& request)
{
    HWND child = FindChildByPath(request.path);
    std::wstring text = request.text;
    for (wchar_t& c : text)
        if (c == L'\t')
            c = L' ';
    SetStatusMessage(text);
    if (child) {
        // Without a line there is nothing to jump to: the file is shown, which is all that was
        // asked (the child refuses a jump to no line).
        const LRESULT answer = request.line >= 1 ? SendQuery(child, request) : 0;
        MDIActivate(child);
        return answer;
    }
    return OpenDocument(true, request.path, 0, request.line, request.column, request.flag, request.type) ? 0 : E_FAIL;
}

void CMainFrame::SetStatusPaneText(int paneId, const std::wstring& text)
{
    // The views' pane ids are the status bar's.
    SetPaneText(paneId, text);
    if (paneId == ID_PANE_DEFAULT)
        m_bViewMessage = true;
}

LRESULT CMainFrame::OnChildActivated(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    handled = FALSE;  // the frame's default processing hears of it too
    // No child named: the last one is on its way out, or a close stopped at a child that stays.
    // Which it is shows once the close is over.
    if (HWND child = reinterpret_cast<HWND>(wParam))
        ShowChildStatus(child);
    else
        PostMessage(WM_QV_STATUS_FOLLOW);
    // The marker buttons become those of the new document's format, once it is the active one.
    if (m_searchBar.m_hWnd)
        ::PostMessageW(m_searchBar.m_hWnd, WM_QV_SEARCHBAR_UPDATE, 0, 0);
    ScheduleTaskbarTabOrder();
    return 0;
}

LRESULT CMainFrame::OnStatusFollow(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowChildStatus(GetActiveChild());
    return 0;
}

void CMainFrame::ShowChildStatus(HWND child)
{
    CChildFrame* frame = child ? GetChildFrameOf(child) : nullptr;
    CQVEditorView* view = frame ? frame->GetActiveView() : nullptr;
    if (view && view->m_hWnd) {
        SetActiveView(view->m_hWnd);
        view->UpdateStatusBar();
        // Another document's selection is not this one's; a message of the frame's own stays.
        if (view->HasSelection())
            view->ShowSelection();
        else if (m_bViewMessage)
            ResetStatusMessage();
        return;
    }
    // A view in a pane (search results) that has the status bar keeps it.
    if (::IsWindow(m_hWndFocusedView) && !(m_hWndMDIClient && ::IsChild(m_hWndMDIClient, m_hWndFocusedView)))
        return;
    SetActiveView(nullptr);
    for (int pane : {ID_PANE_POSITION, ID_PANE_CHARACTER, ID_PANE_ENCODING, ID_PANE_LINE_END, ID_PANE_INSERT_MODE})
        SetPaneText(pane, std::wstring());
    if (m_bViewMessage)
        ResetStatusMessage();
}

LRESULT CMainFrame::OnFileNew(WORD, WORD, HWND, BOOL&)
{
    NewDocument();
    return 0;
}

LRESULT CMainFrame::OnFileOpen(WORD, WORD, HWND, BOOL&)
{
    ShowOpenDialog(nullptr);
    return 0;
}

