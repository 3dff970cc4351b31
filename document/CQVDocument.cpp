// CQVDocument: construction and teardown, the line API, registration, notices, undo entry points.
#include "document/CQVDocument.h"
#include <algorithm>
#include <climits>
#include <new>
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/SingleLock.h"
#include "document/CQVCmdBase.h"
#include "document/CrashCopies.h"
#include "document/IQVDocumentArea.h"
#include "document/IQVDocumentFrame.h"
#include "document/IQVDocumentOutline.h"
#include "text/CQVText.h"
#include "text/LineBlock.h"
#include "text/TextFileR.h"

namespace {

bool IsIndentUnit(wchar_t c)
{
    return c == L'\t' || c == L' ' || c == 0x3000;
}

QVOutlineFactory g_outlineFactory = nullptr;

}  // namespace

void SetOutlineFactory(QVOutlineFactory factory)
{
    g_outlineFactory = factory;
}

QVOutlineFactory GetOutlineFactory()
{
    return g_outlineFactory;
}

// ---------------------------------------------------------------------------------------------

uint64_t CQVDocument::NextDocumentId()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

CQVDocument::CQVDocument() : m_endLine(nullptr, 0, QV_EOL_NONE)
{
    InitializeCriticalSection(&m_lock);
    m_lines.Append(new CQVLine(nullptr, 0, QV_EOL_NONE));
    m_defaultLineEnd = GetBuiltinDocumentFormat(0)->GetDocumentSettings()->DefaultEOL;
    m_hLoadEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    m_hOutlineEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (SUCCEEDED(m_worker.Initialize())) {
        m_worker.AddHandle(m_hLoadEvent, this, QV_WORKER_LOAD);
        m_worker.AddHandle(m_hOutlineEvent, this, QV_WORKER_OUTLINE);
    }
    m_autoSaveMark = m_undo.GetCurrentSerial();
    // From here a fault that ends the process writes the unsaved text of this document too.
    TrackCrashCopy(this);
}

CQVDocument::~CQVDocument()
{
    UntrackCrashCopy(this);
    m_lifeToken.reset();
    // The worker may be inside Execute reading lines or building the outline: it is asked to
    // stop and joined first, never terminated, and nothing below runs while it still can.
    // A worker waiting for this thread to take a query gives up once it sees the document closing.
    InterlockedExchange(&m_closing, 1);
    m_autoSaveArmed = false;
    if (m_hAutoSaveTimer)
        CancelWaitableTimer(m_hAutoSaveTimer);
    m_worker.Shutdown();
    if (m_hAutoSaveTimer)
        ::CloseHandle(m_hAutoSaveTimer);
    // The auto-save copy and the temporary copy for tools belong to this document alone.
    if (IsOwnCopy(m_autoSavePath))
        DeleteFileW(m_autoSavePath.c_str());
    if (IsOwnCopy(m_tempCopyPath))
        DeleteFileW(m_tempCopyPath.c_str());
    m_pOutline.reset();
    if (m_pFormat)
        m_pFormat->RemoveFormatEventer(m_formatLink);
    DetachFormatEventer(m_paintLink);
    m_pFormat = nullptr;
    {
        // All lines at once: a block of loaded lines goes whole with its last line.
        CarvedPieceRelease release;
        for (uint32_t i = 0, n = m_lines.GetSize(); i < n; ++i)
            delete m_lines[i];
        m_lines.Remove(0, m_lines.GetSize());
    }
    if (m_hLoadEvent)
        ::CloseHandle(m_hLoadEvent);
    if (m_hOutlineEvent)
        ::CloseHandle(m_hOutlineEvent);
    DeleteCriticalSection(&m_lock);
}

// ---- Line API ------------------------------------------------------------------------------

int32_t CQVDocument::GetLineCount()
{
    if (IsLoading()) {
        CSingleLock lock(&m_lock);
        if (IsLoading())
            return static_cast<int32_t>(m_published + 1);
    }
    return static_cast<int32_t>(m_lines.GetSize());
}

CQVLine* CQVDocument::GetLine(int32_t line)
{
    if (IsLoading()) {
        CSingleLock lock(&m_lock);
        if (IsLoading()) {
            // The published lines, then the line being read: empty until the store holds it.
            if (line < 0 || static_cast<uint32_t>(line) > m_published ||
                static_cast<uint32_t>(line) >= m_lines.GetSize())
                return &m_endLine;
            return m_lines[static_cast<uint32_t>(line)];
        }
    }
    if (line < 0 || line > LastLine())
        return nullptr;
    return LineAt(line);
}

int32_t CQVDocument::GetLineLength(int32_t line)
{
    CQVLine* p = GetLine(line);
    return p ? static_cast<int32_t>(p->GetLength()) : 0;
}

