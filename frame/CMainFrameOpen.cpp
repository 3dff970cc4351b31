// The roads by which files reach a main frame: its open queue (filled by drops, the open dialog,
// other frames and the start-up group), files handed over by other frames, and further windows
// on a document that is already open.
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "editing/CQVDropTarget.h"
#include "editing/IQVDroppedFiles.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "frame/CQVFrameDropRouter.h"
#include "frame/CMultiMdiThreadManager.h"
#include "frame/CQVMainFrameList.h"
#include "platform/WideFormat.h"
#include "platform/Window.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorView.h"

namespace {

// [OptionFlag] File: a file that is opened replaces the untouched untitled document.
constexpr int kReplaceUntitled = 0x80;
// A start-up group longer than this is a damaged file.
constexpr int kMaxGroupItems = 10000;

// A child's answer to an object query; null without a child or an answer.
void* AskChild(HWND child, int32_t kind)
{
    QV_QUERY_RECORD query;
    query.kind = kind;
    if (!child || SendQuery(child, query) != 0)
        return nullptr;
    return query.pAnswer;
}

bool IsShellLink(const std::wstring& path)
{
    const wchar_t* extension = PathFindExtensionW(path.c_str());
    return extension && CompareStringOrdinal(extension, -1, L".lnk", -1, TRUE) == CSTR_EQUAL;
}

// Names that could not be opened, one per line after the text.
void ReportUnusableNames(CMainFrame& frame, const std::vector<std::wstring>& names)
{
    if (names.empty())
        return;
    std::wstring list;
    for (const std::wstring& name : names)
        list += (list.empty() ? L"" : L"\r\n") + name;
    MessageBoxWithResourceCaption(frame.m_hWnd, FormatResource(IDS_COMMAND_LINE_TOO_LONG, list).c_str(),
                                  IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
}

// Files dropped on an editor view are opened by the frame that owns the view.
class FrameDroppedFiles : public IQVDroppedFiles {
public:
    int32_t OpenDroppedFiles(HWND window, IDataObject* data, DWORD, DWORD* effect, int32_t* handled) override
    {
        CMainFrame* frame = FindMainFrame(window);
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        if (!frame || !data || FAILED(data->GetData(&format, &medium))) {
            *effect = DROPEFFECT_NONE;
            return 0;
        }
        frame->QueueDroppedFiles(static_cast<HDROP>(medium.hGlobal));
        ReleaseStgMedium(&medium);
        frame->PostOpenQueued();
        *effect = DROPEFFECT_COPY;
        *handled = 1;
        return 1;
    }
};

FrameDroppedFiles g_droppedFiles;

}  // namespace

IQVDroppedFiles* GetFrameDroppedFilesHandler()
{
    return &g_droppedFiles;
}

CQVDocument* GetChildDocument(HWND child)
{
    return static_cast<CQVDocument*>(AskChild(child, QV_QUERY_DOCUMENT));
}

CChildFrame* GetChildFrameOf(HWND child)
{
    return static_cast<CChildFrame*>(AskChild(child, QV_QUERY_CHILD_FRAME));
}

// ---- Tabs ----------------------------------------------------------------------------------------

HWND CMainFrame::FindChildByCaption(const std::wstring& text) const
{
    for (HWND child : GetTabWindows()) {
        if (Window(child).GetWindowText() == text)
            return child;
    }
    return nullptr;
}

HWND CMainFrame::FindChildByDocument(const CQVDocument* document) const
{
    if (!document)
        return nullptr;
    HWND active = GetActiveChild();
    if (active && GetChildDocument(active) == document)
        return active;
    for (HWND child : GetTabWindows())
        if (GetChildDocument(child) == document)
            return child;
    return nullptr;
}

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    return GetChildFrameOf(GetActiveChild());
}

std::vector<CQVDocument*> CMainFrame::GetOpenDocuments() const
{
    std::vector<CQVDocument*> documents;
    for (HWND child : GetTabWindows()) {
        CQVDocument* document = GetChildDocument(child);
        if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
            documents.push_back(document);
    }
    return documents;
}

