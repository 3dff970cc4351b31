// The completion popup: its window and list, the keys it takes from its view, and the gathering
// of candidate words on its worker.
#include "automation/CQVInputSupportWnd.h"

#include <imm.h>
#include <objbase.h>

#include <algorithm>

#include "automation/CQVInputSupportDic.h"
#include "automation/CQVInputSupportHistDic.h"
#include "base/CQVExceptionDlg.h"
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "layout/CQVGdiCache.h"
#include "platform/ThreadLocal.h"
#include "platform/WideFormat.h"
#include "resources/AutomationIds.h"
#include "search/CQVTags.h"
#include "settings/CQVFormat.h"
#include "settings/CQVKeywordLibrary.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorView.h"

namespace {

// Width and height in pixels of the whole window, border included, used until a size has been
// stored.
constexpr int kDefaultWidth = 250;
constexpr int kDefaultHeight = 150;
constexpr int kAutoSelect = 0x01;  // [InputSupport] Flag of Vemo.ini
constexpr wchar_t kSizeSection[] = L"InputSupport";
constexpr wchar_t kSizeKey[] = L"Size";

// WM_QV_INPUT_SUPPORT's wParam.
constexpr WPARAM kAccept = 1;
// Posted with the generation of the request in lParam, so a result that arrives after a newer
// start or a hide can be told apart and dropped.
constexpr WPARAM kGathered = 2;
constexpr WPARAM kGatheringFailed = 3;  // a step failed: the popup goes, with its keys
constexpr WPARAM kMergeFailed = 4;      // a merge step of a key or the timer failed: report it
constexpr WPARAM kKeyFailed = 5;        // a key in the hook failed: report it
constexpr WPARAM kClickFailed = 6;      // a click seen by the hook failed: report it
// The rows merged at once when the list is built (several pages of any popup); the rest is
// merged by the timer in slices of at most kMergeSliceMs.
constexpr int32_t kFirstRows = 256;
constexpr UINT_PTR kMergeTimer = 1;
constexpr UINT kMergeTimerMs = 10;
constexpr ULONGLONG kMergeSliceMs = 8;

// Reading in LoadSize and writing in OnDestroy both go through this path, so the size is found
// again where it was left.
std::wstring DialogIniPath() { return GetSettingsFolder() + L"dlg.ini"; }

// Reports a kept fault as the place it was caught in.
void ReportFault(const std::exception_ptr& fault, const wchar_t* where) noexcept
{
    // The fault is thrown again so that ReportCaughtException runs inside a catch block, with the
    // exception current. A null fault reports nothing.
    try {
        if (fault)
            std::rethrow_exception(fault);
    } catch (...) {
        ReportCaughtException(where, ::GetActiveWindow());
    }
}

// The hooks of one UI thread: its own record, reached through a thread slot, so no thread ever
// looks at another's.
struct QV_INPUT_SUPPORT_HOOKS {
    HHOOK message = nullptr;
    HHOOK keyboard = nullptr;
    // Borrowed, not owned: the popup takes itself out through RemoveHooks, which its destructor
    // calls too.
    CQVInputSupportWnd* popup = nullptr;
};
// Set by InstallHooks and cleared by RemoveHooks. Both hook procedures read it first and pass
// everything on while it is null.
platform::ThreadValue<QV_INPUT_SUPPORT_HOOKS*> g_hooks;

// Offers each key of the thread to the popup before the focused window gets it. Returning 1
// swallows the key; otherwise it goes on down the hook chain.
LRESULT CALLBACK InputSupportKeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    QV_INPUT_SUPPORT_HOOKS* hooks = g_hooks.Get();
    if (code == HC_ACTION && hooks && hooks->popup) {
        // Bit 31 of a keyboard hook's lParam is the transition state: 0 while the key goes down, 1
        // when it is released.
        const bool up = (static_cast<DWORD>(lParam) & 0x80000000u) != 0;
        if (hooks->popup->TakeHookedKey(static_cast<UINT>(wParam), up))
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Watches the mouse presses that the thread takes from its queue, so that one outside the popup
// can close it. The message itself is left unchanged.
LRESULT CALLBACK InputSupportGetMessageProc(int code, WPARAM wParam, LPARAM lParam)
{
    QV_INPUT_SUPPORT_HOOKS* hooks = g_hooks.Get();
    // PM_REMOVE keeps a message that is first peeked at and then fetched from being handled twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam && hooks && hooks->popup) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_NCLBUTTONDOWN ||
            msg->message == WM_NCRBUTTONDOWN)
            hooks->popup->TakeHookedClick(msg->hwnd);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// Gives the stored size, held within the limits, or the defaults when nothing usable is stored.
// The minimum is applied last, so it wins over the largest size: with 5000 by 10 stored and a
// largest size of 1920 by 1080, the width becomes 1920 and the height kCompletionPopupMinHeight.
SIZE ReadCompletionPopupSize(const std::wstring& iniPath, SIZE largest)
{
    SIZE size{kDefaultWidth, kDefaultHeight};
    int32_t stored[2] = {0, 0};
    std::wstring text;
    // The value is first read as text, so a missing or very short entry leaves the defaults in
    // place before the binary read is tried.
    if (CQVProfile::GetInstance()->GetString(kSizeSection, kSizeKey, iniPath.c_str(), text) && text.size() >= 2 &&
        CQVProfile::GetInstance()->GetBinary(kSizeSection, kSizeKey, stored, sizeof stored, iniPath.c_str())) {
        size.cx = std::max<LONG>(std::min<LONG>(stored[0], largest.cx), kCompletionPopupMinWidth);
        size.cy = std::max<LONG>(std::min<LONG>(stored[1], largest.cy), kCompletionPopupMinHeight);
    }
    return size;
}

// Keeps the popup inside the right and bottom edges. Too far right, it slides left; too low, it
// flips above the text line instead of covering it. With a bottom of 1080, a point at 1000, a
// height of 150 and a line height of 20, the top becomes 1000 - 150 - 20 = 830.
POINT PlaceCompletionPopup(POINT point, SIZE size, const RECT& screen, int lineHeight)
{
    if (point.x + size.cx > screen.right)
        point.x = screen.right - size.cx;
    if (point.y + size.cy > screen.bottom)
        point.y = point.y - size.cy - lineHeight;
    return point;
}

// Guards s_keptWords, which all popups share and which their workers read and fill while documents
// are closed elsewhere.
std::mutex CQVInputSupportWnd::s_keptLock;
std::vector<CQVInputSupportWnd::KeptWords> CQVInputSupportWnd::s_keptWords;

void CQVInputSupportWnd::ForgetDocumentWords(uint64_t id)
{
    // Done before the list is swept. A worker that stores words of this document either does so
    // before the sweep, which removes them, or after it, when it asks DocumentWordsForgotten under
    // the same lock.
    ForgetCurrentDocumentWords(id);
    // Declared ahead of the lock, so it is destroyed after the lock is released: freeing large
    // word tables does not hold up a worker waiting for the list.
    std::vector<KeptWords> gone;
    std::lock_guard<std::mutex> kept(s_keptLock);
    for (auto it = s_keptWords.begin(); it != s_keptWords.end();) {
        if (it->document.id == id) {
            gone.push_back(std::move(*it));
            it = s_keptWords.erase(it);
        } else {
            ++it;
        }
    }
}

// Starts the worker and has it wait on the event. The event resets itself, so one SetEvent gives
// one call of Execute. If the event or the worker cannot be made, no handle is added and nothing
// is gathered.
CQVInputSupportWnd::CQVInputSupportWnd(IQVCompletionDocuments* documents) : m_documents(documents)
{
    m_builderEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_builderEvent && SUCCEEDED(m_worker.Initialize()))
        m_worker.AddHandle(m_builderEvent, this, 0);
}

CQVInputSupportWnd::~CQVInputSupportWnd()
{
    // A step waiting for a frame's thread gives up at once; the worker is then joined before
    // anything it reads goes.
    m_stopping = true;
    ++m_generation;
    // The hooks go first, so no key or click can reach a popup that is being taken down.
    RemoveHooks();
    m_worker.Shutdown();
    // Destroyed while the members still exist, because OnDestroy saves the size and gives the font
    // back.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_images)
        ::ImageList_Destroy(m_images);
    // Closed after the worker has ended, since the worker waits on this handle.
    if (m_builderEvent)
        ::CloseHandle(m_builderEvent);
}

// Reads the stored size and creates the window with it. The window stays hidden at 0, 0 until
// ShowGathered places it. Returns false when the window could not be created.
bool CQVInputSupportWnd::LoadSize(HWND owner)
{
    // The limit is the whole virtual screen, so a popup sized on a wide set of monitors keeps its
    // size.
    const SIZE screen{::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const SIZE size = ReadCompletionPopupSize(DialogIniPath(), screen);
    RECT rect{0, 0, size.cx, size.cy};
    return Create(owner, &rect, L"", WS_POPUP | WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_TOPMOST) != nullptr;
}

// ---- Window ---------------------------------------------------------------------------------

LRESULT CQVInputSupportWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The font must be ready before the list is created: an owner-drawn list asks for its row
    // height while it is being created, and OnMeasureItem measures with m_font.
    if (!m_font) {
        LOGFONTW font{};
        if (!::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0))
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
        m_font = CQVGdiCache::GetInstance()->GetFont(font);
    }
    // With LVS_OWNERDATA the list stores no rows. It knows a count and asks for the rows it needs
    // through OnGetDispInfo and OnDrawItem, so a large candidate list costs the control almost
    // nothing.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                        LVS_OWNERDRAWFIXED | LVS_ALIGNLEFT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS;
    m_list.m_hWnd = ::CreateWindowExW(0, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, m_hWnd, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
    // Returning -1 from WM_CREATE makes the creation of the popup fail, which LoadSize then
    // reports.
    if (!m_list.m_hWnd)
        return -1;
    m_list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    m_images = CreateImageListFromBitmap(IDB_QV_INPUT_SUPPORT);
    if (m_images)
        m_list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
    if (m_font)
        m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_list.InsertColumn(0, L"Dummy ", 100);
    FitColumn();
    return 0;
}

LRESULT CQVInputSupportWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    RECT rect{};
    // The outer window rectangle is saved because LoadSize creates the window from an outer size.
    // Saving the client size would make the popup shrink by its border each time.
    if (::GetWindowRect(m_hWnd, &rect)) {
        const int32_t size[2] = {rect.right - rect.left, rect.bottom - rect.top};
        CQVProfile::GetInstance()->WriteBinary(kSizeSection, kSizeKey, size, sizeof size, DialogIniPath().c_str());
    }
    if (m_font)
        CQVGdiCache::GetInstance()->ReleaseFont(m_font);
    // Cleared so the font is not given back a second time, and so a later OnCreate fetches a new
    // one.
    m_font = nullptr;
    // Leaves the message unhandled so that the default processing of WM_DESTROY still takes place.
    handled = FALSE;
    return 0;
}

