// Pane widths and layout of the multi-pane status bar, and texts by pane id.
#include <gtest/gtest.h>
#include "platform/MultiPaneStatusBar.h"
#include "TestHost.h"

namespace {
TEST(MultiPaneStatusBarTest, PaneEdgesFromTextWidthsAndLayoutGivesTheRestToTheDefaultPane)
{
    const int big = 0x3FFFFFFF;
    // ids, text widths, border, gap -> edges before layout
    EXPECT_EQ(platform::ComputePaneEdges({0, 16, 95}, {0, 40, 10}, 2, 2),
              (std::vector<int>{big, big + 48, big + 66}));
    EXPECT_EQ(platform::ComputePaneEdges({16, 0, 17}, {20, 0, 30}, 2, 2),
              (std::vector<int>{30, big, big + 38}));

    const struct {
        std::vector<int> ids;
        std::vector<int> edges;
        int width, grip;
        std::vector<int> laidOut;
    } cases[] = {
        {{0, 16, 95}, {big, big + 48, big + 66}, 500, 0, {434, 482, 500}},
        {{0, 16, 95}, {big, big + 48, big + 66}, 500, 20, {414, 462, 480}},
        {{16, 0, 17}, {30, big, big + 38}, 300, 0, {30, 262, 300}},
        // too narrow for the fixed panes: left as they are
        {{16, 0, 17}, {30, 100, 138}, 50, 0, {30, 100, 138}},
        // no default pane: nothing moves
        {{16, 17}, {30, 60}, 300, 0, {30, 60}},
        // growing again after a shrink
        {{0, 16}, {200, 248}, 400, 0, {352, 400}},
    };
    for (const auto& c : cases) {
        std::vector<int> edges = c.edges;
        platform::LayoutPaneEdges(c.ids, edges, c.width, c.grip);
        EXPECT_EQ(edges, c.laidOut) << "width " << c.width;
    }
}

TEST(MultiPaneStatusBarTest, TextsGoToThePaneWithTheId)
{
    TestHost host;
    MultiPaneStatusBar bar;
    ASSERT_TRUE(bar.Create(host, L"レディ"));
    const int ids[] = {0, 16, 95, 60};
    EXPECT_FALSE(bar.SetPanes(ids, 0));
    ASSERT_TRUE(bar.SetPanes(ids, 4));
    EXPECT_EQ(bar.GetPaneCount(), 4);
    EXPECT_TRUE(bar.SetPaneText(95, L"UTF-8"));
    EXPECT_TRUE(bar.SetPaneText(0, L"メッセージ"));
    EXPECT_FALSE(bar.SetPaneText(1234, L"none"));
    EXPECT_EQ(bar.GetPaneText(95), L"UTF-8");
    EXPECT_EQ(bar.GetPaneText(0), L"メッセージ");
    EXPECT_EQ(bar.GetPaneText(16), L"");
    EXPECT_EQ(bar.GetPaneText(1234), L"");

    // After a size change the fixed panes keep their widths at the right.
    EXPECT_TRUE(bar.SetPaneWidth(16, 50));
    bar.MoveWindow(0, 0, 600, 20);
    bar.SendMessage(WM_SIZE);
    RECT r16{}, r0{}, client{};
    ASSERT_TRUE(bar.GetPaneRect(16, &r16));
    ASSERT_TRUE(bar.GetPaneRect(0, &r0));
    bar.GetClientRect(&client);
    EXPECT_EQ(r0.right <= r16.left + 2, true);
    int width16 = r16.right - r16.left;
    bar.MoveWindow(0, 0, 400, 20);
    bar.SendMessage(WM_SIZE);
    ASSERT_TRUE(bar.GetPaneRect(16, &r16));
    EXPECT_NEAR(r16.right - r16.left, width16, 2);
    bar.DestroyWindow();
}
}  // namespace