CQVCursor* CMainFrame::GetDocumentCursor(const CQVDocument* document) const
{
    CChildFrame* frame = GetChildFrameOf(FindChildByDocument(document));
    CQVEditorView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? &view->GetCursor() : nullptr;
}

void CMainFrame::ActivateDocument(const CQVDocument* document)
{
    HWND child = FindChildByDocument(document);
    if (child && child != GetActiveChild())
        MDIActivate(child);
}

void CMainFrame::CloseDocument(const CQVDocument* document)
{
    if (!document)
        return;
    for (HWND child : GetTabWindows())
        if (GetChildDocument(child) == document)
            ::SendMessageW(child, WM_CLOSE, 0, 0);
}

bool CMainFrame::HasActivePath() const
{
    const CQVDocument* document = GetActiveDocument();
    return document && !document->GetPathName().empty();
}

std::wstring CMainFrame::GetActiveDocumentFolder() const
{
    HWND active = GetActiveChild();
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_FOLDER;
    return active && SendQuery(active, query) == 0 ? query.text : std::wstring();
}

// ---- The open queue -------------------------------------------------------------------------------

void CMainFrame::QueueOpen(const QV_OPEN_QUEUED_REQUEST& request)
{
    m_openQueue.Push(request);
}

void CMainFrame::PostOpenQueued()
{
    PostMessage(WM_QV_OPEN_QUEUED);
}

LRESULT CMainFrame::OnOpenQueued(UINT, WPARAM, LPARAM, BOOL&)
{
    QV_OPEN_QUEUED_REQUEST request;
    if (!m_openQueue.Pop(request))
        return 0;
    OpenDocument(false, request.path, request.code, request.line, request.column, 0, std::wstring());
    UpdateWindow();
    if (!m_openQueue.IsEmpty())
        PostOpenQueued();
    return 0;
}

LRESULT CMainFrame::OnQueueOpen(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Sent by frames of other threads: the request is appended here, on this frame's thread.
    const void* record = reinterpret_cast<const void*>(wParam);
    if (!IsLocalRecord(record) || !TakesHandedWork())
        return 0;
    QueueOpen(*static_cast<const QV_OPEN_QUEUED_REQUEST*>(record));
    return 1;
}

bool CMainFrame::HandToOtherFrame(HWND frame, const QV_OPEN_QUEUED_REQUEST& request, bool foreground)
{
    if (!SendLocalRecord(frame, WM_QV_QUEUE_OPEN, &request))
        return false;
    if (foreground)
        ::SetForegroundWindow(frame);
    ::PostMessageW(frame, WM_QV_OPEN_QUEUED, 0, 0);
    return true;
}

LRESULT CMainFrame::OnFindChildQuery(QV_QUERY_RECORD& query)
{
    HWND child = FindChildByPath(query.text);
    query.pAnswer = child;
    return child ? 1 : 0;
}

void CMainFrame::CloseUntouchedUntitled()
{
    if (!(CQVSettings::GetInstance()->GetOptions().fileFlag & kReplaceUntitled) || m_childFrames.size() > 1)
        return;
    const std::vector<HWND> tabs = GetTabWindows();
    if (tabs.size() != 1)
        return;
    CQVDocument* document = GetChildDocument(tabs[0]);
    if (document && document->GetPathName().empty() && !document->IsModified() && !document->CanUndo() &&
        document->GetFrameCount() == 1)
        ::SendMessageW(tabs[0], WM_CLOSE, 0, 0);
}

// ---- Drops ------------------------------------------------------------------------------------------

std::wstring CMainFrame::DroppedFilePath(const std::wstring& dropped)
{
    std::wstring path = dropped;
    std::wstring target;
    if (IsShellLink(path) && ResolveShellLink(path, target))
        path = target;
    // Not looked up on the disk: opening it refuses it and says why.
    if (IsDevicePath(path))
        return path;
    // Dropped names are full; one that is not, or that does not fit the stores' field, is not
    // opened rather than opened under another name.
    std::wstring full = ResolveOpenPath(path, std::wstring());
    if (full.empty())
        return std::wstring();
    const DWORD needed = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (needed > 1 && needed <= MAX_PATH) {
        std::wstring longPath(needed, L'\0');
        const DWORD written = GetLongPathNameW(full.c_str(), longPath.data(), needed);
        if (written > 0 && written < needed) {
            longPath.resize(written);
            return longPath;
        }
    }
    return full;
}

