// CQVWshHost: runs a script macro file through the Active Scripting engine that the registry
// names for its extension. CQVWshEngine joins the file and its "#include" files into one text and
// maps the lines of that text back to their files; CQVWshInstance is one engine run.
#pragma once
#include <windows.h>
#include <activscp.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CQVScriptCalls;
class IQVScriptFrame;

// RunScript's answer when the user stopped the script (Escape or the question).
constexpr HRESULT QV_WSH_STOPPED = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// The part of the joined text that one file produced.
struct QV_WSH_INCLUDE {
    int32_t firstLine = 0;   // 0-based line of the joined text where the file's part begins
    int32_t lastLine = -1;   // its last line, includes counted in; firstLine - 1 when the part is empty
    std::wstring path;       // as it was opened
    std::vector<QV_WSH_INCLUDE> children;  // one per directive carried out, in order; empty for a file read already
};

// One run's reading of a script: the engine's ProgID, the file, its include tree and the files
// read so far. Used on the thread of the run only.
class CQVWshEngine {
public:
    // Paths and directive lines longer than these are not followed.
    static constexpr size_t kMaxPath = 259;
    static constexpr size_t kDirectiveLook = 1024;
    // The joined text of a run may not grow past this many units (64 MiB of text).
    static constexpr size_t kMaxScriptUnits = 32u * 1024 * 1024;

    explicit CQVWshEngine(const std::wstring& progId) : m_progId(progId) {}

    // The ProgID of the extension's engine (".js" -> "JScript"), empty when the registry names none.
    static std::wstring FindForExtension(const std::wstring& extension);

    // Runs the file for the frame, the engine on a thread of its own while the calling (UI)
    // thread serves the script's objects: E_FAIL when the file could not be read or the engine
    // could not be made (the error was shown), QV_WSH_STOPPED when the user stopped the script,
    // else 0.
    HRESULT Run(IQVScriptFrame* frame, const std::wstring& path);

    // Starts a run's reading: the file and its includes into lines, the tree under the root.
    void ReadScript(const std::wstring& path, std::vector<std::wstring>& lines);
    // Appends the file and its includes to lines and fills the node; E_FAIL when the file was read
    // already in this run (a repeated include or a cycle adds nothing).
    HRESULT LoadScript(const std::wstring& path, std::vector<std::wstring>& lines, QV_WSH_INCLUDE& node);
    // Looks at the last line of lines: 1 for a blank line, a comment or an include carried out;
    // E_ABORT for the file's first line of code or a directive naming no existing file (include
    // processing then ends for that file).
    HRESULT ExpandInclude(std::vector<std::wstring>& lines, QV_WSH_INCLUDE& node, const std::wstring& path,
                          bool& inComment);
    // For a 0-based line of the joined text in the node's range: the file and the 0-based line in
    // it; E_FAIL outside the range.
    static HRESULT MapLine(const QV_WSH_INCLUDE& node, int32_t line, std::wstring& pathOut, int32_t& lineOut);
    // The lines joined by CR LF (none after the last).
    static std::wstring Join(const std::vector<std::wstring>& lines);

    const std::wstring& GetProgId() const { return m_progId; }
    const std::wstring& GetScriptPath() const { return m_scriptPath; }
    const QV_WSH_INCLUDE& GetRoot() const { return m_root; }
    // The text passed the size limit while it was read.
    bool IsTooLarge() const { return m_tooLarge; }
    // The script file itself could not be opened (an include that cannot be is left out).
    bool IsUnreadable() const { return m_unreadable; }

private:
    std::wstring m_progId;
    std::wstring m_scriptPath;
    QV_WSH_INCLUDE m_root;
    std::vector<std::wstring> m_loaded;   // lower-cased paths read in this run
    size_t m_units = 0;                   // units of the text so far
    bool m_tooLarge = false;
    bool m_unreadable = false;
};

class CQVWshSite;

// One engine run for a frame. Made, started and deleted on the run's script thread; what it shows
// goes through the calls to the frame's UI thread.
class CQVWshInstance {
public:
    ~CQVWshInstance();
    CQVWshInstance(const CQVWshInstance&) = delete;
    CQVWshInstance& operator=(const CQVWshInstance&) = delete;

    // The instance with its engine and site (the engine published to the calls for a stop), or
    // null after an error box. window: the frame's, which the engine owns its boxes by.
    static CQVWshInstance* Create(IQVScriptFrame* frame, HWND window, const std::shared_ptr<CQVScriptCalls>& calls,
                                  const std::wstring& progId, CQVWshEngine* engine);
    // Initialises the engine, adds the named items, runs the text to its end (unless the run was
    // stopped first) and closes the engine.
    void Start(const std::wstring& text);

    IQVScriptFrame* GetFrame() const { return m_pFrame; }

private:
    CQVWshInstance(IQVScriptFrame* frame, IActiveScript* script, std::shared_ptr<CQVScriptCalls> calls)
        : m_pFrame(frame), m_pScript(script), m_calls(std::move(calls))
    {
    }
    void ShowError(UINT textId);

    IQVScriptFrame* m_pFrame;   // not owned; reached only through the calls
    IActiveScript* m_pScript;   // one reference, owned
    std::shared_ptr<CQVScriptCalls> m_calls;
};

// The host's error box, owned by the frame's window.
void ShowScriptError(IQVScriptFrame* frame, const std::wstring& text);

// Threads: one object for the process. m_lock guards the extension map and the list of threads
// running a script with their runs' calls; the runs themselves share nothing, so frames of several UI threads may each
// run a script at the same time.
class CQVWshHost {
public:
    static CQVWshHost& GetInstance();

    // Runs the script file for the frame; the calling thread serves its objects until the run
    // ends. 0 after the run, whatever the script did; QV_WSH_STOPPED when the user stopped it;
    // E_FAIL when no engine is registered for the extension, the file could not be opened or the
    // engine could not be made; E_ABORT when this thread runs a script already (a script's own
    // waiting must not start another macro: the user is told in the status bar).
    HRESULT RunScript(IQVScriptFrame* frame, const std::wstring& path);
    // Whether the calling thread is inside RunScript.
    bool IsRunning() const;
    // Stops the script the calling thread runs (as Escape does); false when it runs none, or
    // its engine has not started yet.
    bool StopRunning();
    // The run of the calling thread: its calls, through which a stop reaches it.
    void SetRunningCalls(const std::shared_ptr<CQVScriptCalls>& calls);

private:
    struct Running {
        DWORD thread;
        std::shared_ptr<CQVScriptCalls> calls;   // null until the engine's thread starts
    };
    std::vector<Running>::iterator FindRunning(DWORD thread);

    mutable std::mutex m_lock;
    // Extensions as written, dot included, compared exactly; only those with an engine.
    std::map<std::wstring, std::wstring> m_progIds;
    std::vector<Running> m_running;
};