const wchar_t* CQVDocument::GetLineText(int32_t line)
{
    CQVLine* p = GetLine(line);
    return p ? p->GetText() : nullptr;
}

uint8_t* CQVDocument::GetLineAttributes(int32_t line)
{
    if (IsLoading()) {
        CSingleLock lock(&m_lock);
        if (IsLoading()) {
            CQVLine* p = GetLine(line);
            if (p == &m_endLine)
                return m_endLine.EnsureAttributes();
            return p->EnsureAttributes();
        }
    }
    if (line < 0 || line > LastLine())
        return nullptr;
    const int32_t later = m_parseLaterFrom.load();
    if (later >= 0 && line >= later) {
        CSingleLock lock(&m_lock);
        CatchUpParse(line);
    }
    CQVLine* p = LineAt(line);
    if (!(p->GetFlags() & QV_LINE_PARSED))
        ParseLines(line, line);
    return p->EnsureAttributes();
}

const uint8_t* CQVDocument::ReadLineAttributes(int32_t line)
{
    CSingleLock lock(&m_lock);
    if (IsLoading()) {
        CQVLine* p = GetLine(line);
        return p ? p->EnsureAttributes() : nullptr;
    }
    if (line < 0 || line > LastLine())
        return nullptr;
    CatchUpParse(line);
    CQVLine* p = LineAt(line);
    // A line a large change left unparsed takes the state the line above leaves it: its own
    // carried state is right once that line is parsed, which the change's end does again.
    if (!p->HasFlag(QV_LINE_PARSED))
        ParseRange(line, line, false);
    return p->EnsureAttributes();
}

int32_t CQVDocument::GetLineEnd(int32_t line)
{
    int32_t count = GetLineCount();
    if (count <= 0)
        return m_defaultLineEnd;
    if (line < 0 || line >= count)
        line = count - 1;
    CQVLine* p = GetLine(line);
    return p ? p->GetEol() : m_defaultLineEnd;
}

int32_t CQVDocument::SetLineEnd(int32_t line, int32_t kind)
{
    if (line < 0 || line > LastLine() || kind < QV_EOL_NONE || kind > QV_EOL_CR)
        return 0;
    CQVLine* p = LineAt(line);
    int32_t old = p->GetEol();
    {
        // The kind shares a byte with the flags a reader's parse sets under the lock.
        CSingleLock lock(&m_lock);
        p->SetEol(kind);
    }
    NotifyLineEndsChanged(line, 0);
    return old;
}

void CQVDocument::SetLineModified(int32_t line, bool modified)
{
    if (line < 0 || line > LastLine())
        return;
    CSingleLock lock(&m_lock);
    MarkLineModified(LineAt(line), modified);
}

int32_t CQVDocument::GetIndentLength(int32_t line)
{
    CQVLine* p = GetLine(line);
    if (!p)
        return 0;
    const wchar_t* t = p->GetText();
    int32_t n = 0, len = static_cast<int32_t>(p->GetLength());
    while (n < len && IsIndentUnit(t[n]))
        ++n;
    return n;
}

std::wstring CQVDocument::GetIndentString(int32_t line)
{
    CQVLine* p = GetLine(line);
    if (!p)
        return std::wstring();
    return std::wstring(p->GetText(), static_cast<size_t>(GetIndentLength(line)));
}

int32_t CQVDocument::GetRangeLength(const QV_TEXT_POS& from, const QV_TEXT_POS& to)
{
    int32_t count = GetLineCount();
    int32_t sum = 0;
    for (int32_t i = std::max(from.line, 0); i <= to.line && i < count; ++i) {
        int32_t len = GetLineLength(i);
        int32_t end = i == to.line ? std::min(std::max(to.column, 0), len) : len;
        int32_t begin = i == from.line ? std::min(std::max(from.column, 0), len) : 0;
        sum += std::max(end - begin, 0);
    }
    return sum;
}

void CQVDocument::GetRangeText(const QV_TEXT_POS& a, const QV_TEXT_POS& b, CQVText* text)
{
    if (!text || (a.line == b.line && a.column == b.column))
        return;
    QV_TEXT_POS from = a, to = b;
    if (IsTextPosBefore(to, from))
        std::swap(from, to);
    int32_t count = GetLineCount();
    int32_t last = std::min(to.line, count - 1);
    if (from.line < 0 || from.line > last)
        return;
    auto span = [&](int32_t i, CQVLine* p, int32_t* begin, int32_t* end) {
        int32_t len = static_cast<int32_t>(p->GetLength());
        *begin = i == from.line ? std::min(std::max(from.column, 0), len) : 0;
        *end = (i == to.line && to.column < len) ? std::max(to.column, *begin) : len;
    };
    // Sized beforehand so that every line lands in one chunk of the text.
    int64_t units = 0;
    for (int32_t i = from.line; i <= last; ++i) {
        int32_t begin, end;
        span(i, GetLine(i), &begin, &end);
        units += end - begin + 1;
    }
    text->Reserve(last - from.line + 2);
    if (units < INT32_MAX)
        text->AllocChunk(static_cast<int32_t>(units));
    for (int32_t i = from.line; i <= last; ++i) {
        CQVLine* p = GetLine(i);
        int32_t begin, end;
        span(i, p, &begin, &end);
        text->AddLine(p->GetText() + begin, end - begin, p->GetEol());
    }
}

