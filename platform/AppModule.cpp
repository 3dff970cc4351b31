// AppModule: the per-thread registry of message loops.
#include "platform/AppModule.h"
#include "platform/ModuleInstance.h"

// Maps thread ids to message loops under one lock, so a UI thread can register, find and remove
// its loop while others do the same. Init records its calling thread as the main one, so it
// belongs on that thread.
AppModule g_appModule;

void AppModule::Init(HINSTANCE hInstance)
{
    m_hInstance = hInstance ? hInstance : platform::ThisModule();
    m_mainThreadId = ::GetCurrentThreadId();
}

void AppModule::Term()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Drops the pointers without deleting the loops they point to.
    m_loops.clear();
}

BOOL AppModule::AddMessageLoop(MessageLoop* loop)
{
    if (!loop)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_lock);
    // emplace keeps an existing entry, so a second loop on the same thread is refused.
    return m_loops.emplace(::GetCurrentThreadId(), loop).second;
}

BOOL AppModule::RemoveMessageLoop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loops.erase(::GetCurrentThreadId()) != 0;
}

MessageLoop* AppModule::GetMessageLoop(DWORD threadId) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_loops.find(threadId);
    return it == m_loops.end() ? nullptr : it->second;
}
