// Process-wide values prepared before the main routine runs: the window messages the MDI tab
// strips and frames exchange, a few strings and tables, and the locks of the log and outline.
#pragma once
#include <windows.h>
#include <exception>
#include <map>
#include <string>

// Raised when a process-wide resource cannot be created; carries the system error as an
// HRESULT (0x80070000 + error code).
class CQVHResultError : public std::exception {
public:
    explicit CQVHResultError(HRESULT hr) : m_hr(hr) {}
    HRESULT GetResult() const { return m_hr; }
    const char* what() const noexcept override { return "system error"; }

private:
    HRESULT m_hr;
};

// A critical section created with spin count 0 and deleted with its owner; creation failure
// raises CQVHResultError.
class CQVCriticalSection {
public:
    CQVCriticalSection();
    ~CQVCriticalSection() { DeleteCriticalSection(&m_cs); }
    CQVCriticalSection(const CQVCriticalSection&) = delete;
    CQVCriticalSection& operator=(const CQVCriticalSection&) = delete;
    CRITICAL_SECTION* Get() { return &m_cs; }
    operator CRITICAL_SECTION*() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

// The registered window messages of the tab strips and frames (registered by name at start-up,
// in the order given there).
#include "platform/TabbedMdiMessages.h"

// Folder the program was started from (with a trailing backslash) when the command line was
// not empty and that folder is not the program folder; empty otherwise. Set once by the main
// routine before any UI thread starts.
extern std::wstring g_strStartFolder;
// Name of the format settings page last shown.
extern std::wstring g_strLastFormatPage;

// Commands that right-click menus show as submenus, in this order.
struct QV_EXTENDED_MENU_COMMAND {
    UINT nId;
    const wchar_t* pszName;
};
constexpr int QV_EXTENDED_MENU_COMMAND_COUNT = 6;
extern const QV_EXTENDED_MENU_COMMAND g_aExtendedMenuCommands[QV_EXTENDED_MENU_COMMAND_COUNT];

// The input-completion hooks of each UI thread, by thread id; the record type and its
// ownership belong to the completion window.
struct QV_INPUT_SUPPORT_HOOKS;
extern std::map<DWORD, QV_INPUT_SUPPORT_HOOKS*> g_mapInputSupportHooks;

// Locks created at start-up and deleted at process exit.
extern CQVCriticalSection g_csLog;           // diagnostic log writer
extern CQVCriticalSection g_csOutlineData;   // outline builder and its scheduling
extern CQVCriticalSection g_csOutlineBar;    // outline bar's event handling
extern CQVCriticalSection g_csOutlinePane;   // outline pane's event handling
