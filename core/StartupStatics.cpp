// Process-wide values set up before the main routine: registered messages, strings, the
// extended-menu command list, the completion hook table and the start-up locks.
#include "core/StartupStatics.h"

// Builds shared values during static initialisation, before the main routine: message numbers,
// strings, a command table, a hook map and locks. Within this file they are made in the order
// written, but static initialisers in other files cannot count on them being ready. The lock
// constructor throws when Windows refuses the section, and a throw at that stage ends the program.
CQVCriticalSection::CQVCriticalSection()
{
    if (!InitializeCriticalSectionAndSpinCount(&m_cs, 0))
        throw CQVHResultError(HRESULT_FROM_WIN32(GetLastError()));
}

// Registered in this order (definition order within this file).
const UINT UWM_MDICHILDCLOSEWITHNOPROMPT_MSG = RegisterWindowMessageW(L"UWM_MDICHILDCLOSEWITHNOPROMPT_MSG");
const UINT UWM_MDICHILDSAVEMODIFIED_MSG = RegisterWindowMessageW(L"UWM_MDICHILDSAVEMODIFIED_MSG");
const UINT UWM_MDICHILDTABTOOLTIPCHANGE_MSG = RegisterWindowMessageW(L"UWM_MDICHILDTABTOOLTIPCHANGE_MSG");
const UINT UWM_MDICHILDACTIVATIONCHANGE_MSG = RegisterWindowMessageW(L"UWM_MDICHILDACTIVATIONCHANGE_MSG");
const UINT UWM_MDICHILDTABTEXTCHANGE_MSG = RegisterWindowMessageW(L"UWM_MDICHILDTABTEXTCHANGE_MSG");
const UINT UWM_MDICHILDUNMAXIMIZED_MSG = RegisterWindowMessageW(L"UWM_MDICHILDUNMAXIMIZED_MSG");
const UINT UWM_MDICHILDMAXIMIZED_MSG = RegisterWindowMessageW(L"UWM_MDICHILDMAXIMIZED_MSG");
// The string alone identifies the message, so its spelling must match wherever the same message is
// registered.
const UINT WMDF2_TAB_GETTEXT_MGS = RegisterWindowMessageW(L"WMDF2_TAB_GETTEXT_MGS");
const UINT WMDF2_TAB_ISICONDRAG_MSG = RegisterWindowMessageW(L"WMDF2_TAB_ISICONDRAG_MSG");
const UINT WMDF2_TAB_ADDPOS_MSG = RegisterWindowMessageW(L"WMDF2_TAB_ADDPOS_MSG");
const UINT UWM_MDICLINET_RBUTTONUP_MSG = RegisterWindowMessageW(L"UWM_MDICLINET_RBUTTONUP_MSG");
const UINT UWM_MDICHILDMENUCHANGE_MSG = RegisterWindowMessageW(L"UWM_MDICHILDMENUCHANGE_MSG");
const UINT WMDF2_TAB_OPERATION_MSG = RegisterWindowMessageW(L"WMDF2_TAB_OPERATION_MSG");

std::wstring g_strStartFolder;
std::wstring g_strLastFormatPage;

// The constant fixes the number of rows: an extra row fails to compile, while a missing one leaves
// a zero-initialised row at the end.
const QV_EXTENDED_MENU_COMMAND g_aExtendedMenuCommands[QV_EXTENDED_MENU_COMMAND_COUNT] = {
    {33330, L"マクロの一覧"},
    {33410, L"外部ツールの一覧"},
    {34275, L"タブの一覧"},
    {34276, L"タブの一覧（ツリー表示）"},
    {32900, L"最近使ったファイル"},
    {34501, L"最近使ったファイル（ツリー表示）"},
};

// The map holds plain pointers, so erasing an entry does not free its hooks.
std::map<DWORD, QV_INPUT_SUPPORT_HOOKS*> g_mapInputSupportHooks;

CQVCriticalSection g_csLog;
CQVCriticalSection g_csOutlineData;
CQVCriticalSection g_csOutlineBar;
CQVCriticalSection g_csOutlinePane;
