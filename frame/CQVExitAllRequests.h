// CQVExitAllRequests: the requests an exit-all sends to the other frames of the process, by
// number. The asking frame stops waiting for an answer after a short time (the asked frame may
// be asking its user, or not answering at all) and asks again with the same number: a request
// is carried out once, its answer is kept for the asker, and a request the asker called off is
// never carried out, however late its message arrives.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

// Shared by every UI thread of the process. The asking frame's thread opens and closes its
// requests, reads their answers and keeps their probes (the probe's callback runs there too); the asked frame's thread starts and answers them, and asks
// between its tabs whether the request is still open. One mutex guards the table; nothing else is
// waited for while it is held. The count of copies sent is atomic.
class CQVExitAllRequests {
public:
    enum class Start {
        kCalledOff,  // no such request (closed by its asker), or one for another window: nothing is to be done
        kRunning,    // another copy of the request is being carried out
        kAnswered,   // carried out already; the answer is given
        kCarryOut,   // the caller carries it out now and gives the answer through Answer
    };

    static CQVExitAllRequests& GetInstance();

    // Asking side: a new request to the frame window `target`, asked from the calling thread; 0
    // never names one.
    uint32_t Open(HWND target);
    // Asking side: the request is over (answered or called off); unknown numbers are ignored.
    void Close(uint32_t id);
    // Asking side: the answer, once the asked frame has given one.
    bool GetAnswer(uint32_t id, LRESULT* answer);
    // Asking side: a copy of request `id` did not get through in time, and a cheap message went
    // after it to tell when the asked frame handles its messages again; until it comes back no
    // further copy is sent (it would only wait in the same queue). The callback of that message
    // calls ProbeBack; unknown numbers are ignored.
    void ProbeSent(uint32_t id);
    void ProbeBack(uint32_t id);
    bool IsProbing(uint32_t id);
    // Asking side: a copy of a request is about to be sent; the count of all copies sent by the
    // process so far tells how many a frame that does not answer was given.
    void CopySent() { ++m_copies; }
    uint32_t GetCopiesSent() const { return m_copies.load(); }

    // Asked side: what to do with a copy of request `id` that arrived at the frame window `self`.
    Start BeginRequest(uint32_t id, HWND self, LRESULT* answer);
    // Asked side: the thread that opened request `id`; 0 once it is closed.
    DWORD Asker(uint32_t id);
    // Asked side, while carrying a request out: false once its asker called it off.
    bool IsOpen(uint32_t id);
    // Asked side: the answer to a request carried out; kept until the asker closes it.
    void Answer(uint32_t id, LRESULT answer);

private:
    struct Request {
        HWND target = nullptr;
        DWORD asker = 0;
        bool running = false;
        bool answered = false;
        bool probing = false;
        LRESULT answer = 0;
    };
    std::mutex m_lock;
    uint32_t m_last = 0;                  // guarded by m_lock
    std::map<uint32_t, Request> m_table;  // guarded by m_lock
    std::atomic<uint32_t> m_copies{0};    // atomic, no lock
};