LRESULT CQVInputSupportWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (m_list.m_hWnd)
        ::MoveWindow(m_list.m_hWnd, 0, 0, client.right, client.bottom, TRUE);
    FitColumn();
    return 0;
}

// Makes the single column as wide as the list's client area, which leaves out the vertical scroll
// bar. It has to run again when the rows change, as the scroll bar may have come or gone;
// ShowGathered does so.
void CQVInputSupportWnd::FitColumn()
{
    if (!m_list.m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_list.m_hWnd, &client);
    m_list.SetColumnWidth(0, client.right);
}

// The row height is the font's height, at least the 16 pixels of an icon, plus 2 for spacing. A
// font 15 pixels high gives 18, one of 20 gives 22.
LRESULT CQVInputSupportWnd::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    int height = 16;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, m_font ? static_cast<HGDIOBJ>(m_font) : ::GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc, &metrics))
            height = std::max<int>(height, metrics.tmHeight);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    measure->itemHeight = static_cast<UINT>(height + 2);
    return TRUE;
}

LRESULT CQVInputSupportWnd::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (draw->hwndItem != m_list.m_hWnd)
        return FALSE;
    // The item is looked up at each paint, not remembered, so the row shows whatever the current
    // order puts there. A row with no candidate is painted as plain background.
    const CQVCompletionList::CQVItem* item = GetCandidate(static_cast<int>(draw->itemID));
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    HDC dc = draw->hDC;
    RECT rect = draw->rcItem;
    ::FillRect(dc, &rect, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (!item)
        return TRUE;
    // Centres the 16 pixel icon in the row: in a row 18 pixels high it starts 1 pixel below the
    // top.
    const int top = rect.top + (rect.bottom - rect.top - 16) / 2;
    if (m_images)
        ::ImageList_Draw(m_images, item->GetValue(), dc, rect.left + 2, top, ILD_TRANSPARENT);
    // The text starts after the 2 pixel margin, the 16 pixel icon and a gap of 4.
    rect.left += 22;
    HGDIOBJ old = ::SelectObject(dc, m_font ? static_cast<HGDIOBJ>(m_font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ::DrawTextW(dc, item->GetText(), item->GetLength(), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, old);
    return TRUE;
}

LRESULT CQVInputSupportWnd::OnGetDispInfo(int, LPNMHDR header, BOOL&)
{
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
    const CQVCompletionList::CQVItem* item = GetCandidate(info->item.iItem);
    if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
        // cchTextMax counts the terminating zero, so one place is kept for it: a text of 300
        // characters in a buffer of 260 is cut to 259. A missing candidate gives an empty string.
        const int n = item ? std::min(item->GetLength(), info->item.cchTextMax - 1) : 0;
        if (n > 0)
            wmemcpy(info->item.pszText, item->GetText(), static_cast<size_t>(n));
        info->item.pszText[n] = 0;
    }
    if (info->item.mask & LVIF_IMAGE)
        info->item.iImage = item ? item->GetValue() : 0;
    return 0;
}

LRESULT CQVInputSupportWnd::OnListDoubleClick(int, LPNMHDR header, BOOL& handled)
{
    // Notifications from other windows, such as the list's own header, are passed on unhandled.
    if (header->hwndFrom != m_list.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    RequestAccept();
    return 0;
}

LRESULT CQVInputSupportWnd::OnListClick(int, LPNMHDR header, BOOL& handled)
{
    // Without a view there is nothing to give the focus back to. With one, the focus has to
    // return, because OnHookedKey leaves the keys alone unless the view has it.
    if (header->hwndFrom != m_list.m_hWnd || !m_view) {
        handled = FALSE;
        return 0;
    }
    // A click chooses, and the selection no longer follows the end of a list still growing;
    // typing goes on in the view.
    m_followEnd = false;
    ::SetFocus(m_view->m_hWnd);
    return 0;
}

// True for the popup and for windows inside it, such as the list. OnHookedClick uses it to let
// clicks there pass without closing the popup.
bool CQVInputSupportWnd::IsPopupWindow(HWND window)
{
    return window && m_hWnd && (window == m_hWnd || ::IsChild(m_hWnd, window));
}

// ---- Starting, following and ending ----------------------------------------------------------

CQVFormat* CQVInputSupportWnd::GetViewFormat() const
{
    // Gives null when there is no view, no document, or a format object of another type; callers
    // have to test for it.
    CQVDocument* document = m_view ? m_view->GetDocument() : nullptr;
    return document ? dynamic_cast<CQVFormat*>(document->GetFormat()) : nullptr;
}

// Begins a completion at start, on the thread of the view. What the worker needs is put into a
// Request here, the old words are dropped and the first step is signalled. If the popup is already
// shown, the running gathering goes on and only the view is replaced.
void CQVInputSupportWnd::Start(CQVEditorView* view, const QV_TEXT_POS& start, const std::wstring& prefix,
                               POINT screen, int kind, const std::wstring* context, int contextKind)
{
    m_view = view;
    if (!m_shown && m_hWnd && view && view->GetDocument()) {
        CQVDocument* document = view->GetDocument();
        CQVFormat* format = GetViewFormat();
        m_prefix = prefix;
        m_start = start;
        m_screen = screen;
        // Any kind but 0 lets ShowGathered insert a sole candidate without opening the popup.
        m_autoInsert = kind != 0;
        m_flag = document->GetFormat() ? document->GetFormat()->GetDocumentSettings()->InputSupportFlag : 0;
        m_classContext = context != nullptr;
        Request request;
        // Raising the number makes earlier steps and messages already posted stale: each of them
        // compares its own number with m_generation.
        request.generation = ++m_generation;
        request.flag = m_flag;
        request.classContext = m_classContext;
        request.className = context ? *context : std::wstring();
        request.tagMask = contextKind;
        request.startLine = start.line;
        request.current.frame = ::GetAncestor(view->m_hWnd, GA_ROOT);
        request.current.identity = document;
        request.current.id = document->GetDocumentId();
        request.current.path = document->GetPathName();
        request.current.textSerial = document->GetTextSerial();
        request.current.lineCount = document->GetLineCount();
        request.current.wordFlag = m_flag;
        request.current.settled = !document->IsLoadRunning();
        if (m_flag & QV_COMPLETION_THIS_DOCUMENT) {
            // This thread pays at most a copy of the lines changed since the last completion in
            // the document; the words are picked on the worker.
            request.currentKept = KeptCurrentDocumentWords(request.current, start.line);
            if (!request.currentKept) {
                request.currentLines = std::make_shared<QV_CURRENT_DOCUMENT_LINES>();
                CopyCurrentDocumentLines(*document, request.current, *request.currentLines);
            }
        }
        request.format = document->GetFormat();
        request.historyNumbering = CQVInputSupportHistDic::GetInstance()->GetNumbering();
        request.dictionaryGeneration = CQVInputSupportDic::GetInstance()->GetGeneration();
        request.storeName = CompletionStoreName(format);
        if (format) {
            const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> settings = format->GetDocumentSettings();
            request.historyCount = settings ? settings->HistoryCount : 0;
            request.dictionaryFiles = format->GetDictionaryFiles();
        }
        // Nothing of the last completion may be chosen while this one gathers.
        m_words = QV_COMPLETION_WORDS();
        m_candidates.RemoveAll();
        m_order.clear();
        if (m_list.m_hWnd)
            m_list.SendMessage(LVM_SETITEMCOUNT, 0, 0);
        // Shown before the request is published: a step that finds the popup hidden ends the
        // gathering for good.
        m_shown = true;
        {
            // Request, empty result and first state change together under the lock, so Execute
            // cannot copy the new request with the state of the old one.
            std::lock_guard<std::mutex> guard(m_lock);
            m_request = std::move(request);
            m_build = QV_COMPLETION_WORDS();
            m_state = QV_COMPLETION_STATE_CLEAR;
        }
        ::SetEvent(m_builderEvent);
    }
    m_shown = true;
    // The hooks are in place before the window is visible, so Escape or a click elsewhere can end
    // the completion while the words are still being gathered.
    InstallHooks();
}

// Ends the completion: hooks and timer go, and the new generation makes the worker's remaining
// steps stale. The candidates, their order and the selection are kept on purpose, because
// RequestAccept hides first and InsertSelected reads them afterwards.
void CQVInputSupportWnd::Hide()
{
    if (!m_shown)
        return;
    RemoveHooks();
    if (m_hWnd)
        ::KillTimer(m_hWnd, kMergeTimer);
    m_followEnd = false;
    ++m_generation;
    if (m_hWnd)
        ::ShowWindow(m_hWnd, SW_HIDE);
    m_shown = false;
}

// Has to be called before a view is destroyed, since m_view is a plain pointer. A call for a view
// the popup does not serve changes nothing.
void CQVInputSupportWnd::ForgetView(CQVEditorView* view)
{
    if (m_view != view)
        return;
    Hide();
    m_view = nullptr;
}

// Takes the selected candidate in two parts: the popup is hidden now, and the text is inserted
// when the posted message arrives. The insertion thus runs from the message loop, not inside the
// keyboard hook or a notification of the list.
void CQVInputSupportWnd::RequestAccept()
{
    Hide();
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kAccept, 0);
}

// Narrows the list to what has been typed so far. While words are still being gathered,
// RebuildList returns at once and the prefix is just remembered, to be used when ShowGathered
// builds the list.
void CQVInputSupportWnd::UpdatePrefix(const std::wstring& prefix)
{
    if (prefix.empty() || !m_shown)
        return;
    m_prefix = prefix;
    RebuildList();
    const int32_t count = m_candidates.GetCount();
    // An empty list means no match only once the gathering is done. Before that it is the normal
    // state, and hiding then would end the gathering.
    if (m_state == QV_COMPLETION_STATE_DONE && (count == 0 || IsOnlyThePrefix()))
        Hide();
}

void CQVInputSupportWnd::MoveTo(POINT screen)
{
    // Remembered even while the window is hidden, so that ShowGathered opens it at the latest
    // position.
    m_screen = screen;
    if (m_hWnd && ::IsWindowVisible(m_hWnd)) {
        // Kept on the screen as when it was first shown.
        const POINT at = PlacePopup(screen);
        ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CQVInputSupportWnd::OnQvInputSupport(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Fault reports are handled ahead of the state test below, since they are due even if a new
    // gathering has started in the meantime.
    if (wParam == kMergeFailed || wParam == kKeyFailed || wParam == kClickFailed) {
        std::exception_ptr& kept = wParam == kMergeFailed ? m_mergeFault
                                   : wParam == kKeyFailed ? m_keyFault
                                                          : m_clickFault;
        // Taken out of the member before the report, so that clearing it cannot lose another fault
        // kept while the report is running.
        std::exception_ptr fault = std::move(kept);
        kept = nullptr;
        ReportFault(fault, wParam == kMergeFailed ? L"CQVInputSupportWnd::CreateNomineeList"
                           : wParam == kKeyFailed ? L"CQVInputSupportWnd::OnHookedKey"
                                                  : L"CQVInputSupportWnd::OnHookedClick");
        return 0;
    }
    // Drops an accept left over from before a new Start, whose words are not there yet. The worker
    // sets the done state before it posts its own messages, so those pass.
    if (m_state != QV_COMPLETION_STATE_DONE)
        return 0;
    try {
        // An accept carries no generation to compare: RequestAccept has just raised it by hiding
        // the popup.
        if (wParam == kAccept)
            InsertSelected();
        else if (wParam == kGathered && static_cast<unsigned>(lParam) == m_generation)
            OnGatheringDone();
        else if (wParam == kGatheringFailed && static_cast<unsigned>(lParam) == m_generation)
            Hide();
    } catch (...) {
        const std::wstring text =
            FormatText(L"CQVInputSupportWnd::OnQvInputSupport\r\nwParam = %d", static_cast<int>(wParam));
        ReportCaughtException(text.c_str(), ::GetActiveWindow());
    }
    return 0;
}

// Replaces the text from the start of the word to the caret with the selected candidate, so the
// candidate's spelling wins over what was typed. With the start at column 4 and the caret at 7,
// the three typed characters are replaced. With nothing selected, nothing is inserted.
void CQVInputSupportWnd::InsertSelected()
{
    const int selected = GetSelected();
    const CQVCompletionList::CQVItem* item = GetCandidate(selected);
    if (selected < 0 || !item || !m_view || !m_view->GetDocument())
        return;
    CQVCursor& cursor = m_view->GetCursor();
    const QV_TEXT_POS caret = cursor.GetCaret();
    // The caret may have moved since the completion began. On another line or before the start,
    // the range would no longer be the typed prefix, so the text is left alone.
    if (caret.line != m_start.line || caret.column < m_start.column)
        return;
    cursor.ReplaceText(m_start, caret, item->GetText(), item->GetLength(), true, false);
}

void CQVInputSupportWnd::OnGatheringDone()
{
    // Held here and passed by reference, so the report can still say how far ShowGathered got
    // before it threw.
    int step = 0;
    try {
        ShowGathered(step);
    } catch (...) {
        const std::wstring text = FormatText(L"CQVInputSupportWnd::OnQvInputSupportShow\r\nSTEP = %d", step);
        ReportCaughtException(text.c_str(), ::GetActiveWindow());
        // Half shown, the popup would keep the keys of the view: it goes.
        Hide();
    }
}

// Takes over the gathered words, builds the list and decides whether the popup opens. It stays
// closed for an empty list, during an input method composition, when a sole candidate is inserted
// directly, and when the sole candidate is what has already been typed.
void CQVInputSupportWnd::ShowGathered(int& step)
{
    if (!m_shown)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A newer request may already own m_build; its half-gathered words must not be taken.
        if (m_request.generation != m_generation)
            return;
        m_words = std::move(m_build);
        m_build = QV_COMPLETION_WORDS();
    }
    // Has to follow the move into m_words, which is where the list takes its sources from.
    RebuildList();
    step = 1;
    const int32_t count = m_candidates.GetCount();
    if (count == 0) {
        Hide();
        return;
    }
    step = 2;
    // An open composition means the view's text is still being formed by the input method, so the
    // popup stays out of its way. The flag skips this test.
    if (!(m_flag & QV_COMPLETION_NO_JAPANESE) && HasComposition()) {
        Hide();
        return;
    }
    step = 3;
    if (m_autoInsert && count == 1) {
        // Inserted only when selected: a prefix was typed and the options select the first.
        RequestAccept();
        return;
    }
    step = 4;
    FitColumn();
    step = 5;
    if (IsOnlyThePrefix()) {
        Hide();
        return;
    }
    step = 6;
    const POINT at = PlacePopup(m_screen);
    step = 7;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    step = 8;
}

POINT CQVInputSupportWnd::PlacePopup(POINT screen) const
{
    // The virtual screen can begin at negative coordinates. With a left edge of -1920 and a width
    // of 3840, the right edge is 1920, not 3840.
    RECT area{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    area.right = area.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    area.bottom = area.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const SIZE size{window.right - window.left, window.bottom - window.top};
    return PlaceCompletionPopup(screen, size, area, m_view ? m_view->GetLineHeight() : 0);
}

// Builds the candidates anew for the current prefix from words already gathered, without asking
// the worker. The first kFirstRows rows are merged at once and the timer takes in the rest. Before
// the gathering is done, or when the popup is hidden, it does nothing.
void CQVInputSupportWnd::RebuildList()
{
    if (m_state != QV_COMPLETION_STATE_DONE || !m_shown)
        return;
    CQVKeywordLibrary::GetInstance();
    m_followEnd = false;
    m_candidates.RemoveAll();
    PrepareCandidateList(m_candidates, m_flag);
    // The table pointers are borrowed from m_words, which must therefore keep its tables while the
    // list is made from them.
    QV_COMPLETION_SOURCES sources;
    sources.flag = m_flag;
    sources.classContext = m_classContext;
    if (CQVFormat* format = GetViewFormat()) {
        for (int g = 0; g < 10; ++g)
            sources.keywords[g] = format->GetKeywordWords(g);
    }
    sources.current = m_words.current.get();
    for (const auto& table : m_words.openDocuments)
        sources.openDocuments.push_back(table.get());
    sources.history = m_words.history;
    sources.dictionaries = m_words.dictionaries;
    sources.paths = m_words.paths;
    for (int g = 0; g < 4; ++g)
        sources.tags[g] = m_words.tags[g].get();
    // Filled in by CreateNomineeList as it goes, so that a failure can be reported with its stage.
    // The rows merged up to then are still shown.
    int stage = 0;
    try {
        CreateNomineeList(m_candidates, m_prefix, sources, &stage, kFirstRows);
    } catch (...) {
        const std::wstring text = FormatText(L"CQVInputSupportWnd::CreateNomineeList\r\nSTEP = %d", stage);
        ReportCaughtException(text.c_str(), ::GetActiveWindow());
    }
    // Maps a row of the list to an index in m_candidates. The rows are shown in this order, so a
    // row number must go through GetCandidate.
    m_order = CandidateDisplayOrder(m_candidates, m_prefix);
    if (m_hWnd) {
        if (m_candidates.IsMerged())
            ::KillTimer(m_hWnd, kMergeTimer);
        else
            ::SetTimer(m_hWnd, kMergeTimer, kMergeTimerMs, nullptr);
    }
    if (!m_list.m_hWnd)
        return;
    m_list.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_candidates.GetCount()), 0);
    const bool autoSelect =
        (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::inputSupportFlag) & kAutoSelect) != 0;
    // Without a typed prefix no row is selected, and accepting then inserts nothing, as
    // InsertSelected needs a selection.
    if (!m_prefix.empty() && autoSelect && m_candidates.GetCount() > 0)
        SelectItem(0);
    ::InvalidateRect(m_list.m_hWnd, nullptr, FALSE);
}

