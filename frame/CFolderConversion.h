// CFolderConversion: a main frame's folder conversion job. It owns the worker, the log the run
// writes, the progress window with its stop button, and the frame's disabled state while a run
// goes on. The log is a document of its own that no window shows while the worker writes it;
// when the run ends the frame is told and shows the log in a new window, which then owns it.
#pragma once
#include <windows.h>
#include <atomic>
#include <memory>
#include <string>
#include "search/CQVFileCharCodeConvertThread.h"

class CQVDocument;
class CQVFindProgressDlg;
class CQVGrepProgress;
class IQVFindHost;

// Threads: every member function runs on the frame's UI thread; the output calls of the run
// (IQVCharCodeConvertOutput) come on the worker. The log is made before the worker starts and
// taken only after m_finished is set, so the two threads never touch it at once; the progress
// guards itself (CQVGrepProgress); m_cancel and m_finished are atomic.
class CFolderConversion : public IQVCharCodeConvertOutput {
public:
    CFolderConversion(HWND frame, IQVFindHost* findHost);
    // A run still going stops after its current file and is waited for; a log no window took
    // goes with the job.
    ~CFolderConversion() override;
    CFolderConversion(const CFolderConversion&) = delete;
    CFolderConversion& operator=(const CFolderConversion&) = delete;

    // From the start of a run until its log was taken (the frame is disabled meanwhile).
    bool IsRunning() const { return m_frameOff != nullptr; }
    // Starts a run writing into a new empty log of that name: the frame is disabled and the
    // progress shows. False, with nothing changed, when the worker cannot be made.
    bool Start(QV_CHARCODE_CONVERT_REQUEST request, const std::wstring& logName);
    // The stop button: the run ends after its current file (a file is never half converted).
    void Cancel() { m_cancel = true; }
    // For a frame that closes: the run is stopped after its current file and waited for, so
    // that its log, with the line that says it was stopped, can still be shown. A run the
    // worker had not yet taken up ends too: afterwards the run has always ended.
    void StopAndWait();
    // The log of a finished run, now the caller's, and the frame enabled again; null while a
    // run goes on or when none is left.
    CQVDocument* TakeFinishedLog();
    HWND GetProgressWindow() const;
    // The worker has ended the run (its log may not have been taken yet).
    bool HasRunEnded() const { return m_finished; }
    // The choices of the last run started, which the frame's next dialog starts from; null
    // before the first.
    const QV_CHARCODE_CONVERT_REQUEST* GetLastRequest() const { return m_lastRequest.get(); }

    // ---- IQVCharCodeConvertOutput (worker thread) ----
    CQVDocument* GetLogDocument() override { return m_log; }
    void OnRunStarted() override;
    void OnFileStarted(const std::wstring& folder, const std::wstring& name) override;
    void OnChangedCount(int32_t count) override;
    bool IsCancelled() override { return m_cancel; }
    // Hides the progress and tells the frame (WM_QV_ACTIVATE_FRAME), which then takes the log.
    void OnRunFinished() override;

private:
    // The frame disabled for the life of the object, enabled again however the run ends.
    class FrameOff {
    public:
        explicit FrameOff(HWND frame) : m_frame(frame) { ::EnableWindow(frame, FALSE); }
        ~FrameOff() { ::EnableWindow(m_frame, TRUE); }
        FrameOff(const FrameOff&) = delete;
        FrameOff& operator=(const FrameOff&) = delete;

    private:
        HWND m_frame;
    };

    HWND m_frame;
    IQVFindHost* m_findHost;
    std::unique_ptr<CQVFileCharCodeConvertThread> m_thread;
    std::unique_ptr<CQVFindProgressDlg> m_progressDlg;
    std::shared_ptr<CQVGrepProgress> m_progress;
    std::unique_ptr<FrameOff> m_frameOff;
    CQVDocument* m_log = nullptr;
    std::unique_ptr<QV_CHARCODE_CONVERT_REQUEST> m_lastRequest;  // without its output and codes
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
};
