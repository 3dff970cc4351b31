// CQVToolIconReadAhead: the external tools' icons, read on a thread of their own while the first
// frame is made. The shell makes its image list of the system's icons on first use, which takes a
// good part of a start; the first tools bar filled afterwards takes the icons ready.
#pragma once
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CQVToolList;

// The icons of tool programs as the tools bar shows them: the shell's small icon of each path that
// exists, null for one that does not.
struct QV_TOOL_ICONS {
    bool system = false;            // the shell gave its image list; without it the bar shows no icons
    std::vector<std::wstring> paths;
    std::vector<HICON> icons;       // one per path, owned (DestroyToolIcons)
};

// Reads the icons of the paths on the calling thread, which has COM initialised. With no paths the
// shell's image list is not asked for.
QV_TOOL_ICONS ReadToolIcons(const std::vector<std::wstring>& paths);
void DestroyToolIcons(QV_TOOL_ICONS& icons);
// The program paths of the list's tools, in order (the process's list when null).
std::vector<std::wstring> GetToolPaths(CQVToolList* list);

// Threads: the constructor (the process's main thread at start, or any) starts the reader, which
// fills the shared state's result under its lock and then sets its event. Take (any UI thread)
// takes the state on offer under s_offerLock, waits for the event without holding a lock while
// answering messages sent to its thread (a shell that sends to the bar's thread while it reads
// cannot hang the two), and moves the result out once under the state's lock. The destructor takes
// the state off offer, joins the reader and destroys the icons nobody took; a Take still holding
// the state then finds them taken.
class CQVToolIconReadAhead {
public:
    // list: the tools read (the process's list by default); it outlives this object.
    explicit CQVToolIconReadAhead(CQVToolList* list = nullptr);
    ~CQVToolIconReadAhead();
    CQVToolIconReadAhead(const CQVToolIconReadAhead&) = delete;
    CQVToolIconReadAhead& operator=(const CQVToolIconReadAhead&) = delete;

    // The icons read ahead when they are of exactly these paths, in this order, and no bar took
    // them yet (waiting for the reader); false otherwise, and the caller reads its own.
    static bool Take(const std::vector<std::wstring>& paths, QV_TOOL_ICONS& icons);

private:
    struct State {
        ~State();
        HANDLE done = nullptr;  // manual-reset event, set once the result is in
        std::mutex lock;        // guards taken and result
        bool taken = false;
        QV_TOOL_ICONS result;
    };

    std::shared_ptr<State> m_state;
    std::thread m_thread;

    static std::mutex s_offerLock;
    static std::shared_ptr<State> s_offered;
};
