// The main frames' side of the options dialog.
#include <gtest/gtest.h>

#include "frame/CQVFrameOptionHost.h"
#include "panes/CQVTabHistory.h"

// The store is the process's: the history page empties it whether or not a frame shows its pane.
TEST(CQVFrameOptionHostTest, ClearsTheTabHistoryWithNoPaneShown)
{
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    ASSERT_TRUE(store->AddCurrentTabs(L"kept", {L"C:\\memo\\option-host.txt"}));
    ASSERT_GT(store->GetCount(), 0u);
    CQVFrameOptionHost().ClearTabHistory();
    EXPECT_EQ(store->GetCount(), 0u);
}
