// ListenerList: the listeners of an object that several threads change and tell. A listener is
// called outside the list's lock, so that it may take other locks or add and remove listeners,
// and it is never called after Remove has returned, so that its owner may delete it then.
#pragma once
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

// Threads: any thread adds, removes and tells. m_lock guards the list and the calls in progress;
// it is held only to copy or change them. Remove waits for a call of the listener in progress
// on another thread (a listener leaving from inside its own call on this thread waits for
// nothing), so a listener must not wait for another thread that may be removing it: listeners
// post to their windows and return.
template <class T>
class ListenerList {
public:
    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    // A listener listed already is not listed twice; null is ignored.
    void Add(T* listener)
    {
        if (!listener)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }

    void Remove(T* listener)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
        const DWORD self = ::GetCurrentThreadId();
        m_callDone.wait(hold, [&] {
            return std::none_of(m_calls.begin(), m_calls.end(),
                                [&](const InCall& c) { return c.listener == listener && c.thread != self; });
        });
    }

    // Calls tell(listener) for each listener in the order added, each only if it is still
    // listed when its turn comes.
    template <class Call>
    void Tell(Call tell)
    {
        std::vector<T*> listeners;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            listeners = m_listeners;
        }
        const DWORD self = ::GetCurrentThreadId();
        for (T* listener : listeners) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
                    continue;
                m_calls.push_back({listener, self});
            }
            // Ended however the call ends, so that a waiting Remove goes on.
            struct Ended {
                ListenerList& list;
                T* listener;
                DWORD thread;
                ~Ended() { list.EndCall(listener, thread); }
            } ended{*this, listener, self};
            tell(listener);
        }
    }

private:
    struct InCall {
        T* listener;
        DWORD thread;
    };

    void EndCall(T* listener, DWORD thread)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = std::find_if(m_calls.begin(), m_calls.end(),
                                         [&](const InCall& c) { return c.listener == listener && c.thread == thread; });
            if (it != m_calls.end())
                m_calls.erase(it);
        }
        m_callDone.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_callDone;
    std::vector<T*> m_listeners;  // in the order added
    std::vector<InCall> m_calls;    // calls in progress, with the thread of each
};
