// CQVDocument: one open text: its lines under the document lock, its undo history, the change
// primitives every edit goes through, its listeners, layout areas and separated-value columns.
//
// Threads. A document is driven by one UI thread (the thread of the frames that show it) and by
// its worker, which loads the file, runs the outline pass and checks whether auto-save is due.
// - Between loads the UI thread owns the text and the document's state: every change, undo,
//   redo, save, reload, format and display-mode change runs there.
// - While a load runs (from Open or Reload until the load is complete: IsLoadRunning) the worker
//   owns the text and alone appends lines. CanChangeText is then false: the UI thread's changes,
//   undo, redo and reloads are refused (false or an error result), a save is refused with a
//   message, and a format or display-mode change is applied by the worker when the load ends.
//   The command-UI handlers of the views ask CanChangeText to disable those commands.
// - The document lock guards what other threads read: the writer of the moment changes the line
//   store only under it, and readers on other threads (painting, the highlight worker) hold it
//   while they read lines; while the state is QV_LOAD_LOADING the line API takes it itself and
//   reads only the published lines (below). It also guards the published count, the file time
//   and size, the file lock record, the column widths and text width, the format pointer and the
//   work left for the load's end.
// - While a load runs, readers see the lines published at the last progress notice (the first
//   lines of the line store, counted, never copied) and behind them the line being read. The
//   loader makes each line whole before it goes into the store, appends lines under the lock and
//   never changes one afterwards, so publishing costs the same whatever the document's size; a
//   larger line table is filled outside the lock and swapped in under it.
// - Atomics: the load state (only Open and Reload start a load, only the worker ends the load and
//   its outline pass), the load-running flag, the read-only flag, the busy and closing flags and
//   the auto-save mark, which the worker compares with the undo list's current edit serial.
// - The path is set on the UI thread (open, save under another name) while a builder on the
//   worker may read it: m_pathLock guards each change and each copy taken on another thread
//   (CopyPathName), and is held for nothing else.
// - The UI thread never waits for the worker's long jobs: handles are registered with the worker
//   without waiting for it, and no lock is held while waiting on another thread.
#pragma once
#include <windows.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "base/GapBuffer.h"
#include "document/CQVDocumentEventer.h"
#include "document/CQVUndoList.h"
#include "document/QVDocumentOpenInfo.h"
#include "document/QVTextPos.h"
#include "platform/HandleWaitThread.h"
#include "settings/CQVFormatEventer.h"
#include "settings/IQVDocumentFormat.h"
#include "text/CQVLine.h"

class CQVBookmarkList;
class CQVCmdBase;
struct CQVFindCondition;
class CQVKeywordTable;
class CQVText;
class TextFileR;
class TextFileW;
class IQVDocumentArea;
class IQVDocumentFrame;
class IQVDocumentOutline;
struct QV_FILE_DIGEST;

// Lines [first, oldLast] of the text were replaced by lines [first, newLast].
struct QV_LINE_EDIT {
    int32_t first = 0;
    int32_t oldLast = 0;
    int32_t newLast = 0;
};

// A point in a document's run of changes: a reader that copied the text there can later ask
// for the lines changed since (CopyLinesChangedSince) instead of the whole text.
struct QV_TEXT_MARK {
    uint64_t edits = 0;      // the changes recorded before it
    uint32_t serial = 0;     // the text serial
    int32_t lineCount = 0;
};

// What changed since a mark: the edits in order, then the text of every line they left changed
// (by its index in the text now), and the mark of the text now.
struct QV_CHANGED_LINES {
    std::vector<QV_LINE_EDIT> edits;
    std::vector<std::pair<int32_t, std::wstring>> lines;
    QV_TEXT_MARK now;
};

// Load states.
enum {
    QV_LOAD_IDLE = 0,
    QV_LOAD_LOADING = 1,  // line readers use the published lines under the lock
    QV_LOAD_OUTLINE = 2,  // the outline pass runs on the worker
};

// Parameters of the handles the document's worker waits on.
enum {
    QV_WORKER_LOAD = 0,
    QV_WORKER_AUTOSAVE = 1,
    QV_WORKER_OUTLINE = 2,
    QV_WORKER_OUTLINE_TIMER = 3,
};

class CQVDocument : public IWorkerThreadClient, public CQVFormatEventer {
public:
    CQVDocument();
    // Stops and joins the worker before anything it could touch is freed.
    ~CQVDocument() override;
    CQVDocument(const CQVDocument&) = delete;
    CQVDocument& operator=(const CQVDocument&) = delete;

    // ---- Line API (zero-based indexes) ----
    int32_t GetLineCount();
    // Slots of the line table that hold no line yet (for benchmarks: the room is committed memory
    // that nothing has written). It takes the document's lock, under which a load appends its
    // lines, so another thread may ask while the document loads.
    uint32_t GetLineTableRoom();
    int32_t GetLineLength(int32_t line);
    // Null past the end (while loading: the empty end line's text). Valid until the line changes.
    const wchar_t* GetLineText(int32_t line);
    // Null outside the document; while loading, past the end gives the empty end line.
    CQVLine* GetLine(int32_t line);
    // One byte per unit; parses the line first when needed.
    uint8_t* GetLineAttributes(int32_t line);
    // The same for a reader that holds the document lock (a builder on another thread, or the
    // UI thread in the middle of a change notice): the line is parsed as GetLineAttributes
    // would, but nothing is measured and no listener is told. Null outside the document.
    const uint8_t* ReadLineAttributes(int32_t line);
    int32_t GetLineEnd(int32_t line);
    // Answers the old kind; past the end nothing happens and 0 is answered.
    int32_t SetLineEnd(int32_t line, int32_t kind);
    // Sets or clears a line's changed-since-saved mark (under the lock: the mark shares a byte with
    // the flags a reader's parse sets). Past the end nothing happens.
    void SetLineModified(int32_t line, bool modified);
    int32_t GetIndentLength(int32_t line);
    std::wstring GetIndentString(int32_t line);
    int32_t GetRangeLength(const QV_TEXT_POS& from, const QV_TEXT_POS& to);
    void GetRangeText(const QV_TEXT_POS& a, const QV_TEXT_POS& b, CQVText* text);
    std::wstring GetRangeString(const QV_TEXT_POS& a, const QV_TEXT_POS& b);

