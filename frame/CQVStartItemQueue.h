// CQVStartItemQueue: the command-line items of a start after the first, opened in the start's
// first frame one in each step of its message loop once the frame shows (each step a posted
// message), so that the frame comes up with its first document at once instead of after the last
// of many, and answers the user and other starts between the files. The queue stops for good when
// the frame is gone or refuses an item (it is closing), and when the user presses Escape in the
// frame; while a question shows (the frame disabled), it waits for its answer.
#pragma once
#include <windows.h>
#include "frame/CommandLine.h"

// Thread: a queue and its message-only window belong to the UI thread of its frame, at most one
// on each thread; nothing is shared with another thread, nothing is locked.
class CQVStartItemQueue {
public:
    // Opens in frame, one at a time, the items steps has left; the names it passes over are told
    // once the queue ends. A queue the calling thread still runs is stopped first.
    static void Start(HWND frame, CQVCommandLineSteps steps);
    // True while the calling thread's queue has items to open.
    static bool IsRunning();
    // Ends the calling thread's queue, opening nothing more (the thread's frame has ended).
    static void Stop();
};
