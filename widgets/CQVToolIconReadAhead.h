// CQVToolIconReadAhead: the external tools' icons, read on a thread of their own while the first
// frame is made. The shell makes its image list of the system's icons on first use, which takes a
// good part of a start; the first tools bar filled afterwards takes the icons ready.
#pragma once
#include <windows.h>

#include <condition_variable>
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
// writes m_result and then m_done under m_lock. Take (any UI thread) waits for m_done under m_lock
// and moves the result out once. The destructor takes the object off offer, joins the reader and
// destroys the icons nobody took. One object at a time is on offer: s_offered, guarded by
// s_offerLock, which Take holds while it waits (the reader never takes it).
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
    void Read(CQVToolList* list);

    std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    bool m_taken = false;
    QV_TOOL_ICONS m_result;
    std::thread m_thread;

    static std::mutex s_offerLock;
    static CQVToolIconReadAhead* s_offered;
};