    // ---- Searching (lines in order, each with its line end but the last) ----
    // The first match of the condition from start on (an empty match exactly at start skipped
    // unless inclusive). 1 when it ends at or before limit; 0 when none, or when it ends past
    // limit (the out positions then hold it). A match that takes in a line end ends at column 0
    // of the next line. Both searches hold the document lock while they run. stop, when given,
    // is asked before each line after the first and, within a long line, after every chunk the
    // scan reads or match it passes over (under the lock); true ends the search with 0.
    int32_t FindForward(const CQVFindCondition& condition, const QV_TEXT_POS& start, const QV_TEXT_POS& limit,
                        QV_TEXT_POS& outStart, QV_TEXT_POS& outEnd, bool inclusive,
                        const std::function<bool()>& stop = nullptr);
    // The last match that ends at or before start (inclusive: one unit after start) on start's
    // line, else on the lines above it down to limit's line; 1 when found.
    int32_t FindBackward(const CQVFindCondition& condition, const QV_TEXT_POS& start, const QV_TEXT_POS& limit,
                         QV_TEXT_POS& outStart, QV_TEXT_POS& outEnd, bool inclusive,
                         const std::function<bool()>& stop = nullptr);
    // Whether the range on one line neither starts nor ends inside a run of one character class.
    bool IsWordRange(const QV_TEXT_POS& from, const QV_TEXT_POS& to);

    // ---- Format and identity ----
    IQVDocumentFormat* GetFormat();
    void SetFormat(IQVDocumentFormat* format);
    void OnFormatChanged(uint32_t bits) override;
    // Attaches the format of a path's extension (or of a type name such as ".cpp" that
    // overrides it), the standard format when no registered format lists it.
    void ChooseFormat(const std::wstring& name);
    // The extension the format is chosen by: lower-cased, "NONE" when there is none, "html" for
    // an extension-less file in the Internet cache folder; a bare type name ("cpp") is its own.
    static std::wstring GetFormatExtension(const std::wstring& name);
    // For the UI thread, which alone sets the path.
    const std::wstring& GetPathName() const { return m_path; }
    // The path as it is now, for any thread.
    std::wstring CopyPathName() const;
    void SetPathName(const std::wstring& path);
    // The path's folder without a trailing backslash (except after a bare drive); empty without a path.
    std::wstring GetFolder() const;
    const std::wstring& GetUntitledName() const { return m_untitledName; }
    void SetUntitledName(const std::wstring& name) { m_untitledName = name; }
    int32_t GetCharCode();
    int32_t GetCharCodeIndex();
    void SetCharCode(int32_t id) { m_charCode = id; }
    int32_t GetBuiltinFormatIndex() const { return m_builtinFormat; }
    void SetBuiltinFormatIndex(int32_t index) { m_builtinFormat = index; }
    bool IsReadOnly() const { return m_readOnly.load() != 0; }
    void SetReadOnly(bool readOnly) { m_readOnly.store(readOnly ? 1 : 0); }
    const QV_DOCUMENT_OPEN_INFO& GetOpenInfo() const { return m_openInfo; }

    // ---- Changes, undo and the modified flag ----
    // ExecuteCommand, Undo and Redo may move any line, not only those they change: line and text
    // pointers taken before them are invalid after them.
    // Runs the command; a returned inverse goes into the undo list. The caller keeps the command.
    // False, with nothing done, while the text may not change (CanChangeText).
    bool ExecuteCommand(CQVCmdBase* command, bool wantInverse = true);
    // Deleted lines copied out of a load's blocks for undo steps, in the whole process so far (for
    // tests).
    static size_t GetDeletedLineCopies();
    bool IsModified() const { return (m_stateFlags & 1) != 0; }
    void SetModified(bool modified);
    // True when a step was undone (redone); false at the end of the history or while the text
    // may not change.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    CQVUndoList& GetUndoList() { return m_undo; }
    // Drops every undo and redo step, and with them the text they kept. Lines left alone in the
    // blocks of a load that are largely given back move into the pool, so those blocks go too: a
    // pass runs over every line here, slice by slice. No command calls it (users drop the history by
    // closing or reloading); tests and the load bench do.
    void ClearUndo();
    int32_t GetDefaultLineEnd() const { return m_defaultLineEnd; }
    void SetDefaultLineEnd(int32_t kind) { m_defaultLineEnd = kind; }
    int32_t GetMixedLineEnds() const { return m_mixedLineEnds; }
    void SetMixedLineEnds(int32_t mixed) { m_mixedLineEnds = mixed; }

    // ---- Listeners, areas, view windows and frames ----
    void AddEventer(CQVDocumentEventer* eventer);
    void RemoveEventer(CQVDocumentEventer* eventer);
    void AddArea(IQVDocumentArea* area);
    void RemoveArea(IQVDocumentArea* area);
    void AddViewWindow(HWND hwnd);
    void RemoveViewWindow(HWND hwnd);
    void PostToViewWindows(UINT message, WPARAM wParam);
    const std::vector<HWND>& GetViewWindows() const { return m_viewWindows; }
    void AddFrame(IQVDocumentFrame* frame, bool attach);
    void RemoveFrame(IQVDocumentFrame* frame);
    size_t GetFrameCount() const { return m_frames.size(); }
    // In the order they joined; a frame's place numbers its caption.
    const std::vector<IQVDocumentFrame*>& GetFrames() const { return m_frames; }
    // The user told the end of the session to drop the changes: the windows close without asking
    // again while the text is as it was at the answer. Zero when no such answer stands.
    void SetDropAnsweredAt(uint64_t serial) { m_dropAnsweredAt = serial; }
    uint64_t GetDropAnsweredAt() const { return m_dropAnsweredAt; }

