// CQVScriptRun: one script macro run, seen from the UI thread of the frame it serves. The engine
// runs on a thread of its own while this thread serves the calls of the script's objects, so that
// the frame stays its user's even when the script never ends: Escape (with the frame in front)
// stops the run, and a script that has kept the frame's thread for some seconds is offered to be
// stopped. Stopping keeps every change the script made, as one undo step of each document.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>

class CQVScriptCalls;
class IQVScriptFrame;

enum class QV_SCRIPT_END {
    Finished,   // the script ran to its end (or its error)
    Stopped,    // stopped, and the engine ended the script
    Abandoned,  // stopped, and the engine did not end it: its thread is held where it is
};

// Threads. Run is called on the frame's UI thread and returns there; the body runs on the run's
// script thread, with COM set up for it. A watcher thread looks at Escape while the run lasts. An
// engine that ignores the stop is left to the watcher, which holds its thread still once that is
// inside the engine's own code (where it holds no lock of the system's heap or of this program)
// and owns what the abandoned run still refers to.
class CQVScriptRun {
public:
    CQVScriptRun(IQVScriptFrame* frame, const std::wstring& script);
    CQVScriptRun(const CQVScriptRun&) = delete;
    CQVScriptRun& operator=(const CQVScriptRun&) = delete;

    // The channel the script's objects call through; made with the run.
    const std::shared_ptr<CQVScriptCalls>& GetCalls() const { return m_calls; }

    // Runs body on the script thread and serves the calls until it returns or the run is stopped.
    QV_SCRIPT_END Run(std::function<void()> body);

    // How long a script may keep the frame's thread before it is offered to be stopped, and how
    // long a stopped engine is given to end the script (for tests; 0 puts the default back).
    static void SetLongRunLimit(DWORD milliseconds);
    static DWORD GetLongRunLimit();

private:
    struct Shared;

    IQVScriptFrame* m_frame;
    std::wstring m_script;
    std::shared_ptr<CQVScriptCalls> m_calls;
};