int CMainFrame::QueueDroppedFiles(HDROP drop)
{
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    int queued = 0;
    std::vector<std::wstring> unusable, folders;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(static_cast<size_t>(length) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
        if (name.empty())
            continue;
        std::wstring path = DroppedFilePath(name);
        if (path.empty()) {
            unusable.push_back(name);
            continue;
        }
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            folders.push_back(path);
            continue;
        }
        QueueOpen({path, 0, 0, 0});
        ++queued;
    }
    ReportUnusableNames(*this, unusable);
    if (!folders.empty()) {
        std::wstring list;
        for (const std::wstring& folder : folders)
            list += L"\r\n" + folder;
        MessageBoxWithResourceCaption(m_hWnd, (L"フォルダは開けません。開くファイルをドロップしてください。\r\n" + list).c_str(),
                                      IDS_CONFIRM_CAPTION, MB_OK | MB_ICONINFORMATION);
    }
    return queued;
}

LRESULT CMainFrame::OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The view only resets its drag feedback; it never reads the drop.
    if (HWND child = GetActiveChild())
        ::PostMessageW(child, WM_DROPFILES, wParam, 0);
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    QueueDroppedFiles(drop);
    DragFinish(drop);
    PostOpenQueued();
    return 0;
}

// ---- Other roads --------------------------------------------------------------------------------------

bool CMainFrame::OpenFile(const std::wstring& path)
{
    if (OpenDocument(true, path, 0, 0, 0, 0, std::wstring()))
        return true;
    if (!IsDevicePath(path) && !PathFileExistsW(path.c_str()))
        ShowMessageBox(FormatResource(IDS_FILE_NOT_FOUND, path), MB_ICONERROR);
    return false;
}

bool CMainFrame::HasStartupGroup()
{
    const std::wstring iniPath = GetSettingsFolder() + L"FavoriteGroup.ini";
    std::wstring count;
    return CQVProfile::GetInstance()->GetString(L"スタートアップ", L"Count", iniPath.c_str(), count) &&
           _wtoi(count.c_str()) > 0;
}

void CMainFrame::OpenStartupGroup(const std::wstring& iniPath)
{
    static const wchar_t kSection[] = L"スタートアップ";
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring value;
    int count = 0;
    if (profile->GetString(kSection, L"Count", iniPath.c_str(), value))
        count = std::min(_wtoi(value.c_str()), kMaxGroupItems);
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        if (profile->GetString(kSection, FormatText(L"Item%02d", i).c_str(), iniPath.c_str(), value) && !value.empty())
            names.push_back(value);
    }
    // A relative name means the start folder, never whatever folder is current now.
    QV_OPEN_NAMES sorted = SortOpenNames(names, CMultiMdiThreadManager::GetStartFolder());
    for (const std::wstring& path : sorted.openable)
        OpenDocument(false, path, 0, 0, 0, 0, std::wstring());
    ReportUnusableNames(*this, sorted.unusable);
}

// ---- More windows on one document ------------------------------------------------------------------

bool CMainFrame::NewWindow(HWND source)
{
    CQVDocument* document = GetChildDocument(source);
    if (!document || !m_hWndMDIClient)
        return false;
    // While the loader owns the text a new view would be told the load is complete, and a
    // document in the middle of a save is not handed about either: the window comes once it ends.
    if (document->IsLoadRunning() || document->IsBusy())
        return false;
    QV_TEXT_POS caret;
    if (CChildFrame* sourceFrame = GetChildFrameOf(source))
        if (CQVEditorView* view = sourceFrame->GetActiveView())
            caret = view->GetCursor().GetCaret();

    CChildFrame* child = new CChildFrame;
    child->SetTabAddPosition(2);
    child->AttachDocument(document);
    const std::wstring title = document->GetPathName().empty() ? document->GetUntitledName() : document->GetPathName();
    if (!CreateChildWindow(child, title)) {
        delete child;
        return false;
    }
    document->AddFrame(child, true);
    if (CQVEditorView* view = child->GetActiveView())
        view->GetCursor().MoveCaret(caret, false, true, false);
    child->UpdateTitle();
    child->ShowContent();
    return true;
}

