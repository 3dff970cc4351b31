// Combo box items keep their texts whole and are found by their data.
#include <gtest/gtest.h>
#include "platform/ComboBoxCtrl.h"
#include "TestHost.h"

namespace {
TEST(ComboBoxCtrlTest, ItemTextsComeBackWholeAndItemsAreFoundByData)
{
    TestHost host;
    ComboBoxCtrl combo;
    RECT r{0, 0, 200, 200};
    ASSERT_TRUE(combo.Create(host, 3, &r));
    int i = 0;
    for (const auto& t : kItemTexts) {
        ASSERT_EQ(combo.AddString(t.c_str()), i);
        combo.SetItemData(i, 90 + i);
        EXPECT_EQ(combo.GetLBText(i), t);
        ++i;
    }
    EXPECT_EQ(combo.GetLBText(99), L"");
    EXPECT_EQ(combo.FindItemData(93), 3);
    EXPECT_EQ(combo.FindItemData(1), -1);
}
}  // namespace
