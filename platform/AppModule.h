// AppModule: the process-wide application record: the module handle, the main thread's id
// and the message loop of each UI thread.
#pragma once
#include <windows.h>
#include "platform/ModuleInstance.h"
#include <map>
#include <mutex>

class MessageLoop;

class AppModule {
public:
    // Records the instance (the program's own when null) and the calling thread as the main one.
    void Init(HINSTANCE hInstance = nullptr);
    // Forgets every registered loop.
    void Term();

    HINSTANCE GetModuleInstance() const
    {
        return m_hInstance ? m_hInstance : platform::ThisModule();
    }
    HINSTANCE GetResourceInstance() const { return GetModuleInstance(); }
    DWORD GetMainThreadID() const { return m_mainThreadId; }

    // One loop per thread: FALSE when the calling thread already has one or loop is null.
    BOOL AddMessageLoop(MessageLoop* loop);
    // Removes the calling thread's loop; FALSE when it had none.
    BOOL RemoveMessageLoop();
    // The loop of the given thread (the calling one by default), or null.
    MessageLoop* GetMessageLoop(DWORD threadId = ::GetCurrentThreadId()) const;

private:
    HINSTANCE m_hInstance = nullptr;
    DWORD m_mainThreadId = 0;
    mutable std::mutex m_lock;  // guards m_loops: UI threads register and look up concurrently
    std::map<DWORD, MessageLoop*> m_loops;
};

// The program's one application module.
extern AppModule g_appModule;