    // ---- Notification ----
    // Holds notices back for the scope's life, so that one command gives one merged notice.
    class NotifyScope {
    public:
        explicit NotifyScope(CQVDocument* document) : m_document(document) { m_document->SuspendNotify(); }
        ~NotifyScope() { m_document->ResumeNotify(); }
        NotifyScope(const NotifyScope&) = delete;
        NotifyScope& operator=(const NotifyScope&) = delete;

    private:
        CQVDocument* m_document;
    };
    // Holds the outline's updates back while a command changes many lines.
    class OutlineScope {
    public:
        explicit OutlineScope(CQVDocument* document) : m_document(document) { m_document->SuspendOutline(); }
        ~OutlineScope() { m_document->ResumeOutline(); }
        OutlineScope(const OutlineScope&) = delete;
        OutlineScope& operator=(const OutlineScope&) = delete;

    private:
        CQVDocument* m_document;
    };
    // Defers parsing and outline updates around a change of many lines.
    class LargeChangeScope {
    public:
        LargeChangeScope(CQVDocument* document, bool active) : m_document(active ? document : nullptr)
        {
            if (m_document)
                m_document->RaiseLargeChange();
        }
        ~LargeChangeScope()
        {
            if (m_document)
                m_document->LowerLargeChange();
        }
        LargeChangeScope(const LargeChangeScope&) = delete;
        LargeChangeScope& operator=(const LargeChangeScope&) = delete;

