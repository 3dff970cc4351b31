// The child frame: its document and views, captions and tab texts, closing and the messages it
// passes on to its active view.
#include "frame/CChildFrame.h"
#include "frame/CQVFrameCompletionDocuments.h"

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVGdiCache.h"
#include "platform/AppModule.h"
#include "resources/MainFrameIds.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"
#include "settings/CQVSettings.h"
#include "view/CQVMacroManager.h"
#include "base/Folders.h"

namespace {

// [OptionFlag] Window: ask before a modified untitled document closes.
constexpr int kAskForUntitled = 0x40;
// [OptionFlag] Tab: tabs show file names without their extension.
constexpr int kTabWithoutExtension = 0x2000;
// [Outline] Flag of a format: its documents show the outline bar.
constexpr uint32_t kOutlineBarByDefault = 0x01;

}  // namespace

WindowClassSpec CChildFrame::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = L"VemoChildFrame";
    spec.background = 0;
    spec.iconId = IDR_MAINFRAME;
    return spec;
}

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame()
{
    LeaveDocument();
    if (m_hTabIcon)
        CQVGdiCache::GetInstance()->ReleaseIcon(m_hTabIcon);
    if (m_hChildMenu)
        DestroyMenu(m_hChildMenu);
}

// ---- The document ------------------------------------------------------------------------------

void CChildFrame::LeaveDocument()
{
    if (m_pDocument && m_listening)
        m_pDocument->RemoveEventer(this);
    m_listening = false;
}

CQVDocument* CChildFrame::CreateDocument()
{
    LeaveDocument();
    m_pDocument = new CQVDocument;
    m_pDocument->AddEventer(this);
    m_listening = true;
    return m_pDocument;
}

void CChildFrame::AttachDocument(CQVDocument* document)
{
    LeaveDocument();
    m_pDocument = document;
    if (m_pDocument) {
        m_pDocument->AddEventer(this);
        m_listening = true;
    }
}

IQVDocumentArea* CChildFrame::GetArea() { return m_pArea.get(); }

// ---- Creation and layout -------------------------------------------------------------------------

LRESULT CChildFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;  // the MDI child's own creation runs as well
    if (m_pDocument && !m_pDocument->GetPathName().empty())
        SetTabIcon(m_pDocument->GetPathName());
    m_splitter.SetDocument(m_pDocument);
    m_splitter.SetFrame(this);
    // A child without its windows is refused whole: its creator still owns the object and the
    // document, so neither goes with the window.
    auto refuse = [this, &handled] {
        m_createFailed = true;
        handled = TRUE;
        return LRESULT{-1};
    };
    RECT empty{0, 0, 0, 0};
    if (!m_splitter.Create(m_hWnd, &empty, nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0))
        return refuse();
    // The area relays its wrapping changes to the splitter, which lays the panes out again.
    m_pArea = std::make_unique<CQVDocumentArea>(m_pDocument, m_splitter.m_hWnd);
    if (m_pDocument)
        m_pDocument->AddArea(m_pArea.get());
    m_pView = m_splitter.CreateFirstPane(m_pArea.get());
    if (!m_pView)
        return refuse();
    // Made hidden; ShowContent shows it when the format asks for it.
    m_outlineBar.SetDocument(m_pDocument);
    m_outlineBar.SetFrame(this);
    m_outlineBar.Create(m_hWnd);
    // A menu of its own: the MDI client puts a maximised child's window buttons into the menu bar,
    // so a menu shown by the frames of several threads at once would be changed by all of them.
    m_hChildMenu = LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_CHILDFRAME));
    if (!m_pMainFrame)
        m_pMainFrame = CQVMainFrameList::GetInstance()->FindFrame(GetMDIFrame());
    if (m_pMainFrame)
        m_pMainFrame->AddChildFrame(this);
    return 0;
}

void CChildFrame::ShowContent()
{
    if (!m_splitter.m_hWnd)
        return;
    ::ShowWindow(m_splitter.m_hWnd, SW_SHOW);
    const CQVFormat* format = m_pView ? m_pView->GetFormat() : nullptr;
    if (format && (format->GetDocumentSettings()->OutlineFlag & kOutlineBarByDefault))
        ShowOutlineBar(true);
    UpdateLayout();
}

void CChildFrame::ShowOutlineBar(bool show)
{
    m_outlineBarVisible = show && m_outlineBar.m_hWnd;
    if (m_outlineBar.m_hWnd) {
        m_outlineBar.ShowWindow(m_outlineBarVisible ? SW_SHOW : SW_HIDE);
        // A bar shown again selects the caret's item, which it did not follow while hidden.
        if (m_outlineBarVisible && m_pView)
            m_outlineBar.OnCaretMoved(m_pView->GetCursor().GetCaret());
    }
    UpdateLayout();
}