std::wstring CQVDocument::GetRangeString(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    CQVText text;
    GetRangeText(a, b, &text);
    if (text.GetCount() == 0)
        return std::wstring();
    return std::wstring(text.GetLineText(0), static_cast<size_t>(text.GetLineLength(0)));
}

// ---- Format and identity -------------------------------------------------------------------

IQVDocumentFormat* CQVDocument::GetFormat()
{
    if (!m_pFormat) {
        AttachFormat(GetBuiltinDocumentFormat(m_builtinFormat));
        FormatDisplayMode();
    }
    return m_pFormat;
}

void CQVDocument::AttachFormat(IQVDocumentFormat* format)
{
    // Under the lock: the loader reads the format while it measures the text at the load's end,
    // and a format being deleted must be left before it goes.
    CSingleLock lock(&m_lock);
    if (!format || format == m_pFormat)
        return;
    if (m_pFormat)
        m_pFormat->RemoveFormatEventer(m_formatLink);
    m_pFormat = format;
    m_pFormat->AddFormatEventer(m_formatLink);
    CQVFormat* paint = format->GetFullFormat() ? nullptr : GetBuiltinDocumentFormat(0)->GetFullFormat();
    if (paint)
        AttachFormatEventer(m_paintLink, paint);
    else
        DetachFormatEventer(m_paintLink);
}

void CQVDocument::PaintFormatListener::OnFormatChanged(uint32_t bits)
{
    document->ResetAreas((bits & QV_FORMAT_CHANGE_FONT) == 0);
}

void CQVDocument::FormatDisplayMode()
{
    CSingleLock lock(&m_lock);
    int32_t mode = m_pFormat->GetDocumentSettings()->DisplayMode;
    if (mode < QV_DISPLAY_NORMAL || mode > QV_DISPLAY_TSV)
        mode = QV_DISPLAY_NORMAL;
    static const wchar_t separators[] = {0, L',', L'\t'};
    m_displayMode = mode;
    m_separator = separators[mode];
}

void CQVDocument::SetFormat(IQVDocumentFormat* format)
{
    if (!format)
        return;
    AttachFormat(format);
    FormatDisplayMode();
    UpdateAreaWrap();
    if (!DeferToLoadEnd(QV_LOADEND_PARSE | QV_LOADEND_WIDTHS)) {
        ParseLines(0, LastLine());
        UpdateColumnWidthsInRange(0, LastLine(), -1);
    }
    RecalcAreas(false);
    if (IQVDocumentOutline* outline = GetOutline())
        outline->UpdateSettings(false);
    RefreshOutline();
    ResetAreas();
}

void CQVDocument::OnFormatChanged(uint32_t bits)
{
    if (bits & QV_FORMAT_CHANGE_RECHOOSE) {
        // The format is being deleted: it is already off the manager's list, so choosing again
        // by the path finds another one.
        if (m_path.empty())
            ChooseFormatObject(GetBuiltinDocumentFormat(0));
        else
            ChooseFormat(m_path);
    }
    if (bits & QV_FORMAT_CHANGE_LAYOUT) {
        // The tab width is a layout value, and the indentation outline counts with it.
        if (!(bits & QV_FORMAT_CHANGE_OUTLINE)) {
            if (IQVDocumentOutline* outline = GetOutline())
                outline->UpdateSettings(false);
        }
        UpdateAreaWrap();
        RecalcAreas(false);
        if (!DeferToLoadEnd(QV_LOADEND_WIDTHS))
            UpdateColumnWidthsInRange(0, LastLine(), -1);
    }
    if ((bits & QV_FORMAT_CHANGE_COMMENTS) && !DeferToLoadEnd(QV_LOADEND_PARSE))
        ParseLines(0, LastLine());
    if (bits & QV_FORMAT_CHANGE_OUTLINE) {
        if (IQVDocumentOutline* outline = GetOutline())
            outline->UpdateSettings(false);
        RefreshOutline();
    }
    // A marker, a colour or a wrap column leaves the font, and the zoom the user chose with it.
    ResetAreas((bits & (QV_FORMAT_CHANGE_FONT | QV_FORMAT_CHANGE_RECHOOSE)) == 0);
}

std::wstring CQVDocument::CopyPathName() const
{
    std::lock_guard<std::mutex> hold(m_pathLock);
    return m_path;
}

