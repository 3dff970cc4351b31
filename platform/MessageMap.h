// Message maps: an ordered list of entries inside ProcessWindowMessage, written with the VM_ macros.
// An entry that handles a message returns TRUE with its result; a handler that clears the
// handled flag lets the message go on to later entries, chained maps and default processing.
#pragma once
#include <windows.h>
#include "platform/CommandProbe.h"

// Asks a window to run its own message filter on the MSG in lParam; the answer is TRUE when the
// filter consumed it. Frames send it to the active MDI child and to the pane that has the focus.
#ifndef WM_FORWARDMSG
#define WM_FORWARDMSG 0x037F
#endif

// Reflected messages arrive at a child control as this base plus the original number.
constexpr UINT kReflectBase = WM_USER + 0x1C00;

class MessageMap {
public:
    virtual ~MessageMap() = default;

    // mapId selects an alternate section of the map (VM_ALT_MSG_MAP); 0 is the main map.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                      LRESULT& lResult, DWORD mapId = 0) = 0;

    // The flag of the message being processed; handlers clear it to pass a message on.
    // Callers that run a handler outside the map (update probes) save and restore it.
    BOOL IsMsgHandled() const { return m_msgHandled; }
    void SetMsgHandled(BOOL handled) { m_msgHandled = handled; }

protected:
    BOOL m_msgHandled = TRUE;
};

namespace platform {
// Restores the handled flag when a map returns, so a message sent from inside a handler
// (a nested map call) does not leave its own flag behind for the outer handler.
class HandledFlagScope {
public:
    explicit HandledFlagScope(BOOL& flag) : m_flag(flag), m_saved(flag) {}
    ~HandledFlagScope() { m_flag = m_saved; }
    HandledFlagScope(const HandledFlagScope&) = delete;
    HandledFlagScope& operator=(const HandledFlagScope&) = delete;

private:
    BOOL& m_flag;
    BOOL m_saved;
};

// Sends reflectable notifications back to the child control that sent them.
// Returns FALSE (and clears handled) when the message names no child.
BOOL ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam,
                         LRESULT& lResult);
// What a control that takes reflected messages does with those it has no entry for.
BOOL DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
}  // namespace platform

// Handler signatures:
//   message: LRESULT OnX(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled)
//   command: LRESULT OnX(WORD code, WORD id, HWND hWndCtl, BOOL& handled)
//   notify:  LRESULT OnX(int idCtrl, NMHDR* pnmh, BOOL& handled)
// handled is TRUE on entry.

#define VM_BEGIN_MSG_MAP(theClass)                                                           \
public:                                                                                      \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,            \
                              LRESULT& lResult, DWORD mapId = 0) override                    \
    {                                                                                        \
        (void)hWnd; (void)wParam; (void)lParam; (void)lResult;                               \
        ::platform::HandledFlagScope vmHandledScope_(this->m_msgHandled);                          \
        switch (mapId) {                                                                     \
        case 0:

#define VM_ALT_MSG_MAP(id) \
        break;             \
        case id:

#define VM_END_MSG_MAP() \
        break;           \
        default:         \
            break;       \
        }                \
        return FALSE;    \
    }

#define VM_MESSAGE_HANDLER(msg, func)                               \
    if (uMsg == (msg)) {                                            \
        this->m_msgHandled = TRUE;                                        \
        lResult = func(uMsg, wParam, lParam, this->m_msgHandled);         \
        if (this->m_msgHandled)                                           \
            return TRUE;                                            \
    }

#define VM_MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)           \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {                  \
        this->m_msgHandled = TRUE;                                        \
        lResult = func(uMsg, wParam, lParam, this->m_msgHandled);         \
        if (this->m_msgHandled)                                           \
            return TRUE;                                            \
    }

// The command entries answer the command probe (platform/CommandProbe.h) for what they match,
// without calling their handler.
#define VM_PROBE_ANSWER_(matches)                                                            \
    if (::platform::IsCommandProbe(uMsg) && (matches)) {                                     \
        lResult = 1;                                                                         \
        return TRUE;                                                                         \
    }