void CChildFrame::UpdateLayout()
{
    if (!m_hWnd || !m_splitter.m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int top = 0;
    if (m_outlineBarVisible && m_outlineBar.m_hWnd) {
        RECT bar{};
        m_outlineBar.GetClientRect(&bar);
        top = bar.bottom - bar.top;
        m_outlineBar.SetWindowPos(nullptr, 0, 0, client.right, top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetWindowPos(m_splitter.m_hWnd, nullptr, 0, top, client.right, client.bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    m_splitter.UpdateLayout();
}

void CChildFrame::SetTabIcon(const std::wstring& path)
{
    CQVGdiCache* cache = CQVGdiCache::GetInstance();
    if (m_hTabIcon)
        cache->ReleaseIcon(m_hTabIcon);
    m_hTabIcon = cache->GetFileIcon(path);
}

// ---- Captions and tab texts ----------------------------------------------------------------------

std::wstring CChildFrame::GetDocumentName() const
{
    if (!m_pDocument)
        return std::wstring();
    const std::wstring& path = m_pDocument->GetPathName();
    if (path.empty())
        return m_pDocument->GetUntitledName();
    return FileNameOf(path);
}

std::wstring CChildFrame::GetSuffix()
{
    std::wstring suffix;
    if (!m_pDocument)
        return suffix;
    if (m_pDocument->GetFrameCount() > 1) {
        int number = -1;
        const std::vector<IQVDocumentFrame*>& frames = m_pDocument->GetFrames();
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == this)
                number = static_cast<int>(i) + 1;
        suffix += L":" + std::to_wstring(number);
    }
    if (m_pDocument->IsReadOnly())
        suffix += L"[R]";
    if (!m_pDocument->GetUndoList().IsCurrentSaved())
        suffix += L"*";
    return suffix;
}

std::wstring CChildFrame::GetCaption()
{
    if (!m_pDocument)
        return std::wstring();
    const std::wstring& path = m_pDocument->GetPathName();
    return (path.empty() ? m_pDocument->GetUntitledName() : path) + GetSuffix();
}

void CChildFrame::UpdateTitle()
{
    if (!m_hWnd)
        return;
    const std::wstring caption = GetCaption();
    if (caption != GetWindowText())
        SetWindowText(caption.c_str());
    if (m_pTaskbarButton)
        m_pTaskbarButton->SetTitle(caption);
}

LRESULT CChildFrame::OnTaskbarButton(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pTaskbarButton)
        return 0;
    HWND frameWindow = GetMDIFrame();
    CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(frameWindow);
    if (!frame)
        return 0;
    auto button = std::make_unique<CQVTaskbarButtonWnd>(m_hWnd, frameWindow, GetMDIClient(), frame);
    // The stand-in is kept before it registers itself, so that the frame finds it among the tabs.
    m_pTaskbarButton = std::move(button);
    if (!m_pTaskbarButton->CreateProxy(GetCaption()))
        m_pTaskbarButton.reset();
    return 0;
}

void CChildFrame::OnTabGetText(WPARAM kind, std::wstring& text)
{
    if (!m_pDocument)
        return;
    switch (kind) {
    case QV_TAB_TEXT_NAME: {
        text = GetDocumentName();
        const bool hideExtension = (CQVSettings::GetInstance()->GetOptions().tabFlag & kTabWithoutExtension) != 0;
        if (hideExtension && !m_pDocument->GetPathName().empty()) {
            // A name that is all extension (".gitignore") would leave the tab blank: it stays whole.
            const size_t dot = text.rfind(L'.');
            if (dot != std::wstring::npos && dot > 0)
                text.resize(dot);
        }
        break;
    }
    case QV_TAB_TEXT_SUFFIX:
        text += GetSuffix();
        break;
    case QV_TAB_TEXT_TOOLTIP: {
        const std::wstring& path = m_pDocument->GetPathName();
        text = path.empty() ? m_pDocument->GetUntitledName() : path;
        break;
    }
    default:
        break;
    }
}

bool CChildFrame::IsTabIconDraggable() { return m_pDocument && !m_pDocument->GetPathName().empty(); }

// ---- Closing -----------------------------------------------------------------------------------

int CChildFrame::AskUser(const std::wstring& text, UINT captionId, UINT type)
{
    return CenteredMessageBox(m_hWnd, text.c_str(), LoadResourceString(captionId).c_str(), type);
}

bool CChildFrame::AsksToSave(bool anyWindow)
{
    if (!m_pDocument || (!anyWindow && m_pDocument->GetFrameCount() > 1) || m_pDocument->GetUndoList().IsCurrentSaved())
        return false;
    // Answered already for the end of the session, and not changed since.
    if (m_pDocument->GetDropAnsweredAt() == m_pDocument->GetUndoList().GetCurrentSerial())
        return false;
    const bool untitled = m_pDocument->GetPathName().empty();
    return !untitled || (CQVSettings::GetInstance()->GetOptions().windowFlag & kAskForUntitled);
}

bool CChildFrame::AsksBeforeClosing()
{
    return (m_pDocument && m_pDocument->IsBusy()) || (m_pView && (m_pView->IsSaving() || m_pView->IsAskingUser())) ||
           AsksToSave();
}

bool CChildFrame::AskBeforeSessionEnd()
{
    if ((m_pDocument && m_pDocument->IsBusy()) || (m_pView && m_pView->IsSaving())) {
        AskUser(LoadResourceString(IDS_CLOSE_WHILE_SAVING), IDS_CONFIRM_CAPTION, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (m_pView && m_pView->IsAskingUser())
        return false;
    // Asked once for a document, whichever of its windows comes first.
    if (!AsksToSave(true))
        return true;
    // The user is to see the file asked about.
    MDIActivate();
    const std::wstring text = FillPlaceholder(LoadResourceString(IDS_SAVE_BEFORE_CLOSE), GetDocumentName());
    const int answer = AskUser(text, IDS_CONFIRM_CAPTION, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES)
        return m_pView && SUCCEEDED(m_pView->Save());
    m_pDocument->SetDropAnsweredAt(m_pDocument->GetUndoList().GetCurrentSerial());
    return true;
}

LRESULT CChildFrame::OnClose(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // A save keeps answering messages while it asks, shows its dialog or waits for the elevated
    // helper, with the document and the view that runs it on its stack: neither may go before it
    // is done.
    if ((m_pDocument && m_pDocument->IsBusy()) || (m_pView && m_pView->IsSaving())) {
        AskUser(LoadResourceString(IDS_CLOSE_WHILE_SAVING), IDS_CONFIRM_CAPTION, MB_OK | MB_ICONINFORMATION);
        return E_FAIL;
    }
    // The same for a question of the view: it is on the screen, waiting to be answered first.
    if (m_pView && m_pView->IsAskingUser())
        return E_FAIL;
    HRESULT saved = 0;
    if (AsksToSave()) {
        const std::wstring text = FillPlaceholder(LoadResourceString(IDS_SAVE_BEFORE_CLOSE), GetDocumentName());
        const int answer = AskUser(text, IDS_CONFIRM_CAPTION, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return E_FAIL;
        if (answer == IDYES) {
            if (!m_pView)
                return E_FAIL;
            saved = m_pView->Save();
            if (FAILED(saved))
                return saved;
        }
    }
    if (m_pDocument) {
        if (m_pArea)
            m_pDocument->RemoveArea(m_pArea.get());
        m_pDocument->RemoveFrame(this);
    }
    m_pView = nullptr;
    m_splitter.SetDocument(nullptr);
    m_splitter.DestroyPanes();
    if (m_splitter.m_hWnd)
        ::DestroyWindow(m_splitter.m_hWnd);
    if (m_outlineBar.m_hWnd)
        m_outlineBar.DestroyWindow();
    // Destroyed through the MDI client, which activates the next child and keeps its menu right.
    MDIDestroy();
    return saved;
}

bool CChildFrame::ShowsChildMenu() const
{
    HWND frame = GetMDIFrame();
    if (!frame || !m_hChildMenu)
        return false;
    // The menu bar shows the menu; a frame without one has it as its window's menu.
    HMENU shown = reinterpret_cast<HMENU>(::SendMessageW(frame, WM_QV_CMDBAR_GETMENU, 0, 0));
    return (shown ? shown : ::GetMenu(frame)) == m_hChildMenu;
}

LRESULT CChildFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (m_pMainFrame)
        m_pMainFrame->RemoveChildFrame(this);
    m_pMainFrame = nullptr;
    HWND frameWindow = GetMDIFrame();
    CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(frameWindow);
    // The menu goes with the child: the frame shows its own until another child shows its menu.
    if (ShowsChildMenu() && frame)
        MDISetMenu(frame->GetFrameMenu());
    // The taskbar button goes with the window it stands for.
    m_pTaskbarButton.reset();
    CQVDocument* document = m_pDocument;
    LeaveDocument();
    // The bar leaves the outline before the document (and its outline) may go below, and so does
    // the frame's outline pane: a document may live on in a window of another frame, where this
    // frame's pane would not hear of its end. The pane follows the next active window again.
    if (m_outlineBar.m_hWnd)
        m_outlineBar.DestroyWindow();
    if (frame && document)
        if (CQVOutlineWnd* pane = frame->GetOutlinePane(); pane && pane->GetForm()) {
            pane->GetForm()->DetachOutline(document);
            frame->ScheduleOutlineRefresh();
        }
    if (document) {
        document->RemoveFrame(this);
        if (m_pArea)
            document->RemoveArea(m_pArea.get());
        // The last child of a document takes it with it.
        if (!m_createFailed && document->GetViewWindows().empty() && document->GetFrameCount() == 0) {
            if (frame && !document->GetPathName().empty())
                frame->AddRecentFile(document->GetPathName());
            try {
                FileClosedDocumentWords(document);
            } catch (...) {
                // The history is a convenience: closing goes on whatever it met.
            }
            delete document;
        }
    }
    m_pDocument = nullptr;
    // Its views record where the caret stood as they go, right after this.
    if (frame)
        frame->SavePositionsSoon();
    // The tab went before its window: with the last one no document is left to describe.
    if (frame && frame->GetTabCount() == 0)
        frame->ClearStatusPanes();
    return 0;
}

void CChildFrame::OnFinalMessage(HWND)
{
    if (!m_createFailed)
        delete this;
}

// ---- Messages passed on ----------------------------------------------------------------------------

LRESULT CChildFrame::OnGetIcon(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!m_hTabIcon) {
        handled = FALSE;
        return 0;
    }
    return reinterpret_cast<LRESULT>(m_hTabIcon);
}

LRESULT CChildFrame::OnPrintClient(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (((lParam & PRF_CHECKVISIBLE) && !::IsWindowVisible(m_hWnd)) || !(lParam & PRF_CHILDREN))
        return 0;
    if (!m_pView || !m_pView->m_hWnd) {
        if (m_splitter.m_hWnd)
            ::SendMessageW(m_splitter.m_hWnd, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    }
    const LONG_PTR style = ::GetWindowLongPtrW(m_pView->m_hWnd, GWL_STYLE);
    ::SetWindowLongPtrW(m_pView->m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
    ::SendMessageW(m_pView->m_hWnd, WM_PRINTCLIENT, wParam, lParam);
    ::SetWindowLongPtrW(m_pView->m_hWnd, GWL_STYLE, style);
    return 0;
}

LRESULT CChildFrame::OnForwardMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    // The child has no accelerators of its own (the frame's table serves every child) and its
    // views carry no preview window.
    return 0;
}

LRESULT CChildFrame::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pView && m_pView->m_hWnd)
        ::SetFocus(m_pView->m_hWnd);
    return 0;
}

LRESULT CChildFrame::OnMDIActivate(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the tab strip hears of the activation too
    if (reinterpret_cast<HWND>(lParam) == m_hWnd && m_hChildMenu && !ShowsChildMenu())
        MDISetMenu(m_hChildMenu);
    if (reinterpret_cast<HWND>(lParam) == m_hWnd)
        if (CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(GetMDIFrame())) {
            frame->ScheduleOutlineRefresh();
            frame->FollowInExplorer();
        }
    return 0;
}

LRESULT CChildFrame::OnDropFiles(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (!m_pView)
        return E_FAIL;
    ::PostMessageW(m_pView->m_hWnd, WM_DROPFILES, wParam, lParam);
    return 0;
}

LRESULT CChildFrame::OnFind(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (!m_pView)
        return E_FAIL;
    return ::SendMessageW(m_pView->m_hWnd, WM_QV_FIND, wParam, lParam);
}

LRESULT CChildFrame::OnReplace(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    auto* condition = reinterpret_cast<CQVFindCondition*>(wParam);
    auto* request = reinterpret_cast<QV_REPLACE_REQUEST*>(lParam);
    if (!condition || !request || !IsLocalRecord(condition))
        return E_POINTER;
    if (!m_pView)
        return E_FAIL;
    return ::SendMessageW(m_pView->m_hWnd, WM_QV_REPLACE, wParam, lParam);
}

LRESULT CChildFrame::OnQuery(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    auto* record = reinterpret_cast<QV_QUERY_RECORD*>(wParam);
    if (!record || !IsLocalRecord(record))
        return 0;
    switch (record->kind) {
    case QV_QUERY_FIND_TEXT:
        return m_pView ? ::SendMessageW(m_pView->m_hWnd, WM_QV_QUERY, wParam, 0) : E_FAIL;
    case QV_QUERY_FOLDER:
        if (!m_pView || !m_pDocument)
            return E_FAIL;
        record->text = m_pDocument->GetFolder();
        return 0;
    case QV_QUERY_VIEW:
        if (!m_pView)
            return E_FAIL;
        record->pAnswer = static_cast<CQVEditorView*>(m_pView);
        return 0;
    case QV_QUERY_DOCUMENT:
        record->pAnswer = m_pDocument;
        return 0;
    case QV_QUERY_OPEN_FILE: {
        auto* jump = static_cast<QV_OPEN_FILE_REQUEST*>(record);
        if (!m_pView || jump->line < 1)
            return E_FAIL;
        m_pView->GoToLineColumn(jump->line - 1, jump->column);
        ::SetFocus(m_pView->m_hWnd);
        return 0;
    }
    case QV_QUERY_CHILD_FRAME:
        record->pAnswer = this;
        return 0;
    default:
        return 0;
    }
}

LRESULT CChildFrame::OnSaveCommand(WORD, WORD id, HWND, BOOL&)
{
    if (!m_pView)
        return 0;
    return id == ID_FILE_SAVE ? m_pView->Save() : m_pView->SaveAs(nullptr);
}

LRESULT CChildFrame::OnHScrollBarCommand(WORD, WORD, HWND, BOOL&)
{
    CQVFormat* format = m_pView ? m_pView->GetFormat() : nullptr;
    if (!format)
        return 0;
    const int32_t shown = format->GetDocumentSettings()->HScrollBar ? 0 : 1;
    format->SaveField([shown](CQVFormatRecord& record) { record.HScrollBar = shown; });
    return 0;
}

LRESULT CChildFrame::OnOutlineBarCommand(WORD, WORD, HWND, BOOL&)
{
    ShowOutlineBar(!m_outlineBarVisible);
    // The format remembers the choice for the documents opened later.
    if (CQVFormat* format = m_pView ? m_pView->GetFormat() : nullptr) {
        const bool shown = m_outlineBarVisible;
        format->SaveField([shown](CQVFormatRecord& record) {
            uint32_t& flag = record.OutlineFlag;
            flag = shown ? (flag | kOutlineBarByDefault) : (flag & ~kOutlineBarByDefault);
        });
    }
    return 0;
}

LRESULT CChildFrame::OnOtherCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (m_splitter.m_hWnd)
        ::SendMessageW(m_splitter.m_hWnd, WM_COMMAND, wParam, lParam);
    if (m_pView && m_pView->m_hWnd)
        ::SendMessageW(m_pView->m_hWnd, WM_COMMAND, wParam, lParam);
    handled = FALSE;
    return 0;
}

LRESULT CChildFrame::OnProbeCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    for (HWND to : {m_splitter.m_hWnd, m_pView ? m_pView->m_hWnd : nullptr})
        if (to && ::SendMessageW(to, message, wParam, lParam) == 1)
            return 1;
    return 0;
}