void CQVDocument::SetPathName(const std::wstring& path)
{
    std::lock_guard<std::mutex> hold(m_pathLock);
    m_path = path;
}

std::wstring CQVDocument::GetFolder() const
{
    return GetFileFolder(m_path);
}

int32_t CQVDocument::GetCharCode()
{
    if (!m_path.empty())
        return m_charCode;
    switch (Settings()->DefaultCharCode) {
    case 2: return -932;
    case 3: return -933;
    case 4: return -65001;
    case 5: return 65000;
    case 6: return -6;
    case 7: return -5;
    case 8: return -10;
    case 9: return -9;
    default: return 932;
    }
}

int32_t CQVDocument::GetCharCodeIndex()
{
    if (m_path.empty())
        return Settings()->DefaultCharCode;
    switch (m_charCode) {
    case 932: return 1;
    case -932: return 2;
    case -933: return 3;
    case 65001: case -65001: return 4;
    case 65000: return 5;
    case -6: case -4: return 6;
    case -5: case -3: return 7;
    case -10: case -8: return 8;
    case -9: case -7: return 9;
    default: return 0;
    }
}

// ---- Changes, undo, modified flag ----------------------------------------------------------

bool CQVDocument::ExecuteCommand(CQVCmdBase* command, bool wantInverse)
{
    // While the loader appends, a change would be mixed into its lines; while an elevated save
    // waits for the helper, the text on its way to disk must not change.
    if (!command || !CanChangeText())
        return false;
    {
        // Counts the pieces this change gives back, and no other thread's.
        CarvedPieceRelease release;
        std::unique_ptr<CQVCmdBase> inverse = command->Execute(this, wantInverse);
        if (inverse)
            m_undo.Add(std::move(inverse));
        MoveLinesOutOfSparseBlocks(release.GetReleased());
    }
    if (!IsModified()) {
        m_stateFlags |= 1;
        for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
            e->OnModifiedChanged(1);
    }
    return true;
}

void CQVDocument::SetModified(bool modified)
{
    if (IsModified() == modified)
        return;
    m_stateFlags = modified ? (m_stateFlags | 1) : (m_stateFlags & ~1);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnModifiedChanged(modified ? 1 : 0);
}

bool CQVDocument::Undo()
{
    CarvedPieceRelease release;
    if (!CanChangeText() || !m_undo.Undo(this))
        return false;
    SetModified(!m_undo.IsCurrentSaved());
    MoveLinesOutOfSparseBlocks(release.GetReleased());
    return true;
}

bool CQVDocument::Redo()
{
    CarvedPieceRelease release;
    if (!CanChangeText() || !m_undo.Redo(this))
        return false;
    SetModified(!m_undo.IsCurrentSaved());
    MoveLinesOutOfSparseBlocks(release.GetReleased());
    return true;
}

void CQVDocument::ClearUndo()
{
    {
        // The pieces the steps give back go back block by block.
        CarvedPieceRelease release;
        m_undo.Clear();
        MoveLinesOutOfSparseBlocks(release.GetReleased());
    }
    // Lines deleted for undo left their blocks as they went, so a block may have thinned out after
    // the last pass went by it: one whole pass from the top, slice by slice.
    if (CanChangeText()) {
        // Edits on other threads move the cursor under the lock.
        CSingleLock lock(&m_lock);
        m_moveCursor = 0;
        m_piecesReleasedHere = 0;
    }
    while (m_moveCursor != kNoMove && CanChangeText())
        MoveLinesSlice();
}

void CQVDocument::MoveLinesOutOfSparseBlocks(size_t released)
{
    m_piecesReleasedHere += released;
    // Not while a load appends or a save in another process reads the text.
    if (!CanChangeText())
        return;
    {
        // A load or a clearing since the last look put new lines in: the count and the cursor
        // belonged to the old ones.
        CSingleLock lock(&m_lock);
        if (m_moveEditsFrom != m_editsKnownFrom) {
            m_moveEditsFrom = m_editsKnownFrom;
            m_moveCursor = kNoMove;
            m_piecesReleasedHere = released;
        }
    }
    if (m_moveCursor == kNoMove) {
        if (m_piecesReleasedHere < std::max<size_t>(m_lines.GetSize() / 4, 1024))
            return;
        m_piecesReleasedHere = 0;
        m_moveCursor = 0;
    }
    MoveLinesSlice();
}

