// Tree items keep their texts whole, their data and their place.
#include <gtest/gtest.h>
#include "platform/TreeViewCtrl.h"
#include "TestHost.h"

namespace {
// Inserts children with texts of up to 3000 characters under one root and checks that text, data
// and parent link read back unchanged.
TEST(TreeViewCtrlTest, ItemTextsComeBackWholeWithTheirData)
{
    TestHost host;
    TreeViewCtrl tree;
    ASSERT_TRUE(tree.Create(host, 2));
    HTREEITEM parent = tree.InsertItem(L"root");
    int i = 0;
    for (const auto& t : kItemTexts) {
        // Different data for each item, so a mix-up between items would show.
        HTREEITEM item = tree.InsertItem(t.c_str(), parent, TVI_LAST, 0, 0, 70 + i);
        ASSERT_TRUE(item);
        EXPECT_EQ(tree.GetItemText(item), t);
        EXPECT_EQ(tree.GetItemData(item), 70 + i);
        ++i;
    }
    EXPECT_EQ(tree.GetParentItem(tree.GetChildItem(parent)), parent);
    EXPECT_EQ(tree.GetItemText(nullptr), L"");
}
}  // namespace
