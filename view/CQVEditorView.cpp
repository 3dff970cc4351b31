// The editor view's life: construction, window creation, sizing and destruction, the queues
// other threads reach it through, the loader's progress and the document notices it paints by.
#include "view/CQVEditorView.h"
#include "view/IQVCompletionPopup.h"

#include <algorithm>

#include "settings/CQVFormat.h"
#include "layout/CQVGdiCache.h"
#include "settings/CQVSettings.h"
#include "document/CQVDocument.h"
#include "document/CQVFileLastData.h"
#include "widgets/CQVToolTip.h"
#include "view/CQVCanvas.h"
#include "layout/CQVDocumentArea.h"
#include "view/CQVHighlightWorker.h"
#include "view/CQVHtmlView.h"
#include "layout/CQVRender.h"

namespace {

// The touch functions exist from Windows 7 on; looked up by name so that the program starts
// without them.
using TouchWindowFunction = BOOL(WINAPI*)(HWND, ULONG);

// Answers null when the module or the export is missing, so each caller tests the pointer before
// calling through it. GetModuleHandleW takes no reference on user32.dll, which leaves nothing to
// free.
FARPROC FindUser32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? GetProcAddress(user32, name) : nullptr;
}

}  // namespace

// Holds the document's critical section for the length of a scope. The same thread may nest these,
// since a critical section counts its entries. The document must not be null: it is dereferenced
// before the body runs.
CQVEditorView::TextLock::TextLock(CQVDocument* document) : m_pLock(document->GetLock())
{
    EnterCriticalSection(m_pLock);
}

CQVEditorView::TextLock::~TextLock() { LeaveCriticalSection(m_pLock); }

// The constructing thread is recorded as the owner, so a view has to be made on the UI thread that
// will run its messages. The scroll bar gets a callback instead of a value because the horizontal
// bar can come and go later.
CQVEditorView::CQVEditorView()
    : m_ownerThreadId(GetCurrentThreadId()), m_vScrollBar(*this, [this] { return HasHScrollBar(); })
{
    m_hMouseCursor = CQVGdiCache::GetInstance()->GetCursor(0);
    m_tabMarks.emplace_front();
}

CQVEditorView::~CQVEditorView()
{
    // The scan reads the document and writes the bar's lanes: it ends before either goes.
    StopHighlightWorker();
    // A view deleted with its window still alive never saw WM_DESTROY: the document must not
    // call it any more.
    if (m_pDocument && m_listening)
        m_pDocument->RemoveEventer(this);
    // Both queues are emptied without m_queueLock, which is why this comes after the worker has
    // stopped and the listening has ended.
    m_eventQueue.clear();
    if (m_pDocument) {
        // The list points into line text; it goes under the lock its readers hold.
        TextLock lock(m_pDocument);
        m_pCanvas.reset();
    }
    m_pRender.reset();
    m_loadProgressQueue.clear();
    // Null when OnDestroy has run: it released the cursor and cleared the handle, so the cache
    // gets each reference back once.
    if (m_hMouseCursor)
        CQVGdiCache::GetInstance()->ReleaseCursor(m_hMouseCursor);
}

// The area's format wins over the document's. Without an area the result can be null, either for
// want of a document or because the document has no full format, so callers check it.
CQVFormat* CQVEditorView::GetFormat() const
{
    if (m_pArea)
        return m_pArea->GetFormat();
    return m_pDocument ? m_pDocument->GetFormat()->GetFullFormat() : nullptr;
}

// Unlike GetFormat, a document without a full format still yields the fallback format here, so
// painting has something to draw with.
CQVFormat* CQVEditorView::GetPaintFormat() const
{
    if (m_pArea)
        return m_pArea->GetPaintFormat();
    if (!m_pDocument)
        return nullptr;
    CQVFormat* format = m_pDocument->GetFormat()->GetFullFormat();
    return format ? format : CQVDocumentArea::FallbackFormat();
}