void CQVDocument::MoveLinesSlice()
{
    // Declared first, so the emptied steps of the blocks left are given back after the lock.
    CarvedPieceRelease release;
    CSingleLock lock(&m_lock);
    // Edits between slices move the cursor with the lines (RecordLineEdit).
    const uint32_t count = m_lines.GetSize();
    const uint32_t begin = std::min(m_moveCursor, count);
    const uint32_t end = begin + std::min(kMoveSliceLines, count - begin);
    int32_t firstMoved = -1, lastMoved = -1;
    size_t copied = 0;  // bytes of carved text copied in this slice
    bool failed = false;
    uint32_t i = begin;
    for (; i < end && copied < kMoveSliceBytes; ++i) {
        CQVLine*& line = m_lines[i];
        if (!line->IsInSparseBlock())
            continue;
        const size_t bytes = line->IsTextCarved() ? size_t(line->GetLength()) * sizeof(wchar_t) : 0;
        CQVLine* moved;
        try {
            moved = line->MoveToPool();
        } catch (const std::bad_alloc&) {
            failed = true;  // the lines not moved stay as they are
            break;
        }
        copied += bytes;
        if (firstMoved < 0)
            firstMoved = static_cast<int32_t>(i);
        lastMoved = static_cast<int32_t>(i);
        delete line;
        line = moved;
    }
    m_moveCursor = failed || i >= count ? kNoMove : i;
    if (firstMoved >= 0)
        TellTextMoved(firstMoved, lastMoved);
}

void CQVDocument::TellTextMoved(int32_t first, int32_t last)
{
    // Readers that keep pointers into line text between lock holds (a view's display list) see a
    // new serial. No thread made it, so no view takes it for its own edit and keeps rows it laid
    // out before; the lines' text reads the same, so a reader following the changes line by line
    // copies these lines again and nothing else.
    TouchText();
    m_textChanger = 0;
    RecordLineEdit(first, last, last);
}

// ---- Registration --------------------------------------------------------------------------

void CQVDocument::AddEventer(CQVDocumentEventer* eventer)
{
    if (!eventer)
        return;
    std::lock_guard<std::mutex> guard(m_eventerLock);
    m_eventers.push_back(eventer);
}

void CQVDocument::RemoveEventer(CQVDocumentEventer* eventer)
{
    std::unique_lock<std::mutex> guard(m_eventerLock);
    m_eventers.erase(std::remove(m_eventers.begin(), m_eventers.end(), eventer), m_eventers.end());
    // A listener in its own notice on this thread is leaving from inside it: nothing to wait for.
    const DWORD self = GetCurrentThreadId();
    m_eventerCallDone.wait(guard, [&] { return m_eventerInCall != eventer || m_eventerCallThread == self; });
}

void CQVDocument::AddArea(IQVDocumentArea* area)
{
    CSingleLock lock(&m_lock);
    if (area)
        m_areas.push_back(area);
}

void CQVDocument::RemoveArea(IQVDocumentArea* area)
{
    CSingleLock lock(&m_lock);
    m_areas.erase(std::remove(m_areas.begin(), m_areas.end(), area), m_areas.end());
}

void CQVDocument::AddViewWindow(HWND hwnd)
{
    if (hwnd && std::find(m_viewWindows.begin(), m_viewWindows.end(), hwnd) == m_viewWindows.end())
        m_viewWindows.push_back(hwnd);
}

void CQVDocument::RemoveViewWindow(HWND hwnd)
{
    m_viewWindows.erase(std::remove(m_viewWindows.begin(), m_viewWindows.end(), hwnd), m_viewWindows.end());
}

void CQVDocument::PostToViewWindows(UINT message, WPARAM wParam)
{
    for (HWND hwnd : m_viewWindows)
        PostMessageW(hwnd, message, wParam, 0);
}

void CQVDocument::AddFrame(IQVDocumentFrame* frame, bool attach)
{
    if (!frame)
        return;
    m_frames.push_back(frame);
    if (attach) {
        if (IQVDocumentArea* area = frame->GetArea())
            area->RecalcAll(false);
        HWND view = frame->GetViewWindow();
        for (CQVDocumentEventer* e : m_eventers) {
            if (e->GetOwnerWindow() == view) {
                QV_DOCUMENT_OPEN_INFO empty;
                e->OnLoadProgress(QV_LOADPROGRESS_LINES, &empty);
                e->OnLoadProgress(QV_LOADPROGRESS_COMPLETE, nullptr);
                break;
            }
        }
        if (IQVDocumentOutline* outline = GetOutline())
            outline->NotifyRebuild();
    }
    if (m_frames.size() >= 2) {
        for (IQVDocumentFrame* f : m_frames)
            f->UpdateTitle();
    }
}

void CQVDocument::RemoveFrame(IQVDocumentFrame* frame)
{
    auto it = std::find(m_frames.begin(), m_frames.end(), frame);
    if (it == m_frames.end())
        return;
    m_frames.erase(it);
    for (IQVDocumentFrame* f : m_frames)
        f->UpdateTitle();
}

// ---- Notices -------------------------------------------------------------------------------

void CQVDocument::SuspendNotify()
{
    ++m_suspendCount;
}

