// CQVDocument: opening a file and loading it on the worker, the file lock, change detection
// and reload.
#include "document/CQVDocument.h"
#include <algorithm>
#include <new>
#include <vector>
#include "text/CharClass.h"
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "base/Folders.h"
#include "text/CharCode.h"
#include "document/CQVCmdWholeText.h"
#include "document/IQVDocumentHost.h"
#include "document/IQVDocumentOutline.h"
#include "text/LineBlock.h"
#include "text/LoadWorkers.h"
#include "text/ParallelTextReader.h"
#include "text/TextFileR.h"

namespace {

// The id a character-code choice reads with (0: detect, or no fallback).
int32_t ChoiceToReadId(int32_t choice)
{
    switch (choice) {
    case 1: return 932;
    case 2: return -932;
    case 3: return -933;
    case 4: return 65001;
    case 5: return 65000;
    case 6: return -6;
    case 7: return -5;
    case 8: return -10;
    case 9: return -9;
    default: return 0;
    }
}

// The lines a file probably holds, from the line ends in samples spread over it, and an eighth
// more; never more than the file could hold (every line but the last ends in at least one unit).
// A wrong guess costs only memory: the line table grows when the lines outnumber it.
uint32_t EstimateLineCount(const FileR& file, int32_t code)
{
    size_t unit = 1;
    bool bigEndian = false;
    switch (code) {
    case QV_CP_UTF16LE: case QV_CP_UTF16LE_BOM: unit = 2; break;
    case QV_CP_UTF16BE: case QV_CP_UTF16BE_BOM: unit = 2, bigEndian = true; break;
    case QV_CP_UTF32LE: case QV_CP_UTF32LE_BOM: unit = 4; break;
    case QV_CP_UTF32BE: case QV_CP_UTF32BE_BOM: unit = 4, bigEndian = true; break;
    default: break;
    }
    const uint8_t* const bytes = file.GetView();
    const uint64_t units = file.GetSize() / unit;
    auto at = [&](uint64_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < unit; ++k)
            v |= uint32_t(bytes[i * unit + k]) << (8 * (bigEndian ? unit - 1 - k : k));
        return v;
    };
    constexpr uint64_t kSamples = 32, kSampleUnits = 16384;
    uint64_t ends = 0, seen = 0;
    for (uint64_t s = 0; s < kSamples; ++s) {
        const uint64_t from = units * s / kSamples;
        const uint64_t to = std::min(units, from + kSampleUnits);
        for (uint64_t i = from; i < to; ++i) {
            const uint32_t u = at(i);
            if (u == '\n' || (u == '\r' && (i + 1 == to || at(i + 1) != '\n')))
                ++ends;
        }
        seen += to - from;
    }
    if (seen == 0)
        return 1;
    const uint64_t estimate = ends * units / seen;
    return static_cast<uint32_t>(std::min<uint64_t>({estimate + estimate / 8 + 1024, units + 1, 0x7FFFFFF0u}));
}

// requested: the id to read with (0 detects); defaultChoice: the format's choice detection falls back to.
std::unique_ptr<TextFileR> OpenReader(const std::wstring& path, int32_t requested, int32_t defaultChoice,
                                      DWORD& error)
{
    int32_t fallback = ChoiceToReadId(defaultChoice);
    auto reader = std::make_unique<TextFileR>(requested, fallback ? fallback : 932);
    if (path.empty() || !reader->Open(path.c_str())) {
        error = path.empty() ? ERROR_INVALID_NAME : reader->GetError();
        if (error == ERROR_SUCCESS)
            error = ERROR_READ_FAULT;
        return nullptr;
    }
    error = ERROR_SUCCESS;
    return reader;
}

}  // namespace

// ---- Opening -------------------------------------------------------------------------------

IQVDocumentFormat* CQVDocument::FindFormat(const std::wstring& name)
{
    return GetDocumentHost()->GetFormatForFile(GetFormatExtension(name));
}