#define VM_COMMAND_HANDLER(id, code, func)                                                   \
    VM_PROBE_ANSWER_(LOWORD(wParam) == (id) && HIWORD(wParam) == (code))                     \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id) && HIWORD(wParam) == (code)) {          \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, this->m_msgHandled);          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_COMMAND_ID_HANDLER(id, func)                                                      \
    VM_PROBE_ANSWER_(LOWORD(wParam) == (id))                                                 \
    if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                      \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, this->m_msgHandled);          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_COMMAND_CODE_HANDLER(code, func)                                                  \
    VM_PROBE_ANSWER_(HIWORD(wParam) == (code))                                               \
    if (uMsg == WM_COMMAND && HIWORD(wParam) == (code)) {                                    \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, this->m_msgHandled);          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_COMMAND_RANGE_HANDLER(idFirst, idLast, func)                                      \
    VM_PROBE_ANSWER_(LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast))              \
    if (uMsg == WM_COMMAND && LOWORD(wParam) >= (idFirst) && LOWORD(wParam) <= (idLast)) {   \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func(HIWORD(wParam), LOWORD(wParam), (HWND)lParam, this->m_msgHandled);          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_NOTIFY_HANDLER(id, cd, func)                                                      \
    if (uMsg == WM_NOTIFY && ((LPNMHDR)lParam)->idFrom == (UINT_PTR)(id)                     \
        && ((LPNMHDR)lParam)->code == (UINT)(cd)) {                                          \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func((int)wParam, (LPNMHDR)lParam, this->m_msgHandled);                          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_NOTIFY_ID_HANDLER(id, func)                                                       \
    if (uMsg == WM_NOTIFY && ((LPNMHDR)lParam)->idFrom == (UINT_PTR)(id)) {                  \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func((int)wParam, (LPNMHDR)lParam, this->m_msgHandled);                          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_NOTIFY_CODE_HANDLER(cd, func)                                                     \
    if (uMsg == WM_NOTIFY && ((LPNMHDR)lParam)->code == (UINT)(cd)) {                        \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func((int)wParam, (LPNMHDR)lParam, this->m_msgHandled);                          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

#define VM_NOTIFY_RANGE_HANDLER(idFirst, idLast, func)                                       \
    if (uMsg == WM_NOTIFY && ((LPNMHDR)lParam)->idFrom >= (UINT_PTR)(idFirst)                \
        && ((LPNMHDR)lParam)->idFrom <= (UINT_PTR)(idLast)) {                                \
        this->m_msgHandled = TRUE;                                                                 \
        lResult = func((int)wParam, (LPNMHDR)lParam, this->m_msgHandled);                          \
        if (this->m_msgHandled)                                                                    \
            return TRUE;                                                                     \
    }

// Chains to a base class's map (qualified, so a virtual override does not loop back).
#define VM_CHAIN_MSG_MAP(theBase)                                                            \
    if (theBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0))               \
        return TRUE;

#define VM_CHAIN_MSG_MAP_ALT(theBase, altId)                                                 \
    if (theBase::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, altId))           \
        return TRUE;

// Chains to a member object's map (any object with a ProcessWindowMessage of this shape).
#define VM_CHAIN_MSG_MAP_MEMBER(member)                                                      \
    if ((member).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0))               \
        return TRUE;

#define VM_CHAIN_MSG_MAP_ALT_MEMBER(member, altId)                                           \
    if ((member).ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, altId))           \
        return TRUE;

// Sends notifications and owner-draw requests back to the child control they came from.
#define VM_REFLECT_NOTIFICATIONS()                                                           \
    if (::platform::ReflectNotification(hWnd, uMsg, wParam, lParam, lResult))                \
        return TRUE;

// In a control's map: reflected messages without an entry get default processing.
#define VM_DEFAULT_REFLECTION_HANDLER()                                                      \
    if (::platform::DefaultReflectionHandler(hWnd, uMsg, wParam, lParam, lResult))           \
        return TRUE;
