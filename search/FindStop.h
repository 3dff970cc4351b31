// CQVFindStopScope: lets a find that spends long in one line be stopped within it. A search of a
// single line of many megabytes may run for seconds; while a scope lives on a thread, the plain
// scans of that thread ask its stop check after every chunk of text and the regular-expression
// scans after every match they pass over, and give the line up as not found once it answers true.
#pragma once
#include <cstddef>
#include <functional>

// Threads: a scope belongs to the thread that made it and is seen only by that thread's scans
// (a per-thread slot); nothing is shared, nothing is locked. Scopes do not nest: one made while
// another lives on the thread does nothing.
class CQVFindStopScope {
public:
    // stop: asked from within the scans, on this thread; it may keep its own pace (answer false
    // until a moment has passed). Null never stops.
    explicit CQVFindStopScope(const std::function<bool()>* stop);
    ~CQVFindStopScope();
    CQVFindStopScope(const CQVFindStopScope&) = delete;
    CQVFindStopScope& operator=(const CQVFindStopScope&) = delete;

    // Asks the stop check (once it answered true, true without asking again).
    bool StopRequested();
    // Whether the stop check has answered true.
    bool Stopped() const { return m_stopped; }

private:
    const std::function<bool()>* m_stop;
    bool m_stopped = false;
    bool m_installed = false;
};

// The scans' question: true when the calling thread's scope asks them to stop; false without one.
bool IsFindStopRequested();

// How many units a plain scan reads between two questions.
constexpr size_t kFindStopChunk = 65536;