// Merges a slice of the remaining candidates on each tick, so that the thread can handle input
// between slices. The timer ends itself once the list is complete or the popup is hidden.
LRESULT CQVInputSupportWnd::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kMergeTimer) {
        handled = FALSE;
        return 0;
    }
    if (!m_shown || m_candidates.IsMerged()) {
        ::KillTimer(m_hWnd, kMergeTimer);
        return 0;
    }
    // A top row other than the one FollowEnd recorded means the list was scrolled in between, so
    // the selection stops chasing the end.
    if (m_followEnd && m_list.m_hWnd &&
        static_cast<int>(m_list.SendMessage(LVM_GETTOPINDEX, 0, 0)) != m_followTop)
        m_followEnd = false;
    const ULONGLONG begun = ::GetTickCount64();
    MergeGuarded([&] {
        // The clock is read after each batch of 512, so at least one batch is merged per tick and
        // the last one may run a little past the limit.
        while (!m_candidates.MergeMore(512) && ::GetTickCount64() - begun < kMergeSliceMs) {
        }
    });
    if (m_followEnd && ShownCount() > 0)
        FollowEnd();
    if (m_candidates.IsMerged()) {
        ::KillTimer(m_hWnd, kMergeTimer);
        m_followEnd = false;
    }
    return 0;
}