HRESULT CQVDocument::Open(const std::wstring& path, const QV_DOCUMENT_OPEN_INFO& info, int32_t choice)
{
    // The worker owns the reader of a load in progress, and an outline pass still running would
    // put the state back to idle under a new load.
    if (GetLoadState() != QV_LOAD_IDLE || !CanChangeText())
        return E_FAIL;
    const std::wstring& name = info.typeExtension.empty() ? path : info.typeExtension;
    IQVDocumentFormat* format = FindFormat(name);
    int32_t defaultChoice = (format ? format : GetFormat())->GetDocumentSettings()->DefaultCharCode;
    // The file is opened before anything of the document changes, so a failure leaves it whole.
    DWORD error = ERROR_SUCCESS;
    std::unique_ptr<TextFileR> reader = OpenReader(path, ChoiceToReadId(choice), defaultChoice, error);
    if (!reader) {
        m_openError = error;
        return E_FAIL;
    }
    // The worker's outline pass may have taken the idle state meanwhile.
    if (!EnterLoadState(QV_LOAD_LOADING))
        return E_FAIL;
    m_openError = ERROR_SUCCESS;
    m_path = path;
    m_openInfo = info;
    m_backupTaken = false;
    ChooseFormat(name);
    BeginLoad(std::move(reader), false);
    return S_OK;
}

void CQVDocument::BeginLoad(std::unique_ptr<TextFileR> reader, bool reload)
{
    m_charCode = reader->GetCharCode();
    m_loadCut = false;
    m_loadInexact = false;
    // The first line's end becomes the document's line end before any line is there. Its buffer
    // goes at once: the load reads with buffers of its own, and would keep the reader's to its end.
    int32_t eol = QV_EOL_NONE;
    {
        const std::unique_ptr<wchar_t[]> buffer(new wchar_t[TextFileR::kLineBufferUnits]);
        reader->ReadBuf(buffer.get(), TextFileR::kLineBufferUnits, eol);
    }
    if (eol != QV_EOL_NONE && !reload) {
        m_defaultLineEnd = eol;
        NotifyLineEndsChanged(-1, 1);
    }
    reader->Rewind();
    m_pReader = std::move(reader);
    RecordFileTime();
}

namespace {
// Sizes the line table of a document loading the file for the lines its samples promise.
void ReserveForFile(CQVDocument& document, const TextFileR& reader)
{
    if (reader.GetFile().GetSize() <= 1048576)
        return;
    // Sized once, so appending rarely grows the slot array, and from the file's own lines: a
    // fixed number of lines a MB committed a tenth to two fifths of the table for nothing
    // (Japanese prose in Shift_JIS, UTF-16, UTF-8) and had a file of short lines grow and copy it
    // again and again. It is done after the first notice, which the samples of the file would
    // otherwise hold up. The lines there by then, millions when the caret is far down, are copied
    // into the larger table outside the lock; readers wait only for the swap.
    try {
        document.ReserveLines(EstimateLineCount(reader.GetFile(), reader.GetCharCode()));
    } catch (const std::bad_alloc&) {
        // Only a head start: the table grows as lines come, as far as memory allows.
    }
}
}  // namespace