bool CMainFrame::AddDocumentWindow(CQVDocument* document)
{
    if (!document || !m_hWndMDIClient)
        return false;
    std::wstring title = document->GetPathName();
    if (title.empty()) {
        const std::wstring name = document->GetUntitledName();
        title = name;
        for (int n = 2; FindChildByCaption(title); ++n)
            title = FormatText(L"%ls (%d)", name.c_str(), n);
        document->SetUntitledName(title);
    }
    CChildFrame* child = new CChildFrame;
    child->AttachDocument(document);
    if (!CreateChildWindow(child, title)) {
        delete child;
        return false;
    }
    document->AddFrame(child, true);
    child->UpdateTitle();
    child->ShowContent();
    return true;
}

LRESULT CMainFrame::OnAdoptDocument(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Only a child window of this process is taken: any program can send this message.
    HWND child = reinterpret_cast<HWND>(wParam);
    DWORD process = 0;
    if (!child || !::GetWindowThreadProcessId(child, &process) || process != GetCurrentProcessId())
        return FALSE;
    // A closing frame waiting for the settings file still answers sent messages: the tab stays
    // with the frame that gives it.
    if (!TakesHandedWork())
        return FALSE;
    return NewWindow(child) ? TRUE : FALSE;
}

bool CMainFrame::TakesHandedWork() const
{
    return !(m_bClosing || m_bClosingChildren || m_bReallyClose || m_bExitingAll || m_bDestroying);
}

LRESULT CMainFrame::OnNewWindow(WORD, WORD, HWND, BOOL&)
{
    NewWindow(GetActiveChild());
    return 0;
}

LRESULT CMainFrame::OnFileStartupGroup(WORD, WORD, HWND, BOOL&)
{
    OpenStartupGroup(GetSettingsFolder() + L"FavoriteGroup.ini");
    return 0;
}

HWND CMainFrame::CDropHost::DocumentWindowAt(POINT screen)
{
    const HWND client = m_frame.GetMDIClient();
    for (HWND window = ::WindowFromPoint(screen); window && client; window = ::GetParent(window))
        if (::GetParent(window) == client)
            return window;
    return nullptr;
}

CQVSplitterWnd* CMainFrame::CDropHost::SplitterOf(HWND documentWindow)
{
    return m_frame.GetSplitterOf(documentWindow);
}

bool CMainFrame::CDropHost::OpenDroppedFiles(IDataObject* data)
{
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (!data || FAILED(data->GetData(&format, &medium)))
        return false;
    const bool read = medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
    const int queued = read ? m_frame.QueueDroppedFiles(static_cast<HDROP>(medium.hGlobal)) : 0;
    ReleaseStgMedium(&medium);
    if (queued > 0)
        m_frame.PostOpenQueued();
    // Nothing to open (a folder, names that cannot be used): the drop took nothing.
    return queued > 0;
}

void CMainFrame::RegisterFrameDropTarget()
{
    // Without a drop target the frame still opens files through WM_DROPFILES.
    auto* target = new (std::nothrow) ComObject<CQVDropTarget>();
    if (!target)
        return;
    target->AddRef();
    m_pDropRouter = std::make_unique<CQVFrameDropRouter>(m_hWnd, m_dropHost);
    target->Attach(m_hWnd, m_pDropRouter.get());
    if (FAILED(::RegisterDragDrop(m_hWnd, target))) {
        target->Attach(nullptr, nullptr);
        target->Release();
        return;
    }
    m_pDropTarget = target;
}

void CMainFrame::RevokeFrameDropTarget()
{
    if (!m_pDropTarget)
        return;
    ::RevokeDragDrop(m_hWnd);
    // A call the system still makes after this reaches no router.
    m_pDropTarget->Attach(nullptr, nullptr);
    m_pDropTarget->Release();
    m_pDropTarget = nullptr;
}

IDropTarget* CMainFrame::GetDropTarget() const
{
    return m_pDropTarget;
}