// Runs one merge step and shows its rows. If either throws, the merge is stopped for good, since
// the timer would otherwise meet the same fault every few milliseconds. The report is posted
// because the caller may be the keyboard hook.
template <class Step>
void CQVInputSupportWnd::MergeGuarded(Step step)
{
    try {
        step();
        ShowMerged();
    } catch (...) {
        m_candidates.StopMerge();
        if (m_hWnd)
            ::KillTimer(m_hWnd, kMergeTimer);
        m_mergeFault = std::current_exception();
        // Without the window's queue there is no later: the report is made now.
        if (!m_hWnd || !::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kMergeFailed, 0)) {
            std::exception_ptr fault = std::move(m_mergeFault);
            m_mergeFault = nullptr;
            ReportFault(fault, L"CQVInputSupportWnd::CreateNomineeList");
        }
    }
}

// Makes sure the row at index is merged, as far as there are that many. The list can still end
// before index, so callers have to check the count again afterwards.
void CQVInputSupportWnd::MergeUpTo(int32_t index)
{
    if (m_candidates.IsMerged() || index < m_candidates.GetCount())
        return;
    MergeGuarded([&] {
        // Asks for at least 512 rows at a time to avoid many tiny merges: with 256 rows and index
        // 300, 45 are missing but 512 are requested. The loop also ends when MergeMore reports
        // that nothing is left.
        while (m_candidates.GetCount() <= index &&
               !m_candidates.MergeMore(std::max(index + 1 - m_candidates.GetCount(), 512))) {
        }
    });
}