void CQVDocument::DoOpen()
{
    std::unique_ptr<TextFileR> reader = std::move(m_pReader);
    if (!reader)
        return;  // the event fired without an opened file: there is nothing to load
    QV_DOCUMENT_OPEN_INFO info = m_openInfo;
    int64_t target = static_cast<int64_t>(std::max(info.caretLine, info.topLine)) + 10000;
    NotifyLoadProgress(QV_LOADPROGRESS_BEGIN, &info);

    int32_t tab;
    {
        CSingleLock lock(&m_lock);  // the UI thread may be attaching another format
        tab = Settings()->TabWidth;
    }
    // The text width is counted as the lines are made, while their text is at hand: a pass over
    // every line at the end costs more than reading the file. A format or display-mode change
    // during the load has the widths counted again at its end.
    int32_t widest = 0;
    const int32_t first = m_defaultLineEnd;
    int32_t mixed = 0;
    int64_t lines = 0;               // lines a line end closed
    int32_t firstEol = QV_EOL_NONE;  // the last line takes the kind of the first line's end
    bool notified = false;
    bool replace = true;
    bool lastMade = false;  // the line the end of the data closed is made
    auto cutShort = [this](DWORD reason) {
        m_loadCut = true;
        m_openError = reason;
    };
    // The workers decode the file run by run and make its lines; the runs come here in order and
    // go into the line store one at a time, so the lock is taken once per run, not once per line.
    ParallelTextReader::Run run;
    RunLines& batch = run.lines;
    // The part of a run on its way into the line store; its lines are deleted with it unless stored.
    struct Share {
        std::vector<CQVLine*> lines;
        ~Share()
        {
            for (CQVLine* line : lines)
                delete line;
        }
    } share;
    const size_t kAppendLines = 4096;
    // The last line waits here until it has taken the first line's kind.
    std::unique_ptr<CQVLine> lastLine;
    bool exact = true;
    {
        ParallelTextReader runs(*reader, GetLoadWorkerCount(), first, tab);
        // Memory that runs out on the way (a line longer than any line can hold counts so too)
        // ends the load: the lines made so far stay, and the file is never saved over.
        try {
            while (runs.Next(run)) {
                if (IsClosing()) {
                    cutShort(ERROR_OPERATION_ABORTED);  // the document is going: no more lines
                    run.Clear();
                    break;
                }
                widest = std::max(widest, run.widest);
                if (run.mixed)
                    mixed = 1;
                if (!batch.empty() && lines == 0)
                    firstEol = batch.front()->GetEol();
                if (run.last && !batch.empty()) {
                    lastLine.reset(batch.TakeBack());
                    lastMade = true;
                }
                // A share at a time: when the line table cannot grow to take a whole run, the
                // lines of the shares before stay; and a share ends at the line a notice is due
                // after, so that the notices come at the same lines whatever the runs are.
                while (!batch.empty()) {
                    size_t n = std::min(kAppendLines, batch.size());
                    if (lines <= target)
                        n = std::min<size_t>(n, static_cast<size_t>(target + 1 - lines));
                    batch.TakeFront(n, share.lines);  // now the share's
                    AppendLoadedLines(share.lines, replace);
                    replace = false;
                    lines += static_cast<int64_t>(n);
                    if (lines > target) {
                        m_defaultLineEnd = first;
                        PublishLines();
                        NotifyLoadProgress(QV_LOADPROGRESS_LINES, &info);
                        target += 100000;
                        if (!notified) {
                            notified = true;
                            info.placed = 1;
                            m_openInfo.placed = 1;
                            ReserveForFile(*this, *reader);
                        }
                    }
                }
                if (run.error != ERROR_SUCCESS) {
                    cutShort(run.error);
                    break;
                }
            }
            if (!lastMade && !m_loadCut && runs.GetError() != ERROR_SUCCESS)
                cutShort(runs.GetError());
        } catch (const std::bad_alloc&) {
            cutShort(ERROR_NOT_ENOUGH_MEMORY);
        }
        exact = runs.IsExact();
        if (!lastMade && !m_loadCut)
            cutShort(ERROR_READ_FAULT);  // the reading ended without the last line
    }
    // A cut load ends with an empty line after the lines it made. The last line, which no line
    // end closed, takes the kind of the first line's end, as a line split off by a line end does.
    try {
        run.Clear();
        if (!lastLine)
            lastLine.reset(new CQVLine(nullptr, 0, QV_EOL_NONE));
        lastLine->SetEol(firstEol);
        Share tail;
        tail.lines.push_back(lastLine.get());
        lastLine.release();
        AppendLoadedLines(tail.lines, replace);
    } catch (const std::bad_alloc&) {
        // The line table cannot grow to take them: the load ends with the lines already in it.
        cutShort(ERROR_NOT_ENOUGH_MEMORY);
    }
    m_mixedLineEnds = mixed;
    m_loadInexact = !exact;
    reader->Close();
    reader.reset();
    SetLoadState(QV_LOAD_OUTLINE);
    UpdateColumnWidths(-1);
    WidenText(widest);
    if (!notified)
        NotifyLoadProgress(QV_LOADPROGRESS_LINES, &info);
    else
        NotifyLoadProgress(QV_LOADPROGRESS_END, nullptr);
    if (!LockFile()) {
        m_readOnly = 1;
        GetDocumentHost()->SendQuery(QV_QUERY_WRITE_PROTECTED, this);
    }
    FinishLoad();
    NotifyLoadProgress(QV_LOADPROGRESS_COMPLETE, &info);
    SetEvent(m_hOutlineEvent);
}