// The area is borrowed, not owned, and null lets it go. Set the document first: the cursor is
// attached to whatever m_pDocument holds at this moment. The returned display list is null until
// one has been made.
CQVCanvas* CQVEditorView::AttachArea(CQVDocumentArea* area)
{
    m_pArea = area;
    m_cursor.Attach(this, m_pDocument, area);
    if (m_pCanvas)
        m_pCanvas->SetArea(area);
    return m_pCanvas.get();
}

// Overrides that bring their own document set it and its area first and then call this. The window
// must exist by then, or it is missing from the document's view list, which OnDestroy uses to
// recognise the last view.
void CQVEditorView::BindDocument()
{
    m_cursor.Attach(this, m_pDocument, m_pArea);
    if (m_pDocument && m_hWnd)
        m_pDocument->AddViewWindow(m_hWnd);
}

void CQVEditorView::ReadLayoutOptions()
{
    const CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
    // One option packs both margins: the low 16 bits are the top, the high 16 the left. 0x00050003
    // gives a top margin of 3 and a left margin of 5.
    m_topMargin = options.margin & 0xFFFF;
    m_leftMargin = (options.margin >> 16) & 0xFFFF;
    m_rulerOption = options.rulerHeight;
    m_scrollPreviewOption = (options.generalFlag >> 18) & 1;
}

// ---- Window messages -------------------------------------------------------------------------

LRESULT CQVEditorView::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The options are read here, once: a paint touches no settings file.
    ReadLayoutOptions();
    // Virtual, and first for a reason: an override may supply the document here, and the steps
    // below work with the document and area it leaves behind.
    BindDocument();
    CreateRender(nullptr);
    UpdateRulerHeight();
    UpdateGutterWidth();
    m_cursor.AddEventer(this);
    if (m_pDocument) {
        m_pDocument->AddEventer(this);
        // Tells the destructor whether it still has to unregister; OnDestroy clears it after doing
        // so itself.
        m_listening = true;
    }
    if (auto registerTouch = reinterpret_cast<TouchWindowFunction>(FindUser32Function("RegisterTouchWindow")))
        registerTouch(m_hWnd, 0);
    HideVScrollBar(((CQVSettings::GetInstance()->GetOption(&CQVOptionSet::generalFlag) >> 17) & 1) != 0);
    return 0;
}

LRESULT CQVEditorView::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The display list is made by the first WM_SIZE that finds a render object; later ones only
    // resize the render.
    if (!m_pCanvas && m_pRender)
        MakeCanvas();
    m_clientWidth = LOWORD(lParam);
    m_clientHeight = HIWORD(lParam);
    if (m_pHtmlPreview && m_pHtmlPreview->m_hWnd)
        ::MoveWindow(m_pHtmlPreview->m_hWnd, 0, 0, m_clientWidth, m_clientHeight, TRUE);
    if (m_pRender)
        m_pRender->Resize(m_clientWidth, m_clientHeight);
    return 0;
}

LRESULT CQVEditorView::OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // Borders and scroll bars are left to the default handling, which picks their own pointers. In
    // the client area the message counts as handled, so the class cursor does not replace this
    // one.
    if (LOWORD(lParam) != HTCLIENT) {
        handled = FALSE;
        return 0;
    }
    SetCursor(m_hMouseCursor);
    return 0;
}

