// Start-up statics: registered message numbers, the extended-menu command list and the locks.
#include <gtest/gtest.h>
#include "base/StartupStatics.h"
#include "base/SingleLock.h"
#include <set>
#include <string>

namespace {

// Windows gives the same number for the same string throughout a session, so registering each name
// again must return the value stored at start-up. A constant registered under a different spelling
// would fail here.
TEST(StartupStatics, RegisteredMessagesMatchTheSystemNumbersOfTheirNames)
{
    const struct {
        UINT value;
        const wchar_t* name;
    } messages[] = {
        {UWM_MDICHILDCLOSEWITHNOPROMPT_MSG, L"UWM_MDICHILDCLOSEWITHNOPROMPT_MSG"},
        {UWM_MDICHILDSAVEMODIFIED_MSG, L"UWM_MDICHILDSAVEMODIFIED_MSG"},
        {UWM_MDICHILDTABTOOLTIPCHANGE_MSG, L"UWM_MDICHILDTABTOOLTIPCHANGE_MSG"},
        {UWM_MDICHILDACTIVATIONCHANGE_MSG, L"UWM_MDICHILDACTIVATIONCHANGE_MSG"},
        {UWM_MDICHILDTABTEXTCHANGE_MSG, L"UWM_MDICHILDTABTEXTCHANGE_MSG"},
        {UWM_MDICHILDUNMAXIMIZED_MSG, L"UWM_MDICHILDUNMAXIMIZED_MSG"},
        {UWM_MDICHILDMAXIMIZED_MSG, L"UWM_MDICHILDMAXIMIZED_MSG"},
        {WMDF2_TAB_GETTEXT_MGS, L"WMDF2_TAB_GETTEXT_MGS"},
        {WMDF2_TAB_ISICONDRAG_MSG, L"WMDF2_TAB_ISICONDRAG_MSG"},
        {WMDF2_TAB_ADDPOS_MSG, L"WMDF2_TAB_ADDPOS_MSG"},
        {UWM_MDICLINET_RBUTTONUP_MSG, L"UWM_MDICLINET_RBUTTONUP_MSG"},
        {UWM_MDICHILDMENUCHANGE_MSG, L"UWM_MDICHILDMENUCHANGE_MSG"},
        {WMDF2_TAB_OPERATION_MSG, L"WMDF2_TAB_OPERATION_MSG"},
    };
    // A set drops duplicates, so a size below the table's row count means two constants share one
    // number and their handlers could not tell them apart.
    std::set<UINT> distinct;
    for (const auto& m : messages) {
        // Registered-message numbers lie in 0xC000..0xFFFF.
        EXPECT_GE(m.value, 0xC000u);
        EXPECT_EQ(RegisterWindowMessageW(m.name), m.value);
        distinct.insert(m.value);
    }
    EXPECT_EQ(distinct.size(), std::size(messages));
}

TEST(StartupStatics, ValuesPreparedBeforeMain)
{
    // Expected ids in list order. The loop below indexes this array up to
    // QV_EXTENDED_MENU_COMMAND_COUNT, so it needs at least that many entries.
    const UINT ids[] = {33330, 33410, 34275, 34276, 32900, 34501};
    for (int i = 0; i < QV_EXTENDED_MENU_COMMAND_COUNT; ++i)
        EXPECT_EQ(g_aExtendedMenuCommands[i].nId, ids[i]);
    // Index 3 is the entry with id 34276; going through std::wstring compares the text, not the
    // pointers.
    EXPECT_EQ(std::wstring(g_aExtendedMenuCommands[3].pszName), L"タブの一覧（ツリー表示）");
    EXPECT_TRUE(g_strStartFolder.empty());
    EXPECT_TRUE(g_strLastFormatPage.empty());
    EXPECT_TRUE(g_mapInputSupportHooks.empty());
    for (CQVCriticalSection* cs : {&g_csLog, &g_csOutlineData, &g_csOutlineBar, &g_csOutlinePane}) {
        CSingleLock lock(*cs);
        EXPECT_TRUE(TryEnterCriticalSection(*cs));  // re-entrant for the owning thread
        // A successful try adds one level of ownership, which this call gives back; without it the
        // section would stay held by this thread.
        LeaveCriticalSection(*cs);
    }
}

}  // namespace