void CQVDocument::ResumeNotify()
{
    if (m_suspendCount > 0)
        --m_suspendCount;
    if (m_suspendCount == 0) {
        FlushTextChanged();
        FlushLineEndsChanged();
    }
}

namespace {
bool SameRow(const QV_TEXT_POS& a, const QV_TEXT_POS& b)
{
    return a.line == b.line && a.subRow == b.subRow;
}
}  // namespace

void CQVDocument::ForgetLineEdits()
{
    m_lineEdits.clear();
    m_editsKnownFrom = ++m_editCount;
    m_editOpen = false;
}

void CQVDocument::RecordLineEdit(int32_t first, int32_t oldLast, int32_t newLast)
{
    if (m_lineEdits.size() >= kKeptLineEdits)
        m_lineEdits.erase(m_lineEdits.begin(), m_lineEdits.begin() + kKeptLineEdits / 2);  // the older half at once
    const uint32_t serial = m_textSerial.load();
    m_lineEdits.push_back({{first, oldLast, newLast}, m_editOpen ? m_editFrom : serial, serial, LastLine() + 1});
    m_editOpen = false;
    ++m_editCount;
    if (m_parseSuspend > 0) {
        // The changed lines stay one range, followed as the lines below them move.
        if (m_largeFirst < 0) {
            m_largeFirst = first;
            m_largeLast = newLast;
        } else {
            m_largeLast = m_largeLast > oldLast ? m_largeLast + newLast - oldLast : newLast;
            m_largeFirst = std::min(m_largeFirst, first);
        }
    }
    // A pass's next slice starts at the same line as before the edit: lines below the edit move
    // with it, and edited lines the pass had gone past are looked at again.
    if (m_moveCursor != kNoMove && first >= 0 && uint32_t(first) < m_moveCursor) {
        if (int64_t(m_moveCursor) > oldLast)
            m_moveCursor = uint32_t(std::max<int64_t>(int64_t(m_moveCursor) + newLast - oldLast, first));
        else
            m_moveCursor = uint32_t(first);
    }
}

void CQVDocument::NotifyTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                    int32_t spill, uint8_t follow, uint8_t flag2)
{
    if (m_outlineSuspend < 1) {
        if (IQVDocumentOutline* outline = GetOutline())
            outline->OnTextChanged(start, oldEnd, newEnd, spill, follow, flag2);
    }
    if (m_suspendCount < 1) {
        ShiftBookmarks(start, oldEnd, newEnd);
        for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
            e->OnTextChanged(start, oldEnd, newEnd, spill, follow, flag2);
        return;
    }
    PendingChange& p = m_pending;
    if (p.none) {
        p.start = start;
        p.oldEnd = oldEnd;
        p.newEnd = newEnd;
        p.spill = spill;
        p.follow = follow;
        p.flag2 = flag2;
        p.none = 0;
        return;
    }
    // Two edits on one row in a row (typing) keep the later edit's ends.
    if (follow && SameRow(p.oldEnd, p.newEnd) && SameRow(oldEnd, newEnd) && IsTextPosBefore(p.newEnd, newEnd)) {
        p.oldEnd = oldEnd;
        p.newEnd = newEnd;
    } else {
        // Otherwise the pending range grows to cover this change too. A change without the
        // follow byte is covered as well: dropping it would leave the views unaware of text
        // that did change; it only does not move their caret.
        if (IsTextPosBefore(start, p.start)) {
            if (!SameRow(start, p.start))
                p.spill = 1;
            p.start = start;
        }
        bool removed = oldEnd.line != start.line || oldEnd.column != start.column;
        if (removed && IsTextPosBefore(p.oldEnd, oldEnd))
            p.oldEnd = oldEnd;
        if (IsTextPosBefore(p.newEnd, newEnd))
            p.newEnd = newEnd;
    }
    if (spill)
        p.spill = 1;
    if (follow) {
        if (!p.follow)
            p.follow = follow;
        if (flag2)
            p.flag2 = flag2;
    }
}

void CQVDocument::FlushTextChanged()
{
    if (m_pending.none)
        return;
    PendingChange p = m_pending;
    m_pending = PendingChange();
    int32_t last = LastLine();
    if (p.newEnd.line > last) {
        p.newEnd = MakeTextPos(static_cast<int32_t>(LineAt(last)->GetLength()), last);
    }
    ShiftBookmarks(p.start, p.oldEnd, p.newEnd);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnTextChanged(p.start, p.oldEnd, p.newEnd, p.spill, p.follow, p.flag2);
}

void CQVDocument::NotifyLineEndsChanged(int32_t line, int32_t documentWide)
{
    if (IsLoading())
        return;
    if (m_suspendCount > 0) {
        if (line != -1)
            m_pendingLineEnds.push_back(line);
        if (documentWide)
            m_pendingDocumentWide = documentWide;
        return;
    }
    std::vector<int32_t> lines;
    if (line != -1)
        lines.push_back(line);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnLineEndsChanged(lines, documentWide);
}