LRESULT CQVEditorView::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    StopHighlightWorker();
    m_pHtmlPreview.reset();  // its copy goes with it
    CloseAnchor();
    if (auto unregisterTouch = reinterpret_cast<BOOL(WINAPI*)(HWND)>(FindUser32Function("UnregisterTouchWindow")))
        unregisterTouch(m_hWnd);
    if (m_hMouseCursor)
        CQVGdiCache::GetInstance()->ReleaseCursor(m_hMouseCursor);
    m_hMouseCursor = nullptr;
    if (IQVViewHost* host = GetHost(); host && m_pDocument)
        host->ForgetQuickView(m_pDocument);
    if (m_pDocument) {
        // The last view of a file keeps where the user was in it.
        const std::vector<HWND>& views = m_pDocument->GetViewWindows();
        // Has to be asked before RemoveViewWindow below, while this window is still in the list. A
        // document without a path has no key to store a place under and is skipped.
        if (views.size() == 1 && views.front() == m_hWnd && !m_pDocument->GetPathName().empty()) {
            const QV_TEXT_POS& caret = m_cursor.GetCaret();
            // The caret line is stored counting from 1 and the top line from 0: a caret on line
            // index 41 is kept as 42, and PlaceFromOpenInfo takes the 1 off again.
            CQVFileLastData::GetInstance()->Update(m_pDocument->GetPathName(), caret.line + 1, caret.column, m_topLine,
                                                   m_topSubRow);
        }
        m_pDocument->RemoveViewWindow(m_hWnd);
        m_pDocument->RemoveEventer(this);
        m_listening = false;
    }
    StopAutoScroll();
    m_pWidthTip.reset();
    if (m_pCompletion)
        m_pCompletion->ForgetView(this);
    if (IQVViewHost* host = GetHost()) {
        // Another view may have become active already; only this window's own entry is cleared.
        if (host->GetActiveView() == m_hWnd)
            host->SetActiveView(nullptr);
    }
    return 0;
}

LRESULT CQVEditorView::OnRedraw(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hasFocus)
        m_cursor.RemoveCaret();
    InvalidateAll();
    if (m_hasFocus)
        m_cursor.ResetCaret();
    return 0;
}

// ---- Queues of other threads ------------------------------------------------------------------

LRESULT CQVEditorView::OnRunEvent(UINT, WPARAM, LPARAM, BOOL&)
{
    std::unique_ptr<Event> event;
    {
        // One message takes one event, in the order queued. The lock covers only the removal: a
        // handler may queue further events, and std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_eventQueue.empty())
            return 0;
        event = std::move(m_eventQueue.front());
        m_eventQueue.pop_front();
    }
    if (event->kind == QV_VIEW_EVENT_UPDATE_FORMAT) {
        OnFormatReset();
    } else if (event->kind == QV_VIEW_EVENT_TEXT_CHANGED) {
        // The cast rests on the kind alone, so whatever queues this kind must queue an
        // EventTextChanged.
        ApplyQueuedTextChange(*static_cast<const EventTextChanged*>(event.get()));
    } else if (event->kind == QV_VIEW_EVENT_HIGHLIGHT_SLICE) {
        ContinueHighlightScan();
    } else if (event->kind == QV_VIEW_EVENT_HIGHLIGHT_LATER) {
        RestartTimer(QV_TIMER_HIGHLIGHT);
    }
    return 0;
}

// Callable from the loader's thread. The info is copied, so the record does not depend on the
// caller's pointer, and the record is queued before the message is posted, so the handler finds
// it. Posting keeps the loader from waiting for the UI thread.
void CQVEditorView::OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info)
{
    QV_LOAD_PROGRESS_RECORD record;
    record.kind = kind;
    if (info)
        record.info = std::make_shared<QV_DOCUMENT_OPEN_INFO>(*info);
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_loadProgressQueue.push_back(std::move(record));
    }
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_QV_LOAD_PROGRESS, 0, 0);
}