void CQVDocument::AppendLoadedLines(std::vector<CQVLine*>& batch, bool replace)
{
    // Only the loader changes the line store during a load and readers only read it, so a larger
    // table is filled outside the lock and the lock is held for the swap alone: readers never
    // wait for a copy of the whole table. Appending behind the last line keeps the gap at the end,
    // and n appends need n + 1 free slots (the table grows before its last one is used).
    const uint32_t kept = replace ? 0 : m_lines.GetSize();
    const uint32_t needed = kept + static_cast<uint32_t>(batch.size()) + 1;
    GapBuffer<CQVLine*> grown;
    const bool grow = needed > m_lines.GetCapacity();
    if (grow)
        FillLargerLineTable(grown, kept, needed + needed / 4);
    CSingleLock lock(&m_lock);
    TouchText();
    ForgetLineEdits();
    if (replace) {
        m_lines.Erase(0, m_lines.GetSize());  // none of them is published
        // Loaded lines are parsed at the load's end, or in order when they are read.
        m_parseLaterFrom = 0;
    }
    if (grow)
        m_lines.Swap(grown);  // the old array, now in grown, owns nothing: freed after the lock
    for (CQVLine*& line : batch) {
        m_lines.Append(line);
        line = nullptr;
    }
    batch.clear();
}

// ---- File lock and change detection --------------------------------------------------------

// The record changes under the document lock: the loader takes the lock at the load's end
// while the UI thread may release it for a save or an option change.
bool CQVDocument::LockFile()
{
    // Our own handle goes first: it would refuse the new share mode.
    const int32_t oldMode = GetLockShareMode();
    UnlockFile();
    uint32_t mode = GetFileLockMode(GetDocumentHost()->GetFileFlag());
    if ((mode != 1 && mode != 2) || IsReadOnly() || m_path.empty())
        return true;
    auto open = [this](int32_t shareMode) {
        auto lock = std::make_unique<FileLock>();
        lock->path = m_path;
        lock->shareMode = shareMode;
        lock->handle = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   shareMode == 1 ? FILE_SHARE_READ : FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        return lock;
    };
    auto lock = open(static_cast<int32_t>(mode));
    bool ok = lock->handle != INVALID_HANDLE_VALUE;
    // A lock that cannot be had in the new mode is taken again as it was.
    if (!ok && (oldMode == 1 || oldMode == 2))
        lock = open(oldMode);
    CSingleLock guard(&m_lock);
    m_pFileLock.swap(lock);
    return ok;
}

void CQVDocument::UnlockFile()
{
    std::unique_ptr<FileLock> old;
    CSingleLock guard(&m_lock);
    old.swap(m_pFileLock);
}

int32_t CQVDocument::GetLockShareMode() const
{
    CSingleLock guard(const_cast<CRITICAL_SECTION*>(&m_lock));
    return m_pFileLock && m_pFileLock->handle != INVALID_HANDLE_VALUE ? m_pFileLock->shareMode : 0;
}

bool CQVDocument::IsFileLocked() const
{
    CSingleLock guard(const_cast<CRITICAL_SECTION*>(&m_lock));
    return m_pFileLock && m_pFileLock->handle != INVALID_HANDLE_VALUE;
}

void CQVDocument::RecordFileTime()
{
    if (m_path.empty())
        return;
    CSingleLock lock(&m_lock);
    m_fileTime = SYSTEMTIME{};
    m_fileSize = 0;
    GetFileWriteTime(m_path, m_fileTime, &m_fileSize);
}

bool CQVDocument::IsFileChanged()
{
    if (m_path.empty())
        return false;
    SYSTEMTIME time{};
    DWORD size = 0;
    if (!GetFileWriteTime(m_path, time, &size))
        return false;
    CSingleLock lock(&m_lock);
    static const SYSTEMTIME zero{};
    if (memcmp(&time, &m_fileTime, sizeof(time)) != 0) {
        if (memcmp(&m_fileTime, &zero, sizeof(zero)) != 0)
            return true;
        return size != m_fileSize;
    }
    return size != m_fileSize;
}

void CQVDocument::CheckFileChanged()
{
    // The file a load is reading is the one it will record; a reload could not start anyway.
    // The question's modal loop runs the frame's timers and the views' messages: a check from one
    // of them would ask a second time about the same change.
    if (m_askingReload || !CanChangeText() || !IsFileChanged())
        return;
    int answer;
    // A remembered "yes" never throws away unsaved changes: with them the user is asked again.
    if (m_reloadAnswer == 1 && !IsModified()) {
        answer = IDYES;
    } else if (m_reloadAnswer == 2) {
        answer = IDNO;
    } else {
        struct Asking {
            bool& flag;
            explicit Asking(bool& f) : flag(f) { flag = true; }
            ~Asking() { flag = false; }
        } asking(m_askingReload);
        bool remember = false;
        answer = GetDocumentHost()->AskReload(this, &remember);
        if (remember)
            m_reloadAnswer = answer == IDYES ? 1 : 2;
    }
    if (answer == IDYES) {
        Reload(0);
    } else {
        // The text kept is no longer the file's: the document counts as changed, so that it is
        // offered for saving before it is closed.
        RecordFileTime();
        m_undo.ClearSavedMark();
        SetModified(true);
    }
}