void CQVInputSupportWnd::ShowMerged()
{
    // The order is extended, not made anew, so rows already on the screen keep their places and
    // the selected row still means the same word.
    ExtendCandidateDisplayOrder(m_order, m_candidates, m_prefix);
    if (!m_list.m_hWnd)
        return;
    // More rows below those shown: the view stays where it is, and so does the selection.
    const int selected = GetSelected();
    m_list.SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(m_candidates.GetCount()),
                       LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    // Puts the selection back if the new count made the list lose it. LVM_ENSUREVISIBLE is left
    // out here, so the list does not scroll.
    if (selected >= 0 && GetSelected() != selected) {
        LVITEMW item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        m_list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&item));
    }
}

// Turns a row of the list into its candidate. A row outside the order gives null, including the -1
// that GetSelected returns for no selection.
const CQVCompletionList::CQVItem* CQVInputSupportWnd::GetCandidate(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_order.size() ? m_candidates.GetItem(m_order[static_cast<size_t>(index)])
                                                                    : nullptr;
}

// The comparison is exact, letter case included: for a typed "print" a sole candidate "Print"
// still counts as worth offering.
bool CQVInputSupportWnd::IsOnlyThePrefix() const
{
    const CQVCompletionList::CQVItem* item = m_candidates.GetCount() == 1 ? m_candidates.GetItem(0) : nullptr;
    return item && static_cast<size_t>(item->GetLength()) == m_prefix.size() &&
           wmemcmp(item->GetText(), m_prefix.data(), m_prefix.size()) == 0;
}

