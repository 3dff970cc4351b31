// CQVToolIconReadAhead: the external tools' icons, read on a thread of their own while the first
// frame is made. The shell makes its image list of the system's icons on first use, which takes a
// good part of a start; the first tools bar filled afterwards takes the icons ready.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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

// Threads: the constructor (the process's main thread at start, or any) reads the tools' paths
// and starts the reader on its own copy of them, which fills the shared state's result under the
// state's lock and then sets its event; the reader touches nothing else, so it is never joined and
// may outlive this object (a shell call that never returns leaves one thread waiting, not the exit).
// Take (any UI thread) takes the state on offer under s_offerLock, compares its paths (fixed
// before the offer) without waiting, then waits a bounded time for the event, holding no lock and
// answering messages sent to its thread (a shell that sends to the bar's thread while it reads
// cannot hang the two), and moves the result out once under the state's lock. A Take that runs
// out of time leaves its window under the state's lock, to which the reader posts a message once the
// result is in. The destructor takes the state off offer and, under the state's lock, marks it
// ended, destroys any icons nobody took and sets the event, so a Take waiting ends at once.
class CQVToolIconReadAhead {
public:
    using Reader = std::function<QV_TOOL_ICONS(const std::vector<std::wstring>& paths)>;

    // list: the tools read (the process's list by default). read: reads the icons on the reader
    // thread, with COM initialised there.
    explicit CQVToolIconReadAhead(CQVToolList* list = nullptr, Reader read = ReadToolIcons);
    ~CQVToolIconReadAhead();
    CQVToolIconReadAhead(const CQVToolIconReadAhead&) = delete;
    CQVToolIconReadAhead& operator=(const CQVToolIconReadAhead&) = delete;

    enum class TakeResult {
        kTaken,  // icons holds the icons read ahead
        kNone,   // nothing for these paths: the caller reads its own
        kLate,   // the reader is still at work after ms: the caller shows stand-ins, and the reader
                 // posts message to window with wParam 1 once it is done (a Take then gets the icons)
    };
    // The icons read ahead when they are of exactly these paths, in this order, and no bar took
    // them yet, waiting up to ms for the reader.
    static TakeResult Take(const std::vector<std::wstring>& paths, QV_TOOL_ICONS& icons, DWORD ms = INFINITE,
                           HWND window = nullptr, UINT message = 0);

private:
    struct State {
        ~State();
        std::vector<std::wstring> paths;  // fixed before the state is offered
        HANDLE done = nullptr;  // manual-reset event, set once the result is in or the object ended
        std::mutex lock;        // guards the members below
        bool finished = false;  // the reader stored its result
        bool taken = false;     // the result was taken, or the object ended
        QV_TOOL_ICONS result;
        std::vector<std::pair<HWND, UINT>> late;  // windows told with their message once the result is in
    };

    std::shared_ptr<State> m_state;

    static std::mutex s_offerLock;
    static std::shared_ptr<State> s_offered;
};
