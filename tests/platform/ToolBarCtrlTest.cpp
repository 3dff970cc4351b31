// The tool bar resource layout, and button states through the wrapper.
#include <gtest/gtest.h>
#include "platform/ToolBarCtrl.h"
#include "TestHost.h"

namespace {
// Feeds hand-made word arrays to the tool bar resource parser, then builds a real bar in a hidden
// host window and switches its buttons by command id.
TEST(ToolBarCtrlTest, ResourceParsesOnlyWhenComplete)
{
    const struct {
        // The first word is the version, the second the image width and the fourth the number of
        // ids that follow, so {1, 16, 15, 3, ...} needs three more words.
        std::vector<WORD> data;
        BOOL ok;
        std::vector<WORD> ids;
    } cases[] = {
        {{1, 16, 15, 3, 100, 0, 101}, TRUE, {100, 0, 101}},
        {{1, 16, 15, 0}, TRUE, {}},
        {{1, 16, 15, 4, 100, 0, 101}, FALSE, {}},  // count beyond the data
        {{2, 16, 15, 1, 100}, FALSE, {}},          // unknown version
        {{1, 0, 15, 1, 100}, FALSE, {}},           // no image width
        {{1, 16, 15}, FALSE, {}},                  // header cut short
    };
    for (const auto& c : cases) {
        ToolBarTemplate t;
        // The parser takes the size in bytes, not in words.
        EXPECT_EQ(ToolBarTemplate::Parse(c.data.data(), c.data.size() * sizeof(WORD), &t), c.ok);
        if (c.ok) {
            EXPECT_EQ(t.ids, c.ids);
            EXPECT_EQ(t.width, 16);
        }
    }
    ToolBarTemplate t;
    EXPECT_FALSE(ToolBarTemplate::Parse(nullptr, 8, &t));
}

TEST(ToolBarCtrlTest, ButtonsEnableAndCheckByCommandId)
{
    TestHost host;
    ToolBarCtrl bar;
    ASSERT_TRUE(bar.Create(host, 1));
    TBBUTTON buttons[3] = {};
    buttons[0] = {0, 100, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, 0};
    buttons[1] = {0, 0, 0, BTNS_SEP, {}, 0, 0};
    buttons[2] = {1, 101, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, 0};
    ASSERT_TRUE(bar.AddButtons(3, buttons));
    EXPECT_EQ(bar.GetButtonCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(101), 2);
    // The separator counts as a position, so 101 is at index 2; an unknown id gives -1.
    EXPECT_EQ(bar.CommandToIndex(999), -1);
    bar.EnableButton(100, FALSE);
    bar.CheckButton(101, TRUE);
    EXPECT_FALSE(bar.IsButtonEnabled(100));
    EXPECT_TRUE(bar.IsButtonChecked(101));
    EXPECT_EQ(bar.GetState(999), -1);
    ToolBarCtrl missing;
    // No such resource exists, so no window is made and the object stays empty.
    EXPECT_EQ(missing.CreateFromResource(host, 4711, 2, WS_CHILD), nullptr);
    EXPECT_FALSE(missing.IsWindow());
}
}  // namespace