bool CQVInputSupportWnd::HasComposition()
{
    HWND window = m_view ? m_view->m_hWnd : nullptr;
    HIMC context = window ? ::ImmGetContext(window) : nullptr;
    if (!context)
        return false;
    // With no buffer the call returns the length of the composition in bytes, and a negative value
    // on error. Testing for more than 0 treats an error as no composition.
    const LONG length = ::ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0);
    ::ImmReleaseContext(window, context);
    return length > 0;
}

// ---- The list's selection -------------------------------------------------------------------------

int CQVInputSupportWnd::GetSelected() const
{
    // Searching from -1 starts at the first row, and the result is -1 when no row is selected or
    // the list does not exist.
    return m_list.m_hWnd ? static_cast<int>(m_list.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
                         : -1;
}

void CQVInputSupportWnd::SelectItem(int index)
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    // The index -1 addresses all rows, so the old selection and focus are cleared before the new
    // row is set.
    m_list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    m_list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    m_list.SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

// Moves by delta rows and wraps at both ends: in a complete list of 10, down from row 9 gives 0
// and up from row 0 gives 9. With no selection, GetSelected gives -1, so one step down lands on
// row 0.
void CQVInputSupportWnd::MoveSelection(int delta)
{
    if (ShownCount() <= 0 || !m_list.m_hWnd)
        return;
    // Down from the end the selection follows wraps to the top.
    int index = m_followEnd && delta > 0 ? 0 : GetSelected() + delta;
    m_followEnd = false;
    if (index < 0 && !m_candidates.IsMerged()) {
        // Up from the top: the last row merged, followed to the list's end as the idle merge
        // takes in the rest (the whole merge would hold the key).
        m_followEnd = true;
        index = ShownCount() - 1;
    } else {
        // A move within the list needs the list as far as the row.
        MergeUpTo(index);
        // Counted after the merge, which may have added rows. Measured against the earlier count,
        // a move past the rows merged so far would wrap to the top too soon.
        const int count = ShownCount();
        if (index < 0)
            index = count - 1;
        else if (index >= count)
            index = 0;
    }
    if (m_followEnd)
        FollowEnd();
    else
        SelectItem(index);
    if (m_view && ::GetFocus() != m_view->m_hWnd)
        ::SetFocus(m_view->m_hWnd);
}

// Selects the last row and records which row is now at the top. OnTimer compares that to notice
// scrolling, so it has to be read after SelectItem has scrolled.
void CQVInputSupportWnd::FollowEnd()
{
    SelectItem(ShownCount() - 1);
    m_followTop = static_cast<int>(m_list.SendMessage(LVM_GETTOPINDEX, 0, 0));
}

// Counts the whole rows that fit, at least 1: a client height of 150 with rows of 18 gives 8. The
// height is measured on row 0, so the list should not be empty; if no height comes back, the
// result is 1.
int CQVInputSupportWnd::RowsPerPage()
{
    RECT client{}, row{LVIR_BOUNDS, 0, 0, 0};
    ::GetClientRect(m_list.m_hWnd, &client);
    m_list.SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const int height = row.bottom - row.top;
    return height > 0 ? std::max<int>(1, (client.bottom - client.top) / height) : 1;
}

// ---- Keys -----------------------------------------------------------------------------------------

void CQVInputSupportWnd::AcceptStep()
{
    if (!(m_flag & QV_COMPLETION_NO_JAPANESE) && HasComposition())
        Hide();  // the key belongs to the input method
    else
        RequestAccept();
}

// Decides what a key does to the popup. True takes the key away from the view, false lets the view
// have it as well.
bool CQVInputSupportWnd::OnHookedKey(UINT key, bool up)
{
    // Keys belong to the popup only while it is shown over the view that has the focus.
    if (!m_shown || !m_view || ::GetFocus() != m_view->m_hWnd)
        return false;
    const bool ready = m_state == QV_COMPLETION_STATE_DONE;
    switch (key) {
    // Both halves are taken so that no tab gets into the text. The candidate is accepted on
    // release.
    case VK_TAB:
        if (up)
            AcceptStep();
        return true;
    case VK_RETURN:
        if (!up) {
            // With the words ready, the press is swallowed and the release accepts. While they are
            // still being gathered, the popup closes and Enter reaches the view as an ordinary
            // line break.
            if (ready)
                return true;
            Hide();
            return false;
        }
        // Enter was already down when the hooks were installed, so this release belongs to an
        // earlier press and must not accept a candidate.
        if (m_enterHeld) {
            m_enterHeld = false;
            return true;
        }
        if (!ready) {
            Hide();
            return false;
        }
        AcceptStep();
        return true;
    case VK_ESCAPE:
        if (!up)
            Hide();
        return true;
    // Closes the popup but lets the space through, so it is typed as usual.
    case VK_SPACE:
        if (!up)
            Hide();
        return false;
    case VK_PRIOR:
    case VK_NEXT:
        if (!up && m_candidates.GetCount() > 0 && m_list.m_hWnd) {
            int rows = RowsPerPage();
            const int selected = GetSelected();
            // The rows a page further down are merged before the count is taken, or the end of a
            // partly merged list would pass for the real end.
            if (key == VK_NEXT)
                MergeUpTo(selected + rows);
            const int count = ShownCount();
            if (key == VK_PRIOR) {
                // Page up stops at row 0 before it wraps. With 8 rows a page, row 20 goes to 12
                // and row 5 to 0; from row 0 the move is -8, which MoveSelection turns into the
                // end of the list. With no selection the first row is chosen.
                MoveSelection(selected < 0 ? 1 : (selected > 0 && selected < rows) ? -selected : -rows);
            } else {
                // Page down stops at the last row before it wraps. With 20 rows and 8 a page, row
                // 15 would pass the end, so the step is cut to 20 - 15 - 1 = 4 and lands on row
                // 19. From row 19 the full step is kept and wraps to row 0.
                if (selected != count - 1 && selected + rows >= count)
                    rows = count - selected - 1;
                MoveSelection(rows);
            }
        }
        return true;
    case VK_UP:
        if (!up)
            MoveSelection(-1);
        return true;
    case VK_DOWN:
        if (!up)
            MoveSelection(1);
        return true;
    default:
        return false;
    }
}

bool CQVInputSupportWnd::TakeHookedKey(UINT key, bool up) noexcept
{
    // Nothing may unwind through the system's frames, and nothing that can throw runs in the
    // catch: the fault waits in the window's queue.
    try {
        return OnHookedKey(key, up);
    } catch (...) {
        m_keyFault = std::current_exception();
    }
    // Hide gets a try of its own because an exception leaving this noexcept function would end the
    // program.
    try {
        Hide();
    } catch (...) {
    }
    if (!m_hWnd || !::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kKeyFailed, 0)) {
        std::exception_ptr fault = std::move(m_keyFault);
        m_keyFault = nullptr;
        ReportFault(fault, L"CQVInputSupportWnd::OnHookedKey");
    }
    // The key that failed is swallowed, so the view does not act on a key the popup may have half
    // handled.
    return true;
}

