// CQVFileCharCodeConvertThread: the worker that converts the character code and, on request,
// the line ends of every matching file of a folder, logging into a result document.
#pragma once
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/HandleWaitThread.h"
#include "search/CQVFindCondition.h"

class CQVDocument;
class CQVFallbackCodes;

// What a run needs of the window that started it: where the log goes and how progress shows.
// The frame fills it with its result view and its find progress dialog. Every call comes on the
// worker thread; the object must live until OnRunFinished has returned.
class IQVCharCodeConvertOutput {
public:
    virtual ~IQVCharCodeConvertOutput() = default;
    // The document the log goes into; the run appends at its end through undo commands, each
    // primitive under the document's lock, and its listeners hear of it on the worker thread.
    // Null logs nothing.
    virtual CQVDocument* GetLogDocument() = 0;
    // Around each append: a view whose caret is not on the last line keeps its place.
    virtual void BeginAppend() {}
    virtual void EndAppend() {}
    // The run begins: the progress shows and its owner is disabled.
    virtual void OnRunStarted() {}
    // The file the run looks at now, in its folder.
    virtual void OnFileStarted(const std::wstring& folder, const std::wstring& name) {}
    virtual void OnChangedCount(int32_t count) {}
    // The user asked to stop; read after every file.
    virtual bool IsCancelled() { return false; }
    // The run is over: the view goes to the last line, the progress hides, its owner is enabled
    // again and the frame is told (WM_QV_ACTIVATE_FRAME).
    virtual void OnRunFinished() {}
};

// One run: the folder, file types, SubFolder and Exclude of the condition; the target code as
// a choice (1-9) with the byte-order mark; the line-end kind, 0 for no change.
struct QV_CHARCODE_CONVERT_REQUEST {
    CQVFindCondition condition;
    int32_t charCode = 1;
    int32_t lineEnd = 0;
    int32_t withMark = 0;
    IQVCharCodeConvertOutput* output = nullptr;
    // The codes files fall back to, copied from the formats where the run was started, so that
    // the worker reads no format; without it the worker looks each file's up.
    std::shared_ptr<const CQVFallbackCodes> fallbackCodes;
};

enum class QV_CONVERT_RESULT {
    Unchanged,     // nothing to do, or the new bytes equal the old
    Changed,       // the file now holds the new text
    NotConverted,  // left as it was for a reason the log gives
};

// Threads: Start and the destructor run on the frame's UI thread, the job on the worker. The
// request is handed over under a lock; the counts belong to the job while it runs.
class CQVFileCharCodeConvertThread : public IWorkerThreadClient {
public:
    CQVFileCharCodeConvertThread();
    // Asks a running job to stop after its current file and waits for it: a file is never
    // left half converted. A run handed over but not yet taken up ends on the calling thread
    // without touching a file (its log says it was stopped and OnRunFinished is called).
    ~CQVFileCharCodeConvertThread();
    CQVFileCharCodeConvertThread(const CQVFileCharCodeConvertThread&) = delete;
    CQVFileCharCodeConvertThread& operator=(const CQVFileCharCodeConvertThread&) = delete;

    // Starts the worker with its start event; false when either cannot be made.
    bool Initialize();
    // Hands a run to the worker; false while one is still going on.
    bool Start(const QV_CHARCODE_CONVERT_REQUEST& request);
    bool IsRunning() const { return m_running; }

    HRESULT Execute(DWORD_PTR param, HANDLE object) override;
    HRESULT CloseHandle(HANDLE) override { return S_OK; }  // the event is closed by the destructor

    // The job itself (the worker runs it for the start event).
    void Run(const QV_CHARCODE_CONVERT_REQUEST& request);
    // Converts the matching files of a folder, then (with SubFolder) its folders, depth first.
    void ScanFolder(const std::wstring& folder, CQVDocument* document);
    // Converts one file; log receives the text logged under its path (empty when unchanged).
    QV_CONVERT_RESULT ConvertFile(const std::wstring& path, std::wstring& log);

    int32_t GetExaminedCount() const { return m_examined; }
    int32_t GetChangedCount() const { return m_changed; }

private:
    bool Cancelled();
    void Append(CQVDocument* document, const std::wstring& text);
    // Names a file or folder with the reason it was passed over, under the others' format.
    void AppendPath(CQVDocument* document, const std::wstring& path, const std::wstring& log);

    HandleWaitThread m_worker;
    HANDLE m_hStart = nullptr;
    std::mutex m_lock;                        // guards m_pending
    QV_CHARCODE_CONVERT_REQUEST m_pending;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};          // the destructor's request to stop
    // The run's state, the worker's alone.
    QV_CHARCODE_CONVERT_REQUEST m_request;
    int32_t m_examined = 0;
    int32_t m_changed = 0;
    bool m_cancelled = false;
};