LRESULT CQVEditorView::OnRunLoadProgress(UINT, WPARAM, LPARAM, BOOL&)
{
    QV_LOAD_PROGRESS_RECORD record;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_loadProgressQueue.empty())
            return 0;
        record = std::move(m_loadProgressQueue.front());
        m_loadProgressQueue.pop_front();
    }
    const QV_DOCUMENT_OPEN_INFO* info = record.info.get();
    if (!info || !info->placed) {
        UpdateGutterWidth();
        // Completion refreshes both scroll bars in its own case below, so they are not done twice.
        if (record.kind != QV_LOADPROGRESS_COMPLETE) {
            UpdateHScrollBar();
            UpdateVScrollBar(false);
        }
    }
    switch (record.kind) {
    case QV_LOADPROGRESS_LINES:
        if (m_pArea && m_pRender) {
            m_pArea->SetRender(m_pRender.get());
            int w = 0, h = 0;
            // The cell is the font's size plus the format's character gap across and one pixel
            // down: 8 by 16 with a gap of 1 becomes 9 by 17.
            if (m_pArea->GetRenderCellSize(&w, &h))
                m_pArea->SetCellMetrics(w + (GetFormat() ? GetFormat()->GetDocumentSettings()->CharGap : 0), h + 1);
        }
        // Painting was switched off when loading began; the first lines to arrive switch it on
        // again.
        m_paintingEnabled = 1;
        if (info && !info->placed)
            PlaceFromOpenInfo(*info);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case QV_LOADPROGRESS_END:
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        break;
    case QV_LOADPROGRESS_COMPLETE:
        if (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::fileFlag) & 0x10)
            CQVDocument::UpdateAutoSaveTimer(m_pDocument, true);
        UpdateHScrollBar();
        UpdateVScrollBar(false);
        if (info && info->placed) {
            // The caret goes to its own place again, now laid out over the whole text.
            MovingCaret moving(m_movingCaret);
            m_cursor.MoveCaret(m_cursor.GetCaret(), false, true, false);
        }
        if (m_hasFocus)
            m_cursor.ResetCaret();
        if (m_goToEndAfterLoad) {
            m_goToEndAfterLoad = 0;
            const int32_t last = std::max(m_pDocument->GetLineCount() - 1, 0);
            m_cursor.MoveCaret(MakeTextPos(m_pDocument->GetLineLength(last), last), false, true, false);
        }
        RestartTimer(QV_TIMER_HIGHLIGHT);
        // A reload (the file changed on disk, another character code) done on the loader's
        // thread: the preview shows the text as it is now loaded.
        RefreshHtmlPreview();
        break;
    case QV_LOADPROGRESS_BEGIN:
        m_paintingEnabled = 0;
        break;
    default:
        break;
    }
    UpdateStatusBar();
    return 0;
}

void CQVEditorView::PlaceFromOpenInfo(const QV_DOCUMENT_OPEN_INFO& info)
{
    const int32_t lineCount = m_pDocument ? m_pDocument->GetLineCount() : 0;
    // The info counts caret lines from 1, and 0 or less means the first line: 42 becomes index 41.
    int32_t line = info.caretLine > 0 ? info.caretLine - 1 : 0;
    int32_t top = std::max(info.topLine, 0);
    int32_t subRow = std::max(info.topSubRow, 0);
    int32_t column = std::max(info.caretColumn, 0);
    // The place may lie beyond the lines present, as when the file has become shorter. With 10
    // lines, index 41 sends caret and top row alike back to the start.
    if (line >= lineCount)
        line = column = top = subRow = 0;
    int32_t endLine = 0, endSubRow = 0;
    GetEndTopPosition(m_pageRows, &endLine, &endSubRow);
    if (top > endLine || (top == endLine && subRow > endSubRow)) {
        top = endLine;
        subRow = endSubRow;
    }
    m_topLine = top;
    m_topSubRow = subRow;
    // The column is a display column of the line's first row.
    QV_TEXT_POS caret = MakeTextPos(0, line);
    if (m_pArea)
        caret.column = m_pArea->GetCharIndex(line, 0, column, false);
    {
        MovingCaret moving(m_movingCaret);
        m_cursor.MoveCaret(caret, false, true, false);
    }
    // A place not taken from the last-position store shows the caret a quarter page down.
    if (!info.fromStore && m_pageRows > 0) {
        // With 40 rows to a page the caret belongs 10 rows down: 25 rows below the top asks for a
        // scroll of 15, 4 rows below for one of -6.
        const int rows = m_pArea->GetRowDistance(m_topLine, m_topSubRow, caret.line, 0) - m_pageRows / 4;
        if (rows != 0)
            ScrollRows(rows);
    }
    // The top row was set directly above, and the scroll may not have run, so the bar is brought
    // into line here.
    SyncVScrollPosition();
}