void CQVDocument::FlushLineEndsChanged()
{
    if (m_pendingLineEnds.empty() && !m_pendingDocumentWide)
        return;
    std::vector<int32_t> lines;
    lines.swap(m_pendingLineEnds);
    int32_t wide = m_pendingDocumentWide;
    m_pendingDocumentWide = 0;
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnLineEndsChanged(lines, wide);
}

void CQVDocument::NotifyLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info)
{
    // Told from the worker while a window may close on the UI thread: each listener only while it
    // is still listed, and RemoveEventer waits for the call.
    std::vector<CQVDocumentEventer*> listeners;
    {
        std::lock_guard<std::mutex> guard(m_eventerLock);
        listeners = m_eventers;
    }
    for (CQVDocumentEventer* e : listeners) {
        {
            std::lock_guard<std::mutex> guard(m_eventerLock);
            if (std::find(m_eventers.begin(), m_eventers.end(), e) == m_eventers.end())
                continue;
            m_eventerInCall = e;
            m_eventerCallThread = GetCurrentThreadId();
        }
        e->OnLoadProgress(kind, info);
        {
            std::lock_guard<std::mutex> guard(m_eventerLock);
            m_eventerInCall = nullptr;
        }
        m_eventerCallDone.notify_all();
    }
}

// ---- Areas ---------------------------------------------------------------------------------

void CQVDocument::RecalcAreas(bool forced)
{
    CSingleLock lock(&m_lock);
    for (IQVDocumentArea* a : m_areas)
        a->RecalcAll(forced);
}

void CQVDocument::RemoveRowCounts(int32_t first, int32_t last)
{
    if (IsLoading())
        return;
    CSingleLock lock(&m_lock);
    for (IQVDocumentArea* a : m_areas)
        a->RemoveRowCount(first, last);
}

void CQVDocument::LineTextChanged(int32_t line, int32_t oldStamp, int32_t column)
{
    CSingleLock lock(&m_lock);
    for (IQVDocumentArea* a : m_areas)
        a->LineTextChanged(line, oldStamp, column);
}

void CQVDocument::AddRowCounts(int32_t first, int32_t last)
{
    if (IsLoading())
        return;
    CSingleLock lock(&m_lock);
    for (IQVDocumentArea* a : m_areas)
        a->AddRowCount(first, last);
}

void CQVDocument::UpdateAreaWrap()
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = Settings();
    const QV_DOCUMENT_FORMAT_SETTINGS& s = *held;
    bool on = s.TurnLine != 0;
    CSingleLock lock(&m_lock);
    for (IQVDocumentArea* a : m_areas)
        a->SetWrap(on, on ? s.LineLimit : 0, s.TurnLine);
}

void CQVDocument::ResetAreas(bool keepZoom)
{
    int32_t charGap = Settings()->CharGap;
    {
        CSingleLock lock(&m_lock);
        for (IQVDocumentArea* a : m_areas) {
            if (!keepZoom)
                a->SetZoom(100);
            a->CreateFonts();
            int w = 0, h = 0;
            if (a->GetRenderCellSize(&w, &h))
                a->SetCellMetrics(w + charGap, h + 1);
            if (HWND hwnd = a->GetWindow())
                PostMessageW(hwnd, WM_QV_AREA_RELAYOUT, 0, 0);
        }
    }
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnFormatReset();
}

// ---- Outline, worker, load state -----------------------------------------------------------

IQVDocumentOutline* CQVDocument::GetOutline()
{
    if (!m_pOutline && g_outlineFactory) {
        HANDLE timer = nullptr;
        {
            // The worker's outline pass and the UI thread's first edit may both ask first.
            CSingleLock lock(&m_lock);
            if (m_pOutline)
                return m_pOutline.get();
            m_pOutline.reset(g_outlineFactory(this));
            if (m_pOutline)
                timer = m_pOutline->GetTimerHandle();
        }
        // Registering waits for the worker to take the handle up, and the worker may itself be
        // waiting for the lock: it is taken up only after the lock is let go.
        if (timer)
            m_worker.AddHandle(timer, this, QV_WORKER_OUTLINE_TIMER);
    }
    return m_pOutline.get();
}

void CQVDocument::RefreshOutline()
{
    const bool onWorker = GetCurrentThreadId() == m_worker.GetThreadId();
    if (!EnterLoadState(QV_LOAD_OUTLINE)) {
        // A load or an outline pass is under way and its state is not ours to end. The pass a
        // finished load leaves to the worker is run here; otherwise the worker makes a pass
        // after the running one (a load always ends with one).
        const bool passAfterLoad = onWorker && GetLoadState() == QV_LOAD_OUTLINE && !IsLoadRunning();
        if (!passAfterLoad) {
            if (!onWorker)
                SetEvent(m_hOutlineEvent);
            return;
        }
    }
    if (IQVDocumentOutline* outline = GetOutline())
        outline->Build(1);
    SetLoadState(QV_LOAD_IDLE);
}

