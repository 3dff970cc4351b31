// CMainFrameGrep: the folder searches of a main frame, their result views and the commands on
// results.
#include "frame/CMainFrameGrep.h"
#include <algorithm>
#include <cwctype>
#include <cwchar>
#include <shlwapi.h>
#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "chrome/CQVGrepCloseCurFolderDlg.h"
#include "document/CQVDocument.h"
#include "document/CQVUndoList.h"
#include "frame/CGrepResultView.h"
#include "frame/CMainFrameFind.h"
#include "frame/CMainFramePanes.h"
#include "platform/CommandProbe.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchIds.h"
#include "search/CQVFindInFolderDlg.h"
#include "search/CQVFindProgressDlg.h"
#include "frame/CReplaceDocuments.h"
#include "platform/PostedCall.h"
#include "search/CQVReplaceInFolderDlg.h"
#include "search/CQVGrepFeed.h"
#include "search/FolderWalk.h"
#include "search/IQVFolderFindHost.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVHistoryData.h"

namespace {

// Each id here needs a case both in GrepCommandState and in the switch of ProcessWindowMessage.
// Without the first its state is -1, and the command is turned away before the switch is reached.
enum : UINT {
    kCmdKeepCurrentResult = 33286,
    kCmdKeepAllResults = 33287,
    kCmdSaveCurrentResult = 33288,
    kCmdSaveAllResults = 33289,
    kCmdCloseResultsOfFolder = 33351,
};

// The dynamic_cast gives null for a null view as well as for a result view of another class, so
// callers may pass a missing current or context view straight in.
CQVEditorGrepView* EditorViewOf(CQVResultView* view)
{
    auto* result = dynamic_cast<CGrepResultView*>(view);
    return result ? &result->GetView() : nullptr;
}

// The folder with one trailing backslash dropped (a drive root keeps its backslash out too).
std::wstring WithoutTrailingBackslash(const std::wstring& folder)
{
    // Only one backslash goes: "C:\src\" gives "C:\src" and "C:\" gives "C:". IsResultOfFolder
    // relies on both of its folders passing through here, so that the two forms compare equal.
    if (!folder.empty() && folder.back() == L'\\')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// The sizes are compared first, which keeps the index valid for both strings. Only ASCII letters
// are folded: "C:\SRC" equals "c:\src", while names that differ in the case of an accented letter
// count as different folders.
bool SameFolderText(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x < 0x80)
            x = static_cast<wchar_t>(std::towlower(x));
        if (y < 0x80)
            y = static_cast<wchar_t>(std::towlower(y));
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

CGrepResultView::CGrepResultView(CMainFrameGrep* frame) : m_pFrame(frame)
{
    m_view.SetOwner(this);
}

CGrepResultView::~CGrepResultView()
{
    // This runs before the member m_view is destroyed, so messages sent while the window goes down
    // still reach a live view object.
    if (m_view.m_hWnd)
        ::DestroyWindow(m_view.m_hWnd);
}

HWND CGrepResultView::CreateResultWindow(HWND host, const std::wstring& title)
{
    RECT client{0, 0, 0, 0};
    ::GetClientRect(host, &client);
    if (!m_view.Create(host, &client, title.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL,
                       0, 1000))
        return nullptr;
    return m_view.m_hWnd;
}

// The box appears only when the frame answered E_FAIL, the path is not a device path and nothing
// exists at it. Any other failure passes without a message from here.
void CGrepResultView::OpenGrepResult(QV_OPEN_FILE_REQUEST& request)
{
    HWND frame = m_pFrame->GetFrameWindow();
    if (!frame)
        return;
    // A result outlives its file: one deleted or moved since the search is named, not passed over.
    if (SendQuery(frame, request) == E_FAIL && !IsDevicePath(request.path) && !PathFileExistsW(request.path.c_str()))
        m_pFrame->ShowGrepMessageBox(FormatResource(IDS_FILE_NOT_FOUND, request.path), MB_OK | MB_ICONERROR);
}

void CGrepResultView::ActivateNextGrepView(bool forward)
{
    m_pFrame->ActivateNextResult(forward);
}

void CGrepResultView::RunGrepViewCommand(CQVEditorGrepView*, UINT command)
{
    m_pFrame->RunResultCommand(this, command);
}

UINT CGrepResultView::TrackGrepMenu(HMENU menu, UINT flags, int x, int y)
{
    return m_pFrame->TrackResultMenu(menu, flags, x, y);
}

CMainFrameGrep::CMainFrameGrep() = default;

CMainFrameGrep::~CMainFrameGrep()
{
    // The worker must end before the windows below go, because a running job's feed was given the
    // progress object of the progress window.
    StopGrep();
    // The derived frame is already destroyed at this point, so its virtual accessors cannot be
    // used and the handles come from the dialogs themselves. IsWindow skips a window that went
    // earlier, for example together with the frame that owned it.
    for (HWND window : {m_pFindInFolderDlg ? m_pFindInFolderDlg->m_hWnd : nullptr,
                        m_pReplaceInFolderDlg ? m_pReplaceInFolderDlg->m_hWnd : nullptr,
                        m_pProgressDlg ? m_pProgressDlg->m_hWnd : nullptr})
        if (window && ::IsWindow(window))
            ::DestroyWindow(window);
}

void CMainFrameGrep::StopGrep()
{
    // The worker writes into feeds only; once it ended nothing is posted any more.
    m_pFindThread.reset();
}

HWND CMainFrameGrep::GetFrameWindow() const
{
    return GetFrameHandle();
}

void CMainFrameGrep::ActivateNextResult(bool forward)
{
    GetGrepPanes().ActivateNextGrepView(forward);
}

// The view is remembered first and the command posted after it, so that the handler finds the view
// through CurrentOrContextView(true). Posting also lets the calling view return from its own menu
// code before a command runs that may close it.
void CMainFrameGrep::RunResultCommand(CQVResultView* view, UINT command)
{
    GetGrepPanes().SetContextGrepView(view);
    ::PostMessageW(GetFrameHandle(), WM_COMMAND, command, 0);
}

UINT CMainFrameGrep::TrackResultMenu(HMENU menu, UINT flags, int x, int y)
{
    return TrackGrepPopupMenu(menu, flags, x, y);
}

void CMainFrameGrep::CreateFindProgressDlg()
{
    // An existing window is reused for the next job. An object whose window is gone is replaced by
    // a new one.
    if (m_pProgressDlg && m_pProgressDlg->m_hWnd)
        return;
    // The cancel callback looks at m_pFindThread when it is called, not when it is made, so the
    // window may exist before the worker does or after it was stopped.
    m_pProgressDlg = std::make_unique<CQVFindProgressDlg>(&GetGrepFind(), [this] {
        if (m_pFindThread)
            m_pFindThread->Cancel();
    });
    m_pProgressDlg->Create(GetFrameHandle());
}

// This and ShowReplaceInFolderDlg hide each other's dialog, so the two are not shown side by side.
// A dialog object whose window is gone is made anew; if the window cannot be created, the call
// ends without storing the folder.
void CMainFrameGrep::ShowFindInFolderDlg(const std::wstring& folder)
{
    if (m_pReplaceInFolderDlg && m_pReplaceInFolderDlg->m_hWnd && m_pReplaceInFolderDlg->IsWindowVisible())
        m_pReplaceInFolderDlg->ShowWindow(SW_HIDE);
    if (!m_pFindInFolderDlg || !m_pFindInFolderDlg->m_hWnd) {
        m_pFindInFolderDlg = std::make_unique<CQVFindInFolderDlg>(&GetGrepFind());
        if (!m_pFindInFolderDlg->Create(GetFrameHandle()))
            return;
    }
    if (!folder.empty()) {
        CQVHistoryData& histories = GetGrepFind().GetHistories();
        histories.Load(QV_HISTORY_FOLDER);
        histories.SetCurrent(QV_HISTORY_FOLDER, folder);
        // A refining search reads Folder as the caption of an earlier result (see CopySources), so
        // a real folder handed in has to switch refining off.
        m_pFindInFolderDlg->m_refine = 0;
    }
    if (m_pFindInFolderDlg->IsWindowVisible())
        m_pFindInFolderDlg->InitFromCondition();
    else
        m_pFindInFolderDlg->ShowWindow(SW_SHOW);
    ::SetActiveWindow(m_pFindInFolderDlg->m_hWnd);
}

// The order of the tests decides. The two document targets win over every option, and refining
// wins over file names. Both options count only with AdvanceFind: a condition with Refine set but
// AdvanceFind clear is a plain folder search.
CMainFrameGrep::QV_GREP_KIND CMainFrameGrep::ChooseGrepKind(const CQVFindCondition& condition)
{
    if (condition.Folder == kQVTargetActiveDocument)
        return kGrepActiveDocument;
    if (condition.Folder == kQVTargetAllDocuments)
        return kGrepAllDocuments;
    if (condition.AdvanceFind && condition.Refine)
        return kGrepRefine;
    if (condition.AdvanceFind && condition.FindtFileName)
        return kGrepFileNames;
    return kGrepFolder;
}

// The condition is handed on through the find object: it is stored here, and StartFindInFolder
// reads it back. Storing must therefore come before the start.
CQVEditorGrepView* CMainFrameGrep::StartGrep(const CQVFindCondition& condition)
{
    CMainFrameFind& find = GetGrepFind();
    find.SetFindCondition(condition);
    CQVHistoryData& histories = find.GetHistories();
    histories.AddItem(QV_HISTORY_FIND, condition.Text);
    const QV_GREP_KIND kind = ChooseGrepKind(condition);
    // For the document kinds Folder holds a target marker, and for a refinement a result caption.
    // Neither belongs in the folder history, so only a plain folder search feeds it.
    if (kind == kGrepFolder) {
        histories.AddItem(QV_HISTORY_FILEEXT, condition.FileTypes);
        histories.AddItem(QV_HISTORY_FOLDER, condition.Folder);
    }
    return StartFindInFolder(kind);
}

// The number comes from the caption of the last view, not from a count: it is the number after the
// first blank, plus one. With results 1, 2 and 3 open the next is 4; after closing 3 it is 3
// again, while closing 1 still gives 4. With no views, or no number in the caption, it is 1.
std::wstring CMainFrameGrep::NextGrepTitle()
{
    int number = 1;
    const std::vector<CQVResultView*> views = GetGrepPanes().GetGrepViews();
    if (!views.empty()) {
        if (HWND host = GetGrepPanes().GetGrepHostWindow(views.back())) {
            const int length = ::GetWindowTextLengthW(host);
            // The extra character is room for the terminating null that GetWindowTextW writes. The
            // string is then cut to the count really copied.
            std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
            caption.resize(static_cast<size_t>(::GetWindowTextW(host, caption.data(), length + 1)));
            // _wtoi stops at the first character that is no digit, so the " - " and the
            // description that CreateGrepView appends after the title do no harm.
            const size_t blank = caption.find(L' ');
            number = (blank == std::wstring::npos ? 0 : _wtoi(caption.c_str() + blank + 1)) + 1;
        }
    }
    return FillNumbers(LoadResourceString(IDS_QV_GREP_TITLE), {number});
}

std::wstring CMainFrameGrep::GetGrepDescription(const CQVFindCondition& c, QV_GREP_KIND kind) const
{
    switch (kind) {
    case kGrepActiveDocument:
    case kGrepAllDocuments:
        return L"\"" + c.Text + L"\", \"" + c.Folder + L"\"";
    // Folder is the refined result's caption here, and what follows its dash and blank is kept.
    // With Text x and the caption R 2 - "a", "C:\b" the dash is at 4, so the copy starts at 6 and
    // the result is "x", "a", "C:\b". Repeated refinements thus list their texts newest first. The
    // size test keeps substr from throwing on a short caption.
    case kGrepRefine: {
        const size_t dash = c.Folder.find(L'-');
        const size_t from = dash == std::wstring::npos ? 1 : dash + 2;
        return L"\"" + c.Text + L"\", " + (from < c.Folder.size() ? c.Folder.substr(from) : std::wstring());
    }
    default:
        return L"\"" + c.Text + L"\", \"" + c.Folder + L"\", \"" + c.FileTypes + L"\"";
    }
}

CQVEditorGrepView* CMainFrameGrep::CreateGrepView(QV_GREP_KIND kind, const CQVFindCondition& condition)
{
    CMainFramePanes& panes = GetGrepPanes();
    RECT client{0, 0, 0, 0};
    ::GetClientRect(GetFrameHandle(), &client);
    const RECT rcFloat{0, 0, 400, 200};
    const RECT rcDock{0, 0, 150, std::max<LONG>(client.right - 200, 100)};
    // The title is taken before the new host exists, because NextGrepTitle reads the number of the
    // last existing view.
    const std::wstring title = NextGrepTitle();
    const std::wstring caption = title + L" - " + GetGrepDescription(condition, kind);
    auto result = std::make_unique<CGrepResultView>(this);
    // The pointer is taken before the move below, which leaves result empty. Ownership goes to the
    // panes with that call, and a host that could not be made yields null instead of this pointer.
    CQVEditorGrepView* view = &result->GetView();
    HICON icon = panes.m_paneIcons.GetIcon(0);  // search results
    if (!panes.CreateGrepHost(std::move(result), title, caption, icon, rcFloat, rcDock, panes.GetLastGrepHost()))
        return nullptr;
    return view;
}

// A search job works on these copies, so the worker need not touch documents that the user can go
// on editing. Folder and file-name searches leave the list empty. A refinement whose caption no
// longer matches a result also gets no source, since a null document is skipped.
std::vector<QV_GREP_SOURCE> CMainFrameGrep::CopySources(QV_GREP_KIND kind, const CQVFindCondition& condition)
{
    std::vector<QV_GREP_SOURCE> sources;
    auto copy = [&sources](const std::wstring& name, CQVDocument* document) {
        if (!document)
            return;
        QV_GREP_SOURCE source;
        source.name = name;
        // The copy is taken under the document's lock: a loader may still be adding lines.
        EnterCriticalSection(document->GetLock());
        const int32_t count = document->GetLineCount();
        source.lines.reserve(static_cast<size_t>(count));
        source.lineEnds.reserve(static_cast<size_t>(count));
        // Both vectors grow by one entry in every round, even for a line without text or without a
        // line object, so index i names the same line in each.
        for (int32_t i = 0; i < count; ++i) {
            const wchar_t* text = document->GetLineText(i);
            source.lines.emplace_back(text ? text : L"", text ? static_cast<size_t>(document->GetLineLength(i)) : 0);
            const CQVLine* line = document->GetLine(i);
            source.lineEnds.push_back(line ? line->GetEol() : QV_EOL_NONE);
        }
        LeaveCriticalSection(document->GetLock());
        sources.push_back(std::move(source));
    };
    if (kind == kGrepRefine) {
        copy(condition.Folder, FindGrepDocument(condition.Folder));
    } else if (kind == kGrepActiveDocument) {
        if (HWND child = GetActiveChild())
            copy(GetChildDocumentName(child), GetGrepChildDocument(child));
    } else if (kind == kGrepAllDocuments) {
        for (HWND child : GetTabWindows())
            copy(GetChildDocumentName(child), GetGrepChildDocument(child));
    }
    return sources;
}

// The condition comes from the find object, where StartGrep left it. The view is made first, then
// the worker and the progress window, and the job last, since StartJob needs all three. Null means
// that no view could be made.
CQVEditorGrepView* CMainFrameGrep::StartFindInFolder(QV_GREP_KIND kind)
{
    CQVFindCondition condition;
    GetGrepFind().GetFindCondition(condition);
    if (kind == kGrepFolder || kind == kGrepFileNames) {
        // The trimmed folder is stored back as well, so the caption, the job, the folder kept with
        // the view and the find object all hold the same text.
        condition.Folder = WithoutTrailingBackslash(condition.Folder);
        GetGrepFind().SetFindCondition(condition);
    }
    CQVEditorGrepView* view = CreateGrepView(kind, condition);
    if (!view)
        return nullptr;
    // Without a worker the view still comes back, with no feed and no job, so a non-null result
    // does not prove that a search is running.
    if (!GetOrMakeFindThread())
        return view;
    PrepareProgress(view, false);

    QV_FIND_IN_FOLDER_REQUEST request;
    // The table is indexed by the kind's value, 1 to 5; slot 0 only fills the gap. A new kind
    // needs its job at the matching position.
    static const QV_GREP_JOB jobs[] = {QV_GREP_FOLDER, QV_GREP_ACTIVE_DOCUMENT, QV_GREP_ALL_DOCUMENTS, QV_GREP_FOLDER,
                                       QV_GREP_REFINE, QV_GREP_FILE_NAMES};
    request.job = jobs[kind];
    request.condition = condition;
    request.sources = CopySources(kind, condition);
    // The formats are read here, on the window's thread: the job gets a copy of what it needs.
    if (request.job == QV_GREP_FOLDER)
        request.fallbackCodes = CQVFallbackCodes::Publish(*CQVFormatManager::GetInstance());
    // Only searches of a real folder keep one with the view. The empty string given otherwise
    // makes IsResultOfFolder answer false, so such results stay open when those of a folder are
    // closed.
    StartJob(view, std::move(request),
             kind == kGrepFolder || kind == kGrepFileNames ? condition.Folder : std::wstring());
    return view;
}

CQVFindInFolderThread* CMainFrameGrep::GetOrMakeFindThread()
{
    // The member is set only after Initialize succeeded, so a non-null m_pFindThread can take
    // jobs. After a failure the next job tries again.
    if (!m_pFindThread) {
        auto thread = std::make_unique<CQVFindInFolderThread>();
        if (!thread->Initialize())
            return nullptr;
        m_pFindThread = std::move(thread);
    }
    return m_pFindThread.get();
}

// This has to run before StartJob, which takes the feed's progress object from the window made
// here.
void CMainFrameGrep::PrepareProgress(CQVEditorGrepView* view, bool replacing)
{
    CreateFindProgressDlg();
    // One window serves both jobs: a replace counts what it replaced, not what it found.
    if (m_pProgressDlg && m_pProgressDlg->m_hWnd) {
        if (replacing)
            m_pProgressDlg->SetLabels(LoadResourceString(IDS_QV_REPLACE_PROGRESS_CAPTION),
                                      LoadResourceString(IDS_QV_REPLACE_PROGRESS_COUNT));
        else
            m_pProgressDlg->SetSearchLabels();
    }
    ::SetFocus(view->m_hWnd);
    // A pinned host has its view passed to the progress window as focus window. In the other case
    // null is set explicitly, so that the view of an earlier job does not stay behind in the
    // shared window.
    CMainFramePanes& panes = GetGrepPanes();
    HWND host = panes.GetGrepHostWindow(panes.GetCurrentGrepView());
    const bool pinned = host && panes.GetDockingFrame().FindPinnedSide(host) >= 0;
    if (m_pProgressDlg)
        m_pProgressDlg->SetFocusWindow(pinned ? view->m_hWnd : nullptr);
}

void CMainFrameGrep::OpenReplaceInFolder(const std::wstring& folder)
{
    GetGrepFind().PickUpFindText();
    GetGrepFind().ShowFindDlg(SW_HIDE);
    GetGrepFind().ShowReplaceDlg(SW_HIDE);
    ShowReplaceInFolderDlg(folder);
}

void CMainFrameGrep::ShowReplaceInFolderDlg(const std::wstring& folder)
{
    if (m_pFindInFolderDlg && m_pFindInFolderDlg->m_hWnd && m_pFindInFolderDlg->IsWindowVisible())
        m_pFindInFolderDlg->ShowWindow(SW_HIDE);
    if (!m_pReplaceInFolderDlg || !m_pReplaceInFolderDlg->m_hWnd) {
        m_pReplaceInFolderDlg = std::make_unique<CQVReplaceInFolderDlg>(&GetGrepFind());
        if (!m_pReplaceInFolderDlg->Create(GetFrameHandle()))
            return;
    }
    if (!folder.empty()) {
        CQVHistoryData& histories = GetGrepFind().GetHistories();
        histories.Load(QV_HISTORY_FOLDER);
        histories.SetCurrent(QV_HISTORY_FOLDER, folder);
    }
    if (m_pReplaceInFolderDlg->IsWindowVisible())
        m_pReplaceInFolderDlg->InitFromCondition();
    else
        m_pReplaceInFolderDlg->ShowWindow(SW_SHOW);
    ::SetActiveWindow(m_pReplaceInFolderDlg->m_hWnd);
}

CQVEditorGrepView* CMainFrameGrep::StartReplace(const CQVFindCondition& given, const std::wstring& replacement)
{
    CMainFrameFind& find = GetGrepFind();
    QV_GREP_KIND kind = ChooseGrepKind(given);
    // Refining and file-name searches have no replace job, so they run as a folder replace. The
    // code below can then deal with just three kinds.
    if (kind != kGrepActiveDocument && kind != kGrepAllDocuments)
        kind = kGrepFolder;
    // The active-document job has nothing to do without a document: no result, no report.
    if (kind == kGrepActiveDocument && !GetActiveChild())
        return nullptr;
    CQVFindCondition condition = given;
    // Full, so that a file is known as the one a window has open whatever way the folder was
    // typed (relative, with "..", in short names).
    if (kind == kGrepFolder)
        condition.Folder = MakeFullFolderPath(condition.Folder);
    find.SetFindCondition(condition);
    CQVHistoryData& histories = find.GetHistories();
    histories.AddItem(QV_HISTORY_FIND, condition.Text);
    histories.AddItem(QV_HISTORY_REPLACE, replacement);
    if (kind == kGrepFolder) {
        histories.AddItem(QV_HISTORY_FILEEXT, condition.FileTypes);
        histories.AddItem(QV_HISTORY_FOLDER, condition.Folder);
    }
    // The condition is read back so that the caption and the job use it as the find object holds
    // it.
    find.GetFindCondition(condition);
    CQVEditorGrepView* view = CreateGrepView(kind, condition);
    if (!view)
        return nullptr;
    if (!GetOrMakeFindThread())
        return view;
    PrepareProgress(view, true);

    QV_FIND_IN_FOLDER_REQUEST request;
    request.job = kind == kGrepActiveDocument ? QV_GREP_REPLACE_ACTIVE_DOCUMENT
                  : kind == kGrepAllDocuments ? QV_GREP_REPLACE_ALL_DOCUMENTS
                                              : QV_GREP_REPLACE_FOLDER;
    request.condition = condition;
    request.replacement = replacement;
    // At most one window goes in. The list stays empty when no child is active, which is possible
    // here for a folder or all-documents replace.
    std::vector<HWND> active;
    if (HWND child = GetActiveChild())
        active.push_back(child);
    // A search gets copies from CopySources, but a replace has to change the documents, so it gets
    // their windows. Changes the frame's thread must make arrive as WM_QV_POSTED_CALL in
    // ProcessWindowMessage.
    request.documents = std::make_shared<CReplaceDocuments>(GetFrameHandle(), std::move(active), GetTabWindows());
    // The formats are read here, on the window's thread, as for a folder search.
    if (request.job == QV_GREP_REPLACE_FOLDER)
        request.fallbackCodes = CQVFallbackCodes::Publish(*CQVFormatManager::GetInstance());
    StartJob(view, std::move(request), kind == kGrepFolder ? condition.Folder : std::wstring());
    return view;
}

// The view's window and m_pFindThread must exist. The feed is shared: the worker writes to it
// through the request, and the view asks it whether the search has finished. SetSearch comes
// before Start so that the view knows its feed before output can arrive, and because the move
// empties the request whose condition it reads.
void CMainFrameGrep::StartJob(CQVEditorGrepView* view, QV_FIND_IN_FOLDER_REQUEST request, const std::wstring& folder)
{
    auto feed = std::make_shared<CQVGrepFeed>(view->m_hWnd, GetFrameHandle(),
                                              m_pProgressDlg ? m_pProgressDlg->GetProgress() : nullptr);
    request.output = feed;
    view->SetSearch(feed, request.condition, folder);
    m_pFindThread->Start(std::move(request));
}

std::vector<CQVEditorGrepView*> CMainFrameGrep::GetGrepEditorViews() const
{
    std::vector<CQVEditorGrepView*> views;
    for (CQVResultView* view : const_cast<CMainFrameGrep*>(this)->GetGrepPanes().GetGrepViews())
        if (CQVEditorGrepView* editor = EditorViewOf(view))
            views.push_back(editor);
    return views;
}

// The caption belongs to the host window, so the view is first matched to its result. An empty
// string means that the view is not among the results or that its host is missing.
std::wstring CMainFrameGrep::GetGrepCaption(CQVEditorGrepView* view) const
{
    for (CQVResultView* result : const_cast<CMainFrameGrep*>(this)->GetGrepPanes().GetGrepViews()) {
        if (EditorViewOf(result) != view)
            continue;
        HWND host = const_cast<CMainFrameGrep*>(this)->GetGrepPanes().GetGrepHostWindow(result);
        if (!host)
            return std::wstring();
        const int length = ::GetWindowTextLengthW(host);
        std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
        caption.resize(static_cast<size_t>(::GetWindowTextW(host, caption.data(), length + 1)));
        return caption;
    }
    return std::wstring();
}

std::vector<std::wstring> CMainFrameGrep::GetGrepCaptions() const
{
    std::vector<std::wstring> captions;
    // A view without a caption adds an empty string, so the positions match those of
    // GetGrepEditorViews.
    for (CQVEditorGrepView* view : GetGrepEditorViews())
        captions.push_back(GetGrepCaption(view));
    return captions;
}

std::wstring CMainFrameGrep::GetActiveGrepCaption() const
{
    CQVEditorGrepView* view = EditorViewOf(const_cast<CMainFrameGrep*>(this)->GetGrepPanes().GetCurrentGrepView());
    return view ? GetGrepCaption(view) : std::wstring();
}

// The title must equal the whole caption, letter case included; the first match wins. The document
// still belongs to its view, and null is returned when no result matches.
CQVDocument* CMainFrameGrep::FindGrepDocument(const std::wstring& title) const
{
    for (CQVEditorGrepView* view : GetGrepEditorViews())
        if (GetGrepCaption(view) == title)
            return view->GetDocument();
    return nullptr;
}

// With subFolders, the folder C:\src takes in C:\src\lib, because a backslash follows the common
// part, but not C:\srcold, where an "o" follows. An empty folder on either side matches nothing.
// The size comparison must stay ahead of searched[wanted.size()], which needs a character after
// the common part.
bool CMainFrameGrep::IsResultOfFolder(const std::wstring& searchedFolder, const std::wstring& folder, bool subFolders)
{
    const std::wstring searched = WithoutTrailingBackslash(searchedFolder);
    const std::wstring wanted = WithoutTrailingBackslash(folder);
    if (searched.empty() || wanted.empty())
        return false;
    if (SameFolderText(searched, wanted))
        return true;
    // Below the folder: the folder's name ends at a backslash of the searched one.
    return subFolders && searched.size() > wanted.size() && SameFolderText(searched.substr(0, wanted.size()), wanted) &&
           (searched[wanted.size()] == L'\\' || wanted.back() == L':');
}

void CMainFrameGrep::CloseGrepViewsOfFolder(const std::wstring& folder, bool subFolders)
{
    std::vector<HWND> hosts;
    for (CQVResultView* result : GetGrepPanes().GetGrepViews()) {
        // Searches of open documents and of results keep no folder.
        CQVEditorGrepView* view = EditorViewOf(result);
        if (view && IsResultOfFolder(view->GetSearchedFolder(), folder, subFolders))
            if (HWND host = GetGrepPanes().GetGrepHostWindow(result))
                hosts.push_back(host);
    }
    // The closes are posted, so the panes go when the messages are handled and not during this
    // call.
    for (HWND host : hosts)
        ::PostMessageW(host, WM_CLOSE, 0, 0);
}

void CMainFrameGrep::KeepGrepAsDocument(CQVEditorGrepView* view)
{
    if (!view)
        return;
    HWND host = GetGrepPanes().GetGrepHostWindow(GetGrepPanes().GetCurrentGrepView());
    for (CQVResultView* result : GetGrepPanes().GetGrepViews())
        if (EditorViewOf(result) == view)
            host = GetGrepPanes().GetGrepHostWindow(result);
    // A search still writing keeps its view; the document leaves only a finished one.
    if (view->GetFeed() && !view->GetFeed()->IsFinished())
        return;
    // Detaching hands the document to this method. It passes on to the new tab when
    // AddDocumentWindow succeeds, and is deleted here when that fails.
    CQVDocument* document = view->DetachDocument();
    if (!document)
        return;
    document->SetReadOnly(false);
    if (!AddDocumentWindow(document)) {
        delete document;
        return;
    }
    if (host)
        ::PostMessageW(host, WM_CLOSE, 0, 0);
    // The undo steps recorded so far are dropped, so that undo in the new tab cannot reach back
    // into them.
    document->GetUndoList().Clear();
    document->SetModified(true);
}

// The caption R 2 - "a/b.", "C:\src" is cut at the comma, loses its quotes, has the slash replaced
// and then the final dot dropped, which gives R 2 - a_b. The quotes must go before the end is
// trimmed, or the closing one would hide that dot. A caption without a comma is used whole, and a
// comma in the search text cuts the name there.
std::wstring CMainFrameGrep::ProposeGrepFileName(const std::wstring& caption)
{
    std::wstring name = caption.substr(0, caption.find(L','));
    name.erase(std::remove(name.begin(), name.end(), L'"'), name.end());
    // The search text may hold characters no file name may: each becomes '_', so the proposal is
    // one bare name (not a path into another folder, not a filter of the save dialog).
    for (wchar_t& c : name)
        if (c < 0x20 || std::wcschr(L"\\/:*?<>|", c))
            c = L'_';
    // A name cannot end in a dot or a blank: the system would drop them.
    while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        name.pop_back();
    return name;
}

HRESULT CMainFrameGrep::SaveGrepResult(CQVEditorGrepView* view)
{
    if (!view)
        return E_FAIL;
    const std::wstring name = ProposeGrepFileName(GetGrepCaption(view));
    return view->SaveAs(name.c_str());
}

void CMainFrameGrep::OnCloseGrepOfFolder()
{
    std::wstring folder;
    // The active document's folder is only the dialog's starting value, and it is empty when there
    // is no active document. What gets closed depends on the folder the dialog returns.
    if (HWND child = GetActiveChild())
        if (CQVDocument* document = GetGrepChildDocument(child))
            folder = document->GetFolder();
    CQVGrepCloseCurFolderDlg dialog(folder, &GetGrepFind().GetHistories());
    HWND owner = ::GetActiveWindow();
    if (dialog.DoModal(owner ? owner : GetFrameHandle()) != IDOK || dialog.GetFolder().empty())
        return;
    CloseGrepViewsOfFolder(dialog.GetFolder(), dialog.GetSubFolder() == 1);
}

// A context view serves one command: it is cleared as it is read, so a later command from
// elsewhere acts on the current view again. With context false it is neither used nor cleared.
CQVEditorGrepView* CMainFrameGrep::CurrentOrContextView(bool context)
{
    CMainFramePanes& panes = GetGrepPanes();
    CQVResultView* view = context && panes.GetContextGrepView() ? panes.GetContextGrepView() : panes.GetCurrentGrepView();
    if (context)
        panes.SetContextGrepView(nullptr);
    return EditorViewOf(view);
}

// The view must not be null. One without a feed, whose job never started, counts as not writing.
bool CMainFrameGrep::StillWriting(CQVEditorGrepView* view)
{
    return view->GetFeed() && !view->GetFeed()->IsFinished();
}

// 1 for a command of the folder searches that can run now, 0 for one that cannot, -1 for another.
int CMainFrameGrep::GrepCommandState(UINT id) const
{
    switch (id) {
    case ID_SEARCH_FIND_IN_FOLDER:
    case ID_SEARCH_REPLACE_IN_FOLDER:
        return 1;
    case kCmdKeepCurrentResult: {
        // A result still being written cannot leave its view yet: the command waits greyed.
        CMainFramePanes& panes = const_cast<CMainFrameGrep*>(this)->GetGrepPanes();
        // The context view is read but not cleared here, because the command that follows this
        // check still needs it.
        CQVResultView* result = panes.GetContextGrepView() ? panes.GetContextGrepView() : panes.GetCurrentGrepView();
        CQVEditorGrepView* view = EditorViewOf(result);
        return view && !StillWriting(view) ? 1 : 0;
    }
    case kCmdKeepAllResults: {
        const std::vector<CQVEditorGrepView*> views = GetGrepEditorViews();
        // none_of is true for an empty list, so the test for no results has to stand beside it.
        return !views.empty() && std::none_of(views.begin(), views.end(), StillWriting) ? 1 : 0;
    }
    case ID_SEARCH_NEXT_PLACE:
    case ID_SEARCH_PREV_PLACE:
    case kCmdSaveCurrentResult:
    case kCmdSaveAllResults:
    case kCmdCloseResultsOfFolder:
        return GetGrepEditorViews().empty() ? 0 : 1;
    default:
        return -1;
    }
}

BOOL CMainFrameGrep::UpdateGrepCommand(UINT id, CCmdUI* ui)
{
    const int state = GrepCommandState(id);
    if (state < 0)
        return FALSE;
    ui->Enable(state > 0);
    return TRUE;
}

BOOL CMainFrameGrep::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lResult, DWORD mapId)
{
    // A replace job's change of a document this frame's thread owns.
    if (mapId == 0 && uMsg == WM_QV_POSTED_CALL) {
        platform::RunPostedCall(wParam);
        lResult = 0;
        return TRUE;
    }
    // A probe only asks whether the command could run. It gets 1 as its result without the command
    // being executed.
    const bool probe = platform::IsCommandProbe(uMsg);
    if (mapId != 0 || (uMsg != WM_COMMAND && !probe))
        return FALSE;
    const UINT id = LOWORD(wParam);
    // The state is checked again for the command itself, so one that arrives by a way other than
    // an enabled menu item is refused too. FALSE leaves the message to other handlers.
    if (GrepCommandState(id) <= 0)
        return FALSE;
    lResult = probe ? 1 : 0;
    if (probe)
        return TRUE;
    switch (id) {
    case ID_SEARCH_FIND_IN_FOLDER:
        ShowFindInFolderDlg();
        break;
    case ID_SEARCH_REPLACE_IN_FOLDER:
        OpenReplaceInFolder();
        break;
    case ID_SEARCH_NEXT_PLACE:
    case ID_SEARCH_PREV_PLACE:
        if (CQVEditorGrepView* view = CurrentOrContextView(false))
            id == ID_SEARCH_NEXT_PLACE ? view->OpenNextResult() : view->OpenPrevResult();
        break;
    case kCmdKeepCurrentResult:
        KeepGrepAsDocument(CurrentOrContextView(true));
        break;
    case kCmdKeepAllResults:
        // The loop runs over a copied list, and KeepGrepAsDocument only posts the close of each
        // pane, so the remaining pointers are not invalidated by those closes during the loop.
        // Each view passed is not writing, as the state check found.
        for (CQVEditorGrepView* view : GetGrepEditorViews())
            KeepGrepAsDocument(view);
        break;
    case kCmdSaveCurrentResult:
        SaveGrepResult(CurrentOrContextView(true));
        break;
    case kCmdSaveAllResults: {
        // The current result is saved first and the others from newest to oldest: with views 1, 2,
        // 3, 4 and 3 current, the order is 3, 4, 2, 1. Erasing the current view before inserting
        // it in front keeps it from being saved twice. The first failed save ends the round.
        CQVEditorGrepView* current = CurrentOrContextView(false);
        std::vector<CQVEditorGrepView*> views = GetGrepEditorViews();
        std::reverse(views.begin(), views.end());
        views.erase(std::remove(views.begin(), views.end(), current), views.end());
        if (current)
            views.insert(views.begin(), current);
        for (CQVEditorGrepView* view : views)
            if (FAILED(SaveGrepResult(view)))
                break;
        break;
    }
    case kCmdCloseResultsOfFolder:
        OnCloseGrepOfFolder();
        break;
    default:
        break;
    }
    return TRUE;
}
