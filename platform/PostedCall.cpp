// PostedCall: the table of waiting calls, taken from by whichever side comes first.
#include "platform/PostedCall.h"
#include <map>
#include <memory>
#include <mutex>

namespace {

struct PostedCallRecord {
    std::function<void()> fn;
    HANDLE done = nullptr;
    ~PostedCallRecord()
    {
        if (done)
            ::CloseHandle(done);
    }
};

std::mutex g_postedLock;  // guards g_postedCalls and g_postedNext
std::map<WPARAM, std::shared_ptr<PostedCallRecord>> g_postedCalls;
WPARAM g_postedNext = 0;

// The call of the number, removed from the table; null when none waits there.
std::shared_ptr<PostedCallRecord> TakePostedCall(WPARAM number)
{
    std::lock_guard<std::mutex> guard(g_postedLock);
    auto it = g_postedCalls.find(number);
    if (it == g_postedCalls.end())
        return nullptr;
    std::shared_ptr<PostedCallRecord> call = std::move(it->second);
    g_postedCalls.erase(it);
    return call;
}

}  // namespace

bool platform::CallOnWindowThread(HWND window, UINT message, const std::function<void()>& fn,
                                  const std::function<bool()>& stopped)
{
    const DWORD thread = window ? ::GetWindowThreadProcessId(window, nullptr) : 0;
    if (!thread)
        return false;
    if (thread == ::GetCurrentThreadId()) {
        fn();
        return true;
    }
    auto call = std::make_shared<PostedCallRecord>();
    call->fn = fn;
    call->done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!call->done)
        return false;
    WPARAM number;
    {
        std::lock_guard<std::mutex> guard(g_postedLock);
        number = ++g_postedNext;
        if (number == 0)
            number = ++g_postedNext;
        g_postedCalls[number] = call;
    }
    if (!::PostMessageW(window, message, number, 0)) {
        TakePostedCall(number);
        return false;
    }
    for (;;) {
        if (::WaitForSingleObject(call->done, 20) == WAIT_OBJECT_0)
            return true;
        if ((stopped && stopped()) || !::IsWindow(window)) {
            // Taken back before the window's thread came to it: it never runs.
            if (TakePostedCall(number))
                return false;
            // Running now: its end is near and must be waited for.
            ::WaitForSingleObject(call->done, INFINITE);
            return true;
        }
    }
}

bool platform::RunPostedCall(WPARAM number)
{
    std::shared_ptr<PostedCallRecord> call = TakePostedCall(number);
    if (!call)
        return false;
    // The event is set also when the call throws: its caller waits for it.
    struct Done {
        HANDLE event;
        ~Done() { ::SetEvent(event); }
    } done{call->done};
    call->fn();
    return true;
}