    private:
        CQVDocument* m_document;
    };
    void SuspendNotify();
    void ResumeNotify();
    void NotifyTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                           int32_t spill, uint8_t follow, uint8_t flag2);
    void FlushTextChanged();
    void NotifyLineEndsChanged(int32_t line, int32_t documentWide);
    void FlushLineEndsChanged();
    void NotifyLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO* info);

    // ---- Text-change primitives (no undo records; commands call them) ----
    // pos is clamped (unsigned, so -1 is the last line / end of line) and advanced past the text.
    void InsertText(QV_TEXT_POS& pos, const wchar_t* text, int32_t count, int32_t eol, QV_TEXT_POS* outStart,
                    QV_TEXT_POS* outEnd, int32_t autoIndent, uint8_t follow, uint8_t flag2);
    // The document takes ownership of line; it starts in the lexer state of the line it goes in
    // front of.
    void InsertLine(const QV_TEXT_POS& pos, CQVLine* line, QV_TEXT_POS* outStart, QV_TEXT_POS* outEnd,
                    uint8_t follow, uint8_t flag2);
    void NewLine(int32_t line, const wchar_t* tail, int32_t tailLength, int32_t autoIndent, int32_t eol);
    // Removed text goes into removed (pieces and whole lines) when it is given, else is deleted.
    void DeleteRange(const QV_TEXT_POS& start, QV_TEXT_POS& end, QV_TEXT_POS* outStart, CQVLineVector* removed,
                     uint8_t follow);
    // Replaces count units at column of one line by the text, in the line's own buffer: neither
    // side holds a line end, so no line moves and the bookmarks stay. The line takes the modified
    // mark given. Row counts, widths and the change notice as the primitives above; the
    // line is parsed when it is next read (GetLineAttributes), after the lines above it.
    void ReplaceInLine(int32_t line, int32_t column, int32_t count, const wchar_t* text, int32_t length,
                       uint8_t mark, uint8_t follow);
    // Exchanges the count whole lines from first for lines (at least one), which the document
    // takes; the lines taken out come back in lines, in order. Neither side's text is copied, so
    // the cost is what the lines hold however long they are. count is cut at the document's end.
    // Row counts, widths, bookmarks and the change notice as the primitives above; the new lines
    // are parsed when they are read. False, with nothing changed, for an empty lines or a first
    // outside the document.
    bool ExchangeLines(int32_t first, int32_t count, std::vector<CQVLine*>& lines, uint8_t follow);
    // Parses lines first..last from the state the line above gives. Every line's carried state
    // is what parsing from the line above gives, except below the first line a change left for
    // later (m_parseLaterFrom), which a reader brings up to date first: a change never walks the
    // lines below it. Answers the spill flag: 1 when the state after last changed, so that lines
    // below may be coloured otherwise.
    int32_t ParseLines(int32_t first, int32_t last);
    void RaiseLargeChange();
    void LowerLargeChange();
    // The outline half of a large change alone: it hears nothing of the changes in between and
    // rebuilds after them.
    void SuspendOutline();
    void ResumeOutline();
    int32_t GetParseSuspend() const { return m_parseSuspend; }
    int32_t GetOutlineSuspend() const { return m_outlineSuspend; }

    // ---- Separated-value columns and text width ----
    int32_t GetDisplayMode() const { return m_displayMode; }
    wchar_t GetSeparator() const { return m_separator; }
    void SetDisplayMode(int32_t mode);
    int32_t GetColumnIndex(int32_t line, int32_t column);
    // Where the cell that holds the character at index begins: just after the last separator
    // (outside quotes) before index, or 0. Reads the cell's own characters only.
    int32_t GetCellStart(int32_t line, int32_t index);
    bool MeasureColumns(int32_t index, CQVLine* line, int32_t column);
    bool UpdateColumnWidths(int32_t column);
    bool UpdateColumnWidthsInRange(int32_t first, int32_t last, int32_t column);
    int32_t GetColumnX(int32_t column);
    void SetColumnWidth(int32_t column, int32_t width);
    // The columns first to last at one width: one pass over the widths and one notice, however
    // many columns there are.
    void SetColumnWidths(int32_t first, int32_t last, int32_t width);
    // How many columns have a width.
    int32_t GetColumnCount();
    // The first column whose end (its start plus its width, in cells) is at x or beyond; the
    // column count when none is. A search of the kept starts, whatever the number of columns.
    int32_t FindColumnEndingFrom(int32_t x);
    // A copy: the loader may be measuring columns while a view asks.
    std::vector<int32_t> GetColumnWidths();
    // One width (0 for a column past the last), without copying the others.
    int32_t GetColumnWidth(int32_t column);
    int32_t GetTextWidth() const { return m_textWidth; }
    void UpdateLineWidth(int32_t line);
    void UpdateLineWidths();
    // Makes the text width take in a line of that many cells (normal display mode with a view).
    void WidenText(int32_t width);

    // ---- Areas ----
    void RecalcAreas(bool forced);
    void RemoveRowCounts(int32_t first, int32_t last);
    void AddRowCounts(int32_t first, int32_t last);
    // After the text of a line changed from column on: the areas keep what they know of the text
    // before it.
    void LineTextChanged(int32_t line, int32_t oldStamp, int32_t column);
    void UpdateAreaWrap();
    // Every area takes up the format's fonts again and remeasures; the zoom goes back to 100
    // unless keepZoom (a change that left the font as it was). Listeners hear OnFormatReset.
    void ResetAreas(bool keepZoom = false);

    // ---- Outline, worker, load state ----
    // Created through the installed factory on first use; null without one.
    IQVDocumentOutline* GetOutline();
    void RefreshOutline();
    HRESULT Execute(DWORD_PTR param, HANDLE hObject) override;
    HRESULT CloseHandle(HANDLE hObject) override { return S_OK; }  // the document closes its own handles
    HandleWaitThread& GetWorker() { return m_worker; }
    HANDLE GetLoadEvent() const { return m_hLoadEvent; }
    HANDLE GetOutlineEvent() const { return m_hOutlineEvent; }
    int32_t GetLoadState() const { return m_loadState.load(); }
    // The raw state change with its snapshot steps; the loader and the outline pass use it.
    void SetLoadState(int32_t state);
    // From Open or Reload until the load is complete (the "complete" notice follows at once).
    bool IsLoadRunning() const { return m_loadRunning.load(); }
    // False while a load runs or an elevated save waits for the helper: edits, undo, redo, saves
    // and reloads are refused then.
    bool CanChangeText() const { return !IsLoadRunning() && !IsBusy(); }
    // Makes room for n lines in the line store at once, as the loader does once its first lines are shown.
    // Only the thread that alone changes the line store calls it (the loader during a load): the
    // larger table is filled outside the lock and readers wait only for the swap.
    void ReserveLines(uint32_t n);
    // While loading, readers see the published lines and behind them the line being read (empty
    // until the store holds it). The loader publishes every line in the store (no copy is made).
    void PublishLines();
    CRITICAL_SECTION* GetLock() { return &m_lock; }
    // Moves, under the lock, with every change that may move or free line text: a reader that
    // keeps pointers into line text between lock holds (a view's display list) compares it first.
    uint32_t GetTextSerial() const { return m_textSerial.load(); }
    // A number of its own for the life of the process, never given to another document (its
    // address may be, once it is deleted); for any thread.
    uint64_t GetDocumentId() const { return m_documentId; }
    // Whether every text change after the serial `since` was made on the thread; under the lock.
    bool IsTextChangedOnlyBy(DWORD thread, uint32_t since) const;
    // A token that lives exactly as long as the document: an object that may outlive it (a
    // script's Document object) keeps a weak reference and learns that the document is gone
    // without touching it. Read on the UI thread that owns the document.
    std::weak_ptr<const void> GetLifeToken() const { return m_lifeToken; }

    // ---- Files: opening and loading, the file lock, change detection, reload, saving ----
    // Records the path and the request, chooses the format, opens the file and learns its first
    // line end; the caller then signals the load event (StartLoad). E_FAIL when the file cannot
    // be read or a load or save is under way: the document then keeps everything it had.
    HRESULT Open(const std::wstring& path, const QV_DOCUMENT_OPEN_INFO& info, int32_t choice);
    void StartLoad() { SetEvent(m_hLoadEvent); }
    // The load itself (the worker runs it for the load event).
    void DoOpen();
    DWORD GetOpenError() const { return m_openError; }
    // Locks the file as the lock option asks; false when that failed (a lock held before is
    // then kept as it was).
    bool LockFile();
    void UnlockFile();
    bool IsFileLocked() const;
    // The option code of the lock held (1 or 2); 0 without one.
    int32_t GetLockShareMode() const;
    void RecordFileTime();
    bool IsFileChanged();
    // Asks whether to read the changed file again (or acts on a remembered answer). A check that
    // comes while the question is open asks nothing.
    void CheckFileChanged();
    // Re-reads the file with the choice; 0 keeps the document's character code, byte-order mark
    // and line end. A reopen that fails keeps the old text. HRESULT_FROM_WIN32(ERROR_BUSY) while
    // the text may not change.
    HRESULT Reload(int32_t choice);
    // Every line deleted, one empty line, the undo list emptied, modified cleared.
    void Clear();
    // Every line out of the store for one empty line, the undo list and modified flag untouched.
    // The lines go to kept when it is given (as the lines and pieces a delete of the whole text
    // removes, owned by the caller), else they are freed.
    void ClearLines(CQVLineVector** kept);
    int32_t GetReloadAnswer() const { return m_reloadAnswer; }
    void SetReloadAnswer(int32_t answer) { m_reloadAnswer = answer; }

    // 0, E_FAIL or E_ABORT (the user cancelled). choice 0 keeps the character code, lineEnd 0
    // keeps each line's own kind. Every failure is told to the user, a refusal (while loading)
    // too; over a file another program changed the user is asked first.
    HRESULT Save(const std::wstring& path, int32_t choice, bool withMark, int32_t lineEnd);
    // Writes every line; true once the whole text is in place at path (GetWriteError says why not).
    // A failed write leaves the old file as it was.
    bool WriteFile(const std::wstring& path, int32_t id, int32_t lineEnd, bool copy);
    DWORD GetWriteError() const { return m_writeError; }
    // A file a failed save kept because it holds text that is nowhere else on disk; empty when none.
    const std::wstring& GetKeptCopy() const { return m_keptCopy; }
    // The characters the last save could not write in its code (the user agreed to the loss);
    // the document then shows what the file holds in their place, one undo step away from them.
    int64_t GetUnwrittenCount() const { return m_unwrittenCount; }
    bool CanEncode(int32_t id);
    // Copies the file to its backup name; false (with GetWriteError) when that failed.
    bool Backup();
    std::wstring GetBackupPath() const;
    // A copy of the text for tools, under a name of its own in the temporary folder.
    std::wstring WriteTempCopy();
    static void UpdateAutoSaveTimer(CQVDocument* document, bool on);
    bool HasAutoSaveTimer() const { return m_autoSaveArmed.load(); }
    // On the worker: asks the frame for an auto-save when the text changed since the last one.
    void CheckAutoSave();
    // On the UI thread. In place it never writes over a file another program changed (the next
    // save asks) and never turns the backup over.
    void AutoSave();
    std::wstring GetAutoSavePath();
    static std::wstring GetCharCodeName(int32_t id);
    // The system's text for an error code, without its trailing line break, for messages.
    static std::wstring GetErrorText(DWORD error);
    // True while a save runs (from its write until the text is in place, its questions and an
    // elevated save's wait for the helper included): the text may not change nor the document close.
    bool IsBusy() const { return m_busy != 0; }
    // Set once the destructor has begun.
    bool IsClosing() const { return m_closing != 0; }

    // ---- Words for completion ----
    // Refills the table with the words of every line but the caret line (nothing for a file
    // over kPickupFileLimit bytes; an empty table for a document holding a control character).
    // Runs on the completion workers: each line is read under the document lock.
    void PickupWord(CQVKeywordTable* table, int32_t caretLine);
    // The text of every line, copied under the document lock, for picking the words on another
    // thread once the document is gone; false (and nothing copied) for a file over
    // kPickupFileLimit bytes or lines holding more than kPickupFileLimit characters.
    // mark, when given, is where the copy stands in the run of changes.
    bool CopyLinesForWords(std::vector<std::wstring>& lines, QV_TEXT_MARK* mark = nullptr);
    // The lines changed since the mark, copied under the document lock: the cost follows what
    // changed, not the document. False when not every change since is known (a load, a clear,
    // too many changes since, a change that left no record): then the whole text must be
    // copied again.
    bool CopyLinesChangedSince(const QV_TEXT_MARK& mark, QV_CHANGED_LINES& changed);
    // Where the text stands now in the run of changes, for a reader that reads it line by line.
    QV_TEXT_MARK GetTextMark();
    // Brings a copy of the text made at a mark up to the text the changes were copied from;
    // false (the copy is then of no use) when they do not fit it.
    static bool ApplyChangedLines(std::vector<std::wstring>& lines, QV_CHANGED_LINES& changed);
    // What PickupWord does, over copied lines, with the format's completion flag word.
    static void PickupWordsOfLines(CQVKeywordTable* table, const std::vector<std::wstring>& lines, uint32_t flag);
    // Adds text[start, end) when it is 2 to 50 units long and the table lacks it.
    static void AddPickedWord(CQVKeywordTable* table, const wchar_t* text, int32_t start, int32_t end);
    static constexpr uint64_t kPickupFileLimit = 1048576;

    // ---- Bookmarks ----
    // The list of the document's path, or of its untitled name; null when it has neither.
    CQVBookmarkList* GetBookmarkEntry();
    // Adds the line unless it is bookmarked already, then tells the listeners.
    void SetBookmark(int32_t line);
    // Removes the line's bookmark when it has one, else adds it; then tells the listeners.
    void ToggleBookmark(int32_t line);
    void ClearBookmarks();
    // Every text change notice shifts the bookmarks, except while a group that keeps the line
    // count runs.
    bool IsBookmarkShiftSuspended() const { return m_bookmarkShiftSuspended != 0; }
    void SetBookmarkShiftSuspended(bool suspended) { m_bookmarkShiftSuspended = suspended ? 1 : 0; }