// ---- Reload --------------------------------------------------------------------------------

HRESULT CQVDocument::Reload(int32_t choice)
{
    if (m_path.empty())
        return E_FAIL;
    if (GetLoadState() != QV_LOAD_IDLE || !CanChangeText())
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    // A lock that shares only writing would keep this program from reading its own file.
    UnlockFile();
    // Without a choice the text is read as the document has it: detection could take a file
    // the user opened as UTF-8 for Shift_JIS while it holds only ASCII.
    const int32_t keptCode = m_charCode;
    const int32_t requested = choice ? ChoiceToReadId(choice) : keptCode;
    DWORD error = ERROR_SUCCESS;
    std::unique_ptr<TextFileR> reader = OpenReader(m_path, requested, Settings()->DefaultCharCode, error);
    if (!reader) {
        // The old text stays, so that a later save cannot write an empty document over the file.
        m_openError = error;
        LockFile();
        GetDocumentHost()->ShowMessage(L"ファイルを開けませんでした。\n" + m_path + L"\n\n" + GetErrorText(error),
                                       L"エラー", MB_OK | MB_ICONERROR);
        return E_FAIL;
    }
    if (!EnterLoadState(QV_LOAD_LOADING)) {
        LockFile();
        return HRESULT_FROM_WIN32(ERROR_BUSY);
    }
    m_openError = ERROR_SUCCESS;
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnBeforeReload();
    // The text shown until now stays one undo step away, the history before it too: a reload
    // over unsaved changes must not lose them. The step's end is the file's text.
    CQVLineVector* before = nullptr;
    ClearLines(&before);
    m_undo.Add(std::make_unique<CQVCmdWholeText>(before));
    m_undo.MarkSaved();
    SetModified(false);
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnCleared();
    m_openInfo.placed = 1;
    BeginLoad(std::move(reader), true);
    // The reader only tells whether the file has a byte-order mark; the document keeps its own
    // choice of one, so the next save writes the file as before.
    if (!choice)
        m_charCode = keptCode;
    StartLoad();
    return S_OK;
}

void CQVDocument::Clear()
{
    ClearLines(nullptr);
    m_undo.Clear();
    SetModified(false);
}

void CQVDocument::ClearLines(CQVLineVector** kept)
{
    {
        CSingleLock lock(&m_lock);
        TouchText();
        ForgetLineEdits();
        const uint32_t count = static_cast<uint32_t>(m_lines.GetSize());
        int32_t lastEol = QV_EOL_NONE;
        if (kept) {
            // As a delete of the whole text leaves them: every line, the first and the last as
            // pieces of the line that stays.
            auto* lines = new CQVLineVector(static_cast<int32_t>(count));
            for (uint32_t i = 0; i < count; ++i)
                lines->SetAt(static_cast<int32_t>(i), m_lines[i]);
            CQVLine* first = m_lines[0];
            CQVLine* last = m_lines[count - 1];
            lastEol = last->GetEol();
            first->SetFlags(static_cast<uint8_t>(QV_LINE_PIECE | (first->GetFlags() & QV_LINE_MODIFIED)));
            last->SetFlags(static_cast<uint8_t>(QV_LINE_PIECE | (last->GetFlags() & QV_LINE_MODIFIED)));
            if (count == 1)
                first->SetEol(QV_EOL_NONE);
            m_lines.Remove(0, count);
            *kept = lines;
        } else {
            // Whole blocks of loaded lines go at once, not a step at a time.
            CarvedPieceRelease release;
            m_lines.Erase(0, count);
        }
        m_lines.Append(new CQVLine(nullptr, 0, lastEol));
        m_parseLaterFrom = -1;
        // Readers of a load that has begun must not see the deleted lines.
        m_published = 0;
    }
    m_mixedLineEnds = 0;
    RecalcAreas(false);
}