bool CQVDocument::EnterLoadState(int32_t state)
{
    CSingleLock lock(&m_lock);
    int32_t idle = QV_LOAD_IDLE;
    if (!m_loadState.compare_exchange_strong(idle, state))
        return false;
    if (state == QV_LOAD_LOADING) {
        StartPublishing();
        m_loadRunning = true;
    }
    return true;
}

bool CQVDocument::DeferToLoadEnd(uint32_t work)
{
    CSingleLock lock(&m_lock);
    if (!m_loadRunning)
        return false;
    m_loadEndWork |= work;
    return true;
}

void CQVDocument::FinishLoad()
{
    for (;;) {
        uint32_t work;
        {
            // The flag falls under the lock in which no work was found, so a change made after
            // that sees the text as the UI thread's and does its own work.
            CSingleLock lock(&m_lock);
            work = m_loadEndWork;
            m_loadEndWork = 0;
            if (!work) {
                m_loadRunning = false;
                return;
            }
        }
        if (work & QV_LOADEND_PARSE)
            ParseLines(0, LastLine());
        if (work & QV_LOADEND_WIDTHS) {
            UpdateColumnWidths(-1);
            UpdateLineWidths();
        }
    }
}

HRESULT CQVDocument::Execute(DWORD_PTR param, HANDLE hObject)
{
    switch (param) {
    case QV_WORKER_LOAD:
        DoOpen();
        break;
    case QV_WORKER_AUTOSAVE:
        CheckAutoSave();
        break;
    case QV_WORKER_OUTLINE:
        RefreshOutline();
        break;
    case QV_WORKER_OUTLINE_TIMER:
        if (hObject)
            CancelWaitableTimer(hObject);
        if (m_pOutline)
            m_pOutline->Build(2);
        break;
    default:
        break;
    }
    return S_OK;
}

void CQVDocument::SetLoadState(int32_t state)
{
    int32_t old = m_loadState;
    {
        // Readers that found the state loading read the published lines under this lock; from
        // the next state on they read the live lines.
        CSingleLock lock(&m_lock);
        if (state == QV_LOAD_LOADING && old != QV_LOAD_LOADING)
            StartPublishing();
        m_loadState = state;
    }
    if (old == QV_LOAD_LOADING && state != QV_LOAD_LOADING)
        RecalcAreas(true);
}

uint32_t CQVDocument::GetLineTableRoom()
{
    CSingleLock lock(&m_lock);
    return m_lines.GetCapacity() - m_lines.GetSize();
}

void CQVDocument::ReserveLines(uint32_t n)
{
    if (n <= m_lines.GetCapacity())
        return;
    // With the caret far down the first notice comes millions of lines into the file: copying
    // their slots under the lock would hold up every reader for as long.
    GapBuffer<CQVLine*> grown;
    FillLargerLineTable(grown, m_lines.GetSize(), n);
    CSingleLock lock(&m_lock);
    m_lines.Swap(grown);  // the old array, now in grown, owns nothing: freed after the lock
}

void CQVDocument::FillLargerLineTable(GapBuffer<CQVLine*>& grown, uint32_t kept, uint32_t capacity) const
{
    grown.Reserve(capacity);
    for (uint32_t i = 0; i < kept; ++i)
        grown.Append(m_lines[i]);
}

void CQVDocument::TouchText()
{
    const uint32_t serial = m_textSerial.load() + 1;
    m_textSerial.store(serial);
    if (!m_editOpen) {
        m_editOpen = true;
        m_editFrom = serial - 1;
    }
    // A load's changes are not told line by line.
    if (IsLoading())
        ForgetLineEdits();
    const DWORD thread = GetCurrentThreadId();
    if (thread != m_textChanger) {
        m_textChanger = thread;
        m_textChangerFrom = serial;
    }
}

bool CQVDocument::IsTextChangedOnlyBy(DWORD thread, uint32_t since) const
{
    const uint32_t serial = m_textSerial.load();
    if (serial == since)
        return true;
    return m_textChanger == thread && m_textChangerFrom - 1 <= since && since < serial;
}

void CQVDocument::StartPublishing()
{
    // The text a load begins with reads as before; its last line is where appending goes on.
    CSingleLock lock(&m_lock);
    m_published = m_lines.GetSize() - 1;
}

void CQVDocument::PublishLines()
{
    CSingleLock lock(&m_lock);
    m_published = m_lines.GetSize();
}