// ---- The views ---------------------------------------------------------------------------------

void CChildFrame::OnViewCaretMoved(const QV_TEXT_POS& position)
{
    if (m_outlineBarVisible && m_outlineBar.m_hWnd)
        m_outlineBar.OnCaretMoved(position);
    if (CMainFrame* frame = CQVMainFrameList::GetInstance()->FindFrame(GetMDIFrame()))
        if (CQVOutlineWnd* pane = frame->GetOutlinePane())
            pane->OnCaretMoved(m_pDocument, position);
}

void CChildFrame::SetActiveView(CQVEditorView* view)
{
    m_pView = static_cast<CQVEditorDocView*>(view);
}

// ---- Command states ------------------------------------------------------------------------------

BOOL CChildFrame::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    switch (id) {
    case QV_ID_OUTLINE_BAR:
        ui->Enable(m_outlineBar.m_hWnd != nullptr);
        ui->SetCheck(m_outlineBarVisible ? 1 : 0);
        return TRUE;
    case QV_ID_HSCROLL_BAR: {
        const CQVFormat* format = m_pView ? m_pView->GetFormat() : nullptr;
        ui->Enable(TRUE);
        ui->SetCheck(format && format->GetDocumentSettings()->HScrollBar ? 1 : 0);
        return TRUE;
    }
    case ID_FILE_SAVE_AS:
        ui->Enable(m_pView != nullptr);
        return TRUE;
    default:
        break;
    }
    const BOOL saved = IsMsgHandled();
    BOOL answered = m_splitter.ProcessUpdateCmdUI(id, ui);
    if (!answered && m_pView)
        answered = m_pView->ProcessUpdateCmdUI(id, ui);
    SetMsgHandled(saved);
    return answered;
}
