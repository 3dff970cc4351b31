// CFolderConvertOutput: where a main frame's folder conversion writes its log. The log is a
// document of its own that no window shows while the worker writes it; when the run ends the
// frame is told and shows the log in a new window, which then owns it.
#pragma once
#include <windows.h>
#include <atomic>
#include <string>
#include "search/CQVFileCharCodeConvertThread.h"

class CQVDocument;

// Threads: BeginRun and TakeFinishedLog run on the frame's UI thread, the output calls on the
// worker. The log is made before the worker is started and taken only after m_finished is set,
// so the two threads never touch it at once.
class CFolderConvertOutput : public IQVCharCodeConvertOutput {
public:
    explicit CFolderConvertOutput(HWND frame) : m_frame(frame) {}
    // A log that no window took goes with the output.
    ~CFolderConvertOutput() override;
    CFolderConvertOutput(const CFolderConvertOutput&) = delete;
    CFolderConvertOutput& operator=(const CFolderConvertOutput&) = delete;

    // A new empty log named like an untitled document, for the next run.
    void BeginRun(const std::wstring& name);
    CQVDocument* GetLogDocument() override { return m_log; }
    // Tells the frame (WM_QV_ACTIVATE_FRAME), which then takes the log.
    void OnRunFinished() override;
    // The log of a finished run, now the caller's; null while a run goes on or when none is left.
    CQVDocument* TakeFinishedLog();

private:
    HWND m_frame;
    CQVDocument* m_log = nullptr;
    std::atomic<bool> m_finished{false};
};
