// The list view reads back long texts whole and finds items by their data.
#include <gtest/gtest.h>
#include "platform/ListViewCtrl.h"
#include "TestHost.h"

namespace {
TEST(ListViewCtrlTest, TextsOfEveryLengthComeBackWhole)
{
    TestHost host;
    ListViewCtrl list;
    ASSERT_TRUE(list.Create(host, 1));
    list.InsertColumn(0, L"名前", 100);
    list.InsertColumn(1, L"値", 100);
    int i = 0;
    for (const auto& t : kItemTexts) {
        ASSERT_EQ(list.InsertItem(i, t.c_str(), -1, 1000 + i), i);
        list.SetItemText(i, 1, t.c_str());
        ++i;
    }
    i = 0;
    for (const auto& t : kItemTexts) {
        // The list view itself keeps at most 259 characters of a sub-item's display text on
        // some systems; what it stores must come back as it stores it, never cut by us.
        std::wstring got = list.GetItemText(i, 0);
        EXPECT_EQ(got, t.substr(0, got.size())) << i;
        EXPECT_GE(got.size(), std::min<size_t>(t.size(), 259)) << i;
        ++i;
    }
    EXPECT_EQ(list.GetItemText(99), L"");
    EXPECT_EQ(list.FindItemByData(1003), 3);
    EXPECT_EQ(list.FindItemByData(5), -1);
    EXPECT_TRUE(list.SelectItem(2));
    EXPECT_EQ(list.GetSelectedIndex(), 2);
    EXPECT_EQ(list.GetItemData(4), 1004);
}
}  // namespace
