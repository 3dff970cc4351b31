// Process-wide values set up before the main routine: strings, the extended-menu command list,
// the completion hook table and the start-up locks. The window layer registers the messages of
// the tab strips (platform/TabbedMdiMessages.cpp).
#include "base/StartupStatics.h"

CQVCriticalSection::CQVCriticalSection()
{
    if (!InitializeCriticalSectionAndSpinCount(&m_cs, 0))
        throw CQVHResultError(HRESULT_FROM_WIN32(GetLastError()));
}

std::wstring g_strStartFolder;
std::wstring g_strLastFormatPage;

const QV_EXTENDED_MENU_COMMAND g_aExtendedMenuCommands[QV_EXTENDED_MENU_COMMAND_COUNT] = {
    {33330, L"マクロの一覧"},
    {33410, L"外部ツールの一覧"},
    {34275, L"タブの一覧"},
    {34276, L"タブの一覧（ツリー表示）"},
    {32900, L"最近使ったファイル"},
    {34501, L"最近使ったファイル（ツリー表示）"},
};

std::map<DWORD, QV_INPUT_SUPPORT_HOOKS*> g_mapInputSupportHooks;

CQVCriticalSection g_csLog;
CQVCriticalSection g_csOutlineData;
CQVCriticalSection g_csOutlineBar;
CQVCriticalSection g_csOutlinePane;
