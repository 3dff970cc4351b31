// MessageLoop: one thread's message loop, with message filters that see each message before
// it is dispatched and idle handlers that run while the queue is empty.
#pragma once
#include <windows.h>
#include <vector>
#include "platform/CharSet.h"

// Sees a message before translation and dispatch; TRUE means it was consumed.
class CMessageFilter {
public:
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;

protected:
    ~CMessageFilter() = default;
};

// Runs while the thread's queue is empty; TRUE asks for more idle time before the next message.
class CIdleHandler {
public:
    virtual BOOL OnIdle() = 0;

protected:
    ~CIdleHandler() = default;
};

class MessageLoop {
public:
    // An 8-bit loop takes and dispatches messages through the 8-bit functions, so that the
    // 8-bit windows of its thread see their character messages in the system code page.
    explicit MessageLoop(platform::CharSet charSet = platform::CharSet::Wide) : m_charSet(charSet) {}

    // Registering twice does nothing; removing what is not there answers FALSE.
    BOOL AddMessageFilter(CMessageFilter* filter);
    BOOL RemoveMessageFilter(CMessageFilter* filter);
    BOOL AddIdleHandler(CIdleHandler* handler);
    BOOL RemoveIdleHandler(CIdleHandler* handler);

    // Runs until WM_QUIT and returns its exit code. While the queue is empty the idle handlers
    // run, with a counter from 0, until none wants more; any message other than mouse moves,
    // paints and the system's caret blink (0x0118) earns another idle pass. An exception from a
    // filter, idle handler or window handler leaves Run (after the message is done); calling
    // Run again goes on with the same loop.
    int Run();

    // Offers the message to the filters, newest first.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // One idle pass; TRUE when some handler wants more idle time.
    virtual BOOL OnIdle(int idleCount);

    static bool IsIdleMessage(const MSG& msg);

    virtual ~MessageLoop() = default;

protected:
    // Handlers may add or remove handlers (themselves included) while being called.
    std::vector<CMessageFilter*> m_filters;
    std::vector<CIdleHandler*> m_idleHandlers;
    MSG m_msg{};
    const platform::CharSet m_charSet;
};