void CQVInputSupportWnd::OnHookedClick(HWND window)
{
    if (m_shown && !IsPopupWindow(window))
        Hide();
}

void CQVInputSupportWnd::TakeHookedClick(HWND window) noexcept
{
    // As with keys: nothing unwinds through the system's frames, and the report waits for the
    // window's queue. The click itself always goes on to its window.
    try {
        OnHookedClick(window);
        return;
    } catch (...) {
        m_clickFault = std::current_exception();
    }
    try {
        Hide();
    } catch (...) {
    }
    if (!m_hWnd || !::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kClickFailed, 0)) {
        std::exception_ptr fault = std::move(m_clickFault);
        m_clickFault = nullptr;
        ReportFault(fault, L"CQVInputSupportWnd::OnHookedClick");
    }
}

// Hooks the current thread, so it has to be called on the view's own thread, and RemoveHooks on
// the same one. A thread has room for one record: if another popup holds it, this one gets no keys
// and m_hooked stays false.
void CQVInputSupportWnd::InstallHooks()
{
    if (m_hooked || g_hooks.Get())
        return;
    auto* hooks = new QV_INPUT_SUPPORT_HOOKS;
    hooks->popup = this;
    const DWORD thread = ::GetCurrentThreadId();
    hooks->message = ::SetWindowsHookExW(WH_GETMESSAGE, &InputSupportGetMessageProc, nullptr, thread);
    hooks->keyboard = ::SetWindowsHookExW(WH_KEYBOARD, &InputSupportKeyboardProc, nullptr, thread);
    g_hooks.Set(hooks);
    m_hooked = true;
    // The high bit tells whether Enter is down at this moment, as when Enter itself started the
    // completion. OnHookedKey then ignores its release.
    m_enterHeld = (::GetAsyncKeyState(VK_RETURN) & 0x8000) != 0;
}

void CQVInputSupportWnd::RemoveHooks()
{
    if (!m_hooked)
        return;
    m_hooked = false;
    QV_INPUT_SUPPORT_HOOKS* hooks = g_hooks.Get();
    if (!hooks || hooks->popup != this)
        return;
    // Either handle is null if its hook could not be set.
    if (hooks->message)
        ::UnhookWindowsHookEx(hooks->message);
    if (hooks->keyboard)
        ::UnhookWindowsHookEx(hooks->keyboard);
    g_hooks.Set(nullptr);
    // This can run inside a hook procedure, when a key or click hides the popup. That works
    // because the procedures do not touch the record again after their call into the popup.
    delete hooks;
}

// ---- The gathering (worker) ------------------------------------------------------------------------

HRESULT CQVInputSupportWnd::Execute(DWORD_PTR, HANDLE)
{
    const HRESULT com = ::CoInitialize(nullptr);
    Request request;
    int32_t state = QV_COMPLETION_STATE_DONE;
    {
        // Request and state are copied together, and the step works on the copy, so the lock is
        // not held while words are gathered.
        std::lock_guard<std::mutex> guard(m_lock);
        request = m_request;
        state = m_state;
    }
    if (!m_shown || m_stopping || request.generation != m_generation) {
        // Hidden (or overtaken): the chain stops here without telling the window.
        if (request.generation == m_generation)
            m_state = QV_COMPLETION_STATE_DONE;
    } else if (state != QV_COMPLETION_STATE_DONE) {
        int32_t next = -1;
        try {
            next = RunStep(state, request);
        } catch (...) {
            // A failed step ends the chain, and the window hides the popup (with its keys) on
            // its own thread.
            next = -1;
            std::lock_guard<std::mutex> guard(m_lock);
            if (request.generation == m_generation) {
                m_state = QV_COMPLETION_STATE_DONE;
                ::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kGatheringFailed, static_cast<LPARAM>(request.generation));
            }
        }
        if (next >= 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            // Checked again under the lock, because the step may have taken long and the popup may
            // have been hidden or started anew since.
            if (request.generation == m_generation) {
                // Set before the message is posted: OnQvInputSupport ignores a result that arrives
                // while the state is not done.
                m_state = next;
                if (next == QV_COMPLETION_STATE_DONE)
                    ::PostMessageW(m_hWnd, WM_QV_INPUT_SUPPORT, kGathered, static_cast<LPARAM>(request.generation));
                else
                    ::SetEvent(m_builderEvent);
            }
        }
    }
    // Balanced only when CoInitialize succeeded, which includes the case where COM was already
    // initialised on this thread.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return S_OK;
}

