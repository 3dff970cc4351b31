// Tab items keep their texts whole and their data.
#include <gtest/gtest.h>
#include "platform/TabCtrl.h"
#include "TestHost.h"

namespace {
TEST(TabCtrlTest, ItemTextsComeBackWholeWithTheirData)
{
    TestHost host;
    TabCtrl tabs;
    ASSERT_TRUE(tabs.Create(host, 1));
    int i = 0;
    for (const auto& t : kItemTexts) {
        ASSERT_EQ(tabs.InsertItem(i, t.c_str(), -1, 50 + i), i);
        EXPECT_EQ(tabs.GetItemText(i), t);
        ++i;
    }
    // The data passed in was 50 plus the index, so item 2 gives 52.
    EXPECT_EQ(tabs.GetItemData(2), 52);
    // An index past the end is answered with an empty text and zero data.
    EXPECT_EQ(tabs.GetItemText(99), L"");
    EXPECT_EQ(tabs.GetItemData(99), 0);
}
}  // namespace