private:
    struct PendingChange {
        QV_TEXT_POS start, oldEnd, newEnd;
        int32_t none = 1;  // 1 when nothing is pending
        int32_t spill = 0;
        uint8_t follow = 0;
        uint8_t flag2 = 0;
    };

    bool IsLoading() const { return m_loadState == QV_LOAD_LOADING; }
    // Under the lock, wherever line text is changed, moved or freed.
    void TouchText();
    // Under the lock: the changes so far can no longer be told line by line.
    void ForgetLineEdits();
    // Under the lock, in the hold that changed the text: lines [first, oldLast] became lines
    // [first, newLast].
    void RecordLineEdit(int32_t first, int32_t oldLast, int32_t newLast);
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> Settings() { return GetFormat()->GetDocumentSettings(); }
    int32_t LastLine() const { return static_cast<int32_t>(m_lines.GetSize()) - 1; }
    CQVLine* LineAt(int32_t i) { return m_lines[static_cast<size_t>(i)]; }
    const CQVLine* LineAt(int32_t i) const { return m_lines[static_cast<size_t>(i)]; }
    void MarkLineModified(CQVLine* line, bool modified);
    void DropAttributes(CQVLine* line);
    // InsertText of a line end at a line's start, no indentation asked: a new line in front.
    void InsertLineBefore(QV_TEXT_POS& pos, const wchar_t* text, int32_t count, int32_t eol, QV_TEXT_POS* outStart,
                          QV_TEXT_POS* outEnd, uint8_t follow, uint8_t flag2);
    std::wstring BuildIndent(int32_t line, const wchar_t* tail, int32_t tailLength);
    int32_t DisplayWidth(const CQVLine* line);
    // The column index an edit's width update starts from; -1 (the whole line) while a large
    // change defers the measuring, which would otherwise walk the line up to the column.
    int32_t ChangedColumnIndex(int32_t line, int32_t column);
    // At a large change's end: the widths of the lines it changed (they lost their parsed mark).
    void MeasureLargeChange();
    // Under the lock: makes the text width take in a line of that many cells; true when it grew
    // (the caller tells the listeners after letting the lock go).
    bool TakeWidth(int32_t width);
    // Under the lock: parses lines first..stop (within the document) from the state first
    // carries, and gives the line after them the state they end in; when that changed, the line
    // is left for later. Answers the spill flag as ParseLines.
    int32_t ParseRange(int32_t first, int32_t stop, bool loading);
    // Under the lock: parses the lines left for later, in order from the first of them through
    // line, so that line and those above it are parsed and carry the states their predecessors give.
    void CatchUpParse(int32_t line);
    // Under the lock: lines from line on may be unparsed or carry a state that changed above them.
    void LeaveParseFrom(int32_t line);
    void AttachFormat(IQVDocumentFormat* format);
    void ChooseFormatObject(IQVDocumentFormat* format);
    void FormatDisplayMode();
    void NotifyWidthChanged();
    // Work a format or display-mode change leaves for the load's end.
    enum : uint32_t { QV_LOADEND_PARSE = 1, QV_LOADEND_WIDTHS = 2 };
    // True when a load runs: the work is then left to the loader, which does it before it hands
    // the text over. False: the caller owns the text and does the work itself.
    bool DeferToLoadEnd(uint32_t work);
    // Moves an idle document into state (loading or the outline pass) with its snapshot; false
    // when it was not idle.
    bool EnterLoadState(int32_t state);
    // The loader's last step: does the work left for the load's end and then hands the text over.
    void FinishLoad();
    // Entering the loading state: every line is published but the last, the line being read.
    void StartPublishing();
    // The loader's way into the line store: appends complete lines behind the published ones, the
    // first batch of a load in place of the lines the document had before it.
    void AppendLoadedLines(std::vector<CQVLine*>& batch, bool replace);
    // The thread that alone changes the line store, outside the lock: fills grown, a table of
    // capacity slots, with the store's first kept lines, for a swap under the lock.
    void FillLargerLineTable(GapBuffer<CQVLine*>& grown, uint32_t kept, uint32_t capacity) const;
    // The body of Save; an auto-save makes a backup only when none was made this session.
    HRESULT SaveFile(const std::wstring& path, int32_t choice, bool withMark, int32_t lineEnd, bool autoSave);
    // The reason a save is refused now (empty when it may go ahead).
    std::wstring GetSaveRefusal(const std::wstring& path) const;
    // Applies a successful save to the document: line ends, path, code, marks.
    void CommitSave(const std::wstring& path, int32_t id, int32_t lineEnd);
    // The lines as a write with this line-end choice left them in the file: each with the kind
    // it was written with, none marked changed.
    void MarkLinesWritten(int32_t lineEnd);
    // The line end a save with this line-end choice writes after a line: none after the last, else
    // the choice, the line's own or the document's default, the first there is; an empty line
    // whose end would join the lone one before it takes a pair (SeparableLineEnd), so that the
    // file reads back as the same lines.
    int32_t WrittenLineEnd(int32_t line, int32_t lineEnd) const;
    int32_t ChosenLineEnd(const CQVLine* p, int32_t lineEnd) const;
    // The range of lines a save's write found not yet as it wrote them (another kind, or marked
    // changed): the marking pass after it need visit only those, instead of walking millions of
    // line records again. Kept only while the document is busy with the save, which refuses
    // every change between the write and the marking; first > last: none. UI thread only.
    struct LinesToMark {
        bool valid = false;
        int32_t first = 0;
        int32_t last = -1;
        int32_t lineEnd = 0;
        int32_t lastLine = -1;
        int32_t defaultLineEnd = 0;
    };
    LinesToMark m_linesToMark;
    // Asked once it is known whether the text converts without loss and before the new text takes
    // the target's place; false stops the write and leaves the target as it was.
    using ReplaceGate = std::function<bool(bool lossless)>;
    // WriteFile with a gate (none: nothing is asked). The loss is learnt from the write itself
    // where the text goes to a temporary file first; only an in-place write checks beforehand.
    bool WriteAndReplace(const std::wstring& path, int32_t id, int32_t lineEnd, bool copy,
                         const ReplaceGate& beforeReplace);
    // What a save settles before its text takes the file's place, in the order the user is asked:
    // the loss warning, a file another program changed, then the lock is let go (released is set)
    // and the backup made. S_OK, or E_ABORT when the user said no.
    HRESULT SettleSave(const std::wstring& path, int32_t id, bool lossless, bool autoSave, bool* released);
    // The raw writer behind WriteFile (lossless, when given, says whether every unit was written
    // exactly; digestOnly, when given, takes the bytes instead of the file at path, which is not
    // touched), the in-place write when nothing can be made beside the target, and the helper run
    // of an elevated save.
    bool WriteLines(const std::wstring& path, int32_t id, int32_t lineEnd, bool* lossless = nullptr,
                    QV_FILE_DIGEST* digestOnly = nullptr);
    bool WriteInPlace(const std::wstring& path, int32_t id, int32_t lineEnd, const ReplaceGate& beforeWrite);
    HRESULT SaveElevated(const std::wstring& path, int32_t id, int32_t lineEnd);
    void NotifySaved();
    // After a save the user let lose characters: the lines that differ from the file take the
    // file's text, as one undo step that brings the characters back (the document then changed),
    // and the lost characters are counted. Costs in proportion to the lines that lost some.
    void TakeWrittenText(int32_t id);
    // The lines the probe's code cannot write exactly, in order.
    std::vector<int32_t> FindUnwritableLines(TextFileW& probe);
    // The lines written in the code to a file of their own and read back: what the file holds
    // for each. False when the code is not read back as written or the lines did not come back
    // one for one.
    bool ReadWrittenLines(int32_t id, const std::vector<int32_t>& lines, std::vector<std::wstring>* texts);
    void ShiftBookmarks(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd);
    // Save-as: the bookmarks go with the text to the new path (moved from an untitled name,
    // copied from the old path).
    void CarryBookmarks(const std::wstring& newPath);
    // The tail of Open and Reload: adopts an opened reader and prepares the load. A reload keeps
    // the document's line end.
    void BeginLoad(std::unique_ptr<TextFileR> reader, bool reload);
    // Whether a file this document wrote for itself (a temporary or auto-save copy) may be deleted.
    bool IsOwnCopy(const std::wstring& path) const;
    IQVDocumentFormat* FindFormat(const std::wstring& name);
    // The file held open with a share mode while the document shows it.
    struct FileLock {
        std::wstring path;
        HANDLE handle = INVALID_HANDLE_VALUE;
        int32_t shareMode = 0;
        FileLock() = default;
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;
        ~FileLock()
        {
            if (handle != INVALID_HANDLE_VALUE)
                ::CloseHandle(handle);
        }
    };

    HandleWaitThread m_worker;
    HANDLE m_hLoadEvent = nullptr;
    HANDLE m_hOutlineEvent = nullptr;
    HANDLE m_hAutoSaveTimer = nullptr;
    CRITICAL_SECTION m_lock;
    // The text serial, and the thread of the latest run of changes with the serial it began at.
    std::atomic<uint32_t> m_textSerial{0};
    const uint64_t m_documentId = NextDocumentId();
    static uint64_t NextDocumentId();
    std::shared_ptr<const void> m_lifeToken = std::make_shared<int>(0);  // released first on destruction
    DWORD m_textChanger = 0;
    uint32_t m_textChangerFrom = 0;
    // The latest changes line by line, under the lock: m_editCount counts every change recorded
    // or forgotten; m_lineEdits holds the last of them with the text serial before and after
    // each, and none from before m_editsKnownFrom. A reader follows them only as an unbroken
    // chain of serials, so a change that left no record (an edit that threw half-way) breaks it.
    struct RecordedEdit {
        QV_LINE_EDIT edit;
        uint32_t before = 0;     // the text serial before it
        uint32_t serial = 0;     // the text serial after it
        int32_t lineCount = 0;   // the line count after it
    };
    // The serial before the change being made, from the first TouchText of its hold until it
    // is recorded or forgotten (under the lock).
    bool m_editOpen = false;
    uint32_t m_editFrom = 0;
    static constexpr size_t kKeptLineEdits = 512;
    std::vector<RecordedEdit> m_lineEdits;  // oldest first
    uint64_t m_editCount = 0;
    uint64_t m_editsKnownFrom = 0;
    std::vector<HWND> m_viewWindows;
    GapBufferObj<CQVLine> m_lines;         // never empty
    // UI thread. Adds the pieces of load blocks that one change, undo, redo or clearing of the
    // history gave back; once they come to a quarter of the lines since the last pass (and the
    // text may change), starts a pass that moves every line lying in a block largely given back
    // into the pool, so the block goes with it: deleting many scattered lines keeps about what the
    // lines left need. A pass goes in slices of kMoveSliceLines lines or kMoveSliceBytes of copied
    // text, whichever comes first, one for each change, undo or redo from then on, each under one
    // hold of the lock; the pieces given back before it pay for it.
    void MoveLinesOutOfSparseBlocks(size_t released);
    // The slice at m_moveCursor; the pass ends with the last line or when memory runs out.
    void MoveLinesSlice();
    // Under the lock, after lines [first, last] moved to other memory with the same text.
    void TellTextMoved(int32_t first, int32_t last);
    static constexpr uint32_t kMoveSliceLines = 4096;
    static constexpr size_t kMoveSliceBytes = 4 << 20;  // a slice also ends once it copied this much text
    static constexpr uint32_t kNoMove = UINT32_MAX;
    size_t m_piecesReleasedHere = 0;       // pieces the document's own changes gave back since the last pass (UI thread)
    uint32_t m_moveCursor = kNoMove;       // the next slice's first line while a pass runs (UI thread; moved by edits under the lock)
    uint64_t m_moveEditsFrom = 0;          // m_editsKnownFrom when the count above began (UI thread, read under the lock)
    uint32_t m_published = 0;              // loaded lines readers see while loading (under the lock)
    CQVLine m_endLine;                     // what readers past the published lines get during a load
    IQVDocumentFormat* m_pFormat = nullptr;
    CQVFormatLink m_formatLink{this};      // keeps the document on its format's listener list
    // A document on a plain format is painted with the standard format's fonts and colours:
    // it hears that format's changes through a link of its own, joined while the plain format
    // is its format (same threads as m_formatLink).
    struct PaintFormatListener : CQVFormatEventer {
        explicit PaintFormatListener(CQVDocument* owner) : document(owner) {}
        void OnFormatChanged(uint32_t bits) override;
        CQVDocument* document;
    };
    PaintFormatListener m_paintListener{this};
    CQVFormatLink m_paintLink{&m_paintListener};
    // Views add and remove their areas on their own threads (the hover preview on every show)
    // while the loader and other frames' threads walk the list: every change and every walk goes
    // under m_lock.
    std::vector<IQVDocumentArea*> m_areas;
    std::wstring m_path;  // written under m_pathLock
    mutable std::mutex m_pathLock;
    QV_DOCUMENT_OPEN_INFO m_openInfo;
    // The UI thread alone adds and removes listeners; the loader tells them of its progress from
    // the worker, so changes and the worker's reads go under m_eventerLock, and the listener the
    // worker is calling (m_eventerInCall, on m_eventerCallThread) is not taken off until the
    // call returns: its owner deletes it right after.
    std::vector<CQVDocumentEventer*> m_eventers;
    std::mutex m_eventerLock;
    std::condition_variable m_eventerCallDone;
    CQVDocumentEventer* m_eventerInCall = nullptr;
    DWORD m_eventerCallThread = 0;
    std::atomic<int32_t> m_loadState{QV_LOAD_IDLE};
    std::atomic<bool> m_loadRunning{false};
    uint32_t m_loadEndWork = 0;            // QV_LOADEND_* bits left for the load's end (under the lock)
    CQVUndoList m_undo;
    PendingChange m_pending;
    std::vector<int32_t> m_pendingLineEnds;
    int32_t m_pendingDocumentWide = 0;
    int32_t m_pendingParseFirst = -1;
    int32_t m_pendingParseLast = -1;
    // The lines a large change has changed so far, numbered as they stand now (-1: none yet):
    // their widths are measured once, when the change ends, not at each of its steps, so that a
    // line that many steps change (lines joined onto it one after another) is measured once.
    int32_t m_largeFirst = -1;
    int32_t m_largeLast = -1;
    // The first line whose parse a change left for when it is read (-1: none). The lines above it
    // are parsed, and its own carried state is right; below it a line may be unparsed. Wherever a
    // line is parsed, the line after it carries the state it ends in, so a reader that parses the
    // unparsed lines in order from here (CatchUpParse) sets every state right without parsing
    // again the lines that are. Written under the lock; GetLineAttributes reads it without.
    std::atomic<int32_t> m_parseLaterFrom{-1};
    int32_t m_suspendCount = 0;
    int32_t m_defaultLineEnd = QV_EOL_CRLF;
    int32_t m_mixedLineEnds = 0;
    int32_t m_builtinFormat = 0;
    int32_t m_stateFlags = 0;              // bit 0: modified
    std::wstring m_untitledName;
    std::unique_ptr<IQVDocumentOutline> m_pOutline;
    std::atomic<int32_t> m_readOnly{0};
    wchar_t m_separator = 0;
    std::vector<int32_t> m_columnWidths;
    // Where each column starts (the sums of the widths before it, one more than the widths), made
    // again on the first question after a width changed; empty until then. Under m_lock, as the
    // widths are: painting asks for every column of a line.
    std::vector<int32_t> m_columnStarts;
    // Under m_lock: makes m_columnStarts again when a width changed since.
    void MakeColumnStarts();
    int32_t m_displayMode = QV_DISPLAY_NORMAL;
    std::vector<IQVDocumentFrame*> m_frames;
    uint64_t m_dropAnsweredAt = 0;  // UI thread
    int32_t m_textWidth = 0;
    int32_t m_charCode = 932;
    int32_t m_parseSuspend = 0;
    int32_t m_outlineSuspend = 0;
    int32_t m_reloadAnswer = 0;
    bool m_askingReload = false;  // the reload question is open (UI thread only)
    int32_t m_bookmarkShiftSuspended = 0;
    // Files.
    std::unique_ptr<FileLock> m_pFileLock;
    SYSTEMTIME m_fileTime{};               // last write as recorded at load or save; all 0 when none
    DWORD m_fileSize = 0;
    std::unique_ptr<TextFileR> m_pReader;  // the file of a load not yet run
    DWORD m_openError = 0;
    DWORD m_writeError = 0;
    std::wstring m_writeFailure;           // a reason for the last failed write no error code says
    std::wstring m_keptCopy;               // a file kept by the last failed write: it holds text
    int64_t m_unwrittenCount = 0;          // characters the last save could not write
    bool m_loadCut = false;                // the last load stopped before the end of the file
    // The file holds bytes a save does not give back (an odd last byte of UTF-16, a designation
    // with nothing after it): set by the loader, read by the save on the UI thread once the load
    // is over; the user is asked before a save over the file changes them.
    std::atomic<bool> m_loadInexact{false};
    bool m_backupTaken = false;            // a backup of the file was made since it was opened
    std::wstring m_tempCopyPath;
    std::wstring m_autoSavePath;
    std::atomic<uint64_t> m_autoSaveMark{0};  // the undo list's edit serial at the last auto-save
    std::atomic<bool> m_autoSaveArmed{false};  // the timer runs (it stays registered when stopped)
    volatile LONG m_busy = 0;
    volatile LONG m_closing = 0;
};