// Does one step and returns the next state, or -1 if the request has been overtaken. The order is
// documents, each open document, history, dictionaries, tags; a class context goes from the
// clearing straight to the tags. Slow work is done outside m_lock and the result is then stored in
// m_build under it.
int32_t CQVInputSupportWnd::RunStep(int32_t state, const Request& request)
{
    const unsigned generation = request.generation;
    // Handed to the calls that list documents and pick their words, so they can give up early when
    // the completion has ended.
    auto stopped = [this, generation] { return m_stopping || !m_shown || m_generation != generation; };
    switch (state) {
    case QV_COMPLETION_STATE_CLEAR: {
        std::lock_guard<std::mutex> guard(m_lock);
        m_build.openDocuments.clear();
        return request.classContext ? QV_COMPLETION_STATE_TAGS : QV_COMPLETION_STATE_DOCUMENTS;
    }
    case QV_COMPLETION_STATE_DOCUMENTS: {
        // Words kept from before are preferred, then words picked from the copied lines. An empty
        // table stands in when there is neither.
        std::shared_ptr<const CQVKeywordTable> current = request.currentKept;
        if (!current && request.currentLines)
            current = PickCurrentDocumentWords(request.current, request.startLine, *request.currentLines);
        if (!current)
            current = std::make_shared<CQVKeywordTable>();
        std::vector<QV_COMPLETION_DOCUMENT> queue;
        if (m_documents && (request.flag & QV_COMPLETION_OPEN_DOCUMENTS))
            m_documents->ListDocuments(request.format, request.current.identity, queue, stopped);
        std::lock_guard<std::mutex> guard(m_lock);
        // By now m_build may belong to a newer request, and words of this one must not get into
        // it.
        if (generation != m_generation)
            return -1;
        m_build.current = std::move(current);
        m_request.currentLines.reset();  // the copy goes with this step
        // The current document's path comes first, followed by the open documents in queue order.
        m_build.paths.assign(1, request.current.path);
        for (const QV_COMPLETION_DOCUMENT& document : queue)
            m_build.paths.push_back(document.path);
        m_build.queue = std::move(queue);
        return QV_COMPLETION_STATE_OPEN_DOCUMENT;
    }
    // Takes one document from the queue and returns to the same state until the queue is empty, so
    // a hide or a new start is noticed between documents.
    case QV_COMPLETION_STATE_OPEN_DOCUMENT: {
        QV_COMPLETION_DOCUMENT document;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_build.queue.empty())
                return QV_COMPLETION_STATE_HISTORY;
            document = m_build.queue.front();
            m_build.queue.erase(m_build.queue.begin());
        }
        // A document not changed since its words were picked is not asked again.
        std::shared_ptr<const CQVKeywordTable> words;
        {
            std::lock_guard<std::mutex> kept(s_keptLock);
            for (const KeptWords& entry : s_keptWords) {
                if (entry.document.SameWordsAs(document))
                    words = entry.words;
            }
        }
        if (!words) {
            auto table = std::make_shared<CQVKeywordTable>();
            if (m_documents && m_documents->PickupWords(document, -1, *table, stopped)) {
                words = table;
                // Words are kept just for a settled document with an id. The others are used for
                // this completion and picked again next time.
                if (document.settled && document.id != 0) {
                    // What was kept of an earlier state of the document is freed outside the lock.
                    std::shared_ptr<const CQVKeywordTable> earlier;
                    std::lock_guard<std::mutex> kept(s_keptLock);
                    auto entry = std::find_if(s_keptWords.begin(), s_keptWords.end(),
                                              [&](const KeptWords& k) { return k.document.id == document.id; });
                    // Closed after it was picked: ForgetDocumentWords has been or is about to be
                    // through this list, so nothing of it may come back.
                    const bool closed = DocumentWordsForgotten(document.id);
                    if (!closed && entry == s_keptWords.end()) {
                        s_keptWords.push_back(KeptWords{document, words});
                    } else if (!closed) {
                        earlier = std::move(entry->words);
                        *entry = KeptWords{document, words};
                    }
                }
            }
        }
        // The lock on the kept words has been released by now, so this step does not hold both
        // locks at once.
        std::lock_guard<std::mutex> guard(m_lock);
        if (generation != m_generation)
            return -1;
        if (words)
            m_build.openDocuments.push_back(std::move(words));
        return QV_COMPLETION_STATE_OPEN_DOCUMENT;
    }
    case QV_COMPLETION_STATE_HISTORY: {
        std::shared_ptr<const QV_COMPLETION_WORD_FILES> history;
        // When history is switched off or there is no store name, the result stays null and the
        // chain goes on.
        if ((request.flag & QV_COMPLETION_HISTORY) && !request.storeName.empty())
            history = CQVInputSupportHistDic::GetInstance()->GetEntries(request.storeName, request.historyNumbering);
        std::lock_guard<std::mutex> guard(m_lock);
        m_build.history = std::move(history);
        return QV_COMPLETION_STATE_DICTIONARIES;
    }
    case QV_COMPLETION_STATE_DICTIONARIES: {
        std::shared_ptr<const QV_COMPLETION_WORD_FILES> dictionaries;
        if ((request.flag & QV_COMPLETION_DICTIONARIES) && !request.storeName.empty())
            dictionaries = CQVInputSupportDic::GetInstance()->GetDictionaries(request.storeName, request.dictionaryFiles,
                                                                              request.dictionaryGeneration);
        std::lock_guard<std::mutex> guard(m_lock);
        m_build.dictionaries = std::move(dictionaries);
        return QV_COMPLETION_STATE_TAGS;
    }
    case QV_COMPLETION_STATE_TAGS: {
        std::unique_ptr<CQVKeywordTable> tags[4];
        const std::wstring& path = request.current.path;
        // If tags are off or the document has no path, the four pointers stay null and RebuildList
        // passes them on as null.
        if ((request.flag & QV_COMPLETION_TAGS) && !path.empty()) {
            for (auto& table : tags) {
                table = std::make_unique<CQVKeywordTable>();
                table->SetCaseSensitive((request.flag & QV_COMPLETION_IGNORE_CASE) ? 0 : 1);
            }
            CQVTagsManager* manager = CQVTagsManager::GetInstance();
            // With a class name, the mask picks the groups by bit: a mask of 5 collects groups 0
            // and 2. Without one, all names found for the path are sorted into tables 0 to 2, and
            // table 3 stays empty.
            if (!request.className.empty()) {
                for (int g = 0; g < 4; ++g) {
                    if (request.tagMask & (1 << g))
                        manager->CollectWords(path, request.className, 1 << g, *tags[g]);
                }
            } else if (std::shared_ptr<const CQVTags> found = manager->GetTags(path)) {
                // Each name to the table of its kind group: functions, members, the others.
                found->ForEachLine([&](const CQVTagLine& line) {
                    const std::wstring_view name = line.GetField(0);
                    const QV_TAGS_GROUP group = line.GetGroup();
                    const int g = group == QV_TAGS_GROUP_FUNCTION ? 0 : group == QV_TAGS_GROUP_MEMBER ? 1 : 2;
                    if (!name.empty())
                        tags[g]->Add(name.data(), static_cast<int32_t>(name.size()));
                    return true;
                });
            }
        }
        std::lock_guard<std::mutex> guard(m_lock);
        for (int g = 0; g < 4; ++g)
            m_build.tags[g] = std::move(tags[g]);
        return QV_COMPLETION_STATE_DONE;
    }
    default:
        return QV_COMPLETION_STATE_DONE;
    }
}
