// Bands found by id and locked without grippers.
#include <gtest/gtest.h>
#include "platform/ReBarCtrl.h"
#include "TestHost.h"

namespace {
TEST(ReBarCtrlTest, BandsAreFoundByIdAndLockWithoutGrippers)
{
    TestHost host;
    ReBarCtrl rebar;
    ASSERT_TRUE(rebar.Create(host));
    HWND child = ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 80, 22,
                                   rebar, nullptr, nullptr, nullptr);
    ASSERT_TRUE(rebar.AddBand(child, 7));
    EXPECT_EQ(rebar.IdToIndex(7), 0);
    EXPECT_EQ(rebar.IdToIndex(8), -1);
    for (BOOL lock : {TRUE, FALSE}) {
        rebar.LockBands(lock);
        REBARBANDINFOW band{};
        band.fMask = RBBIM_STYLE;
        ASSERT_TRUE(rebar.GetBandInfo(0, &band));
        EXPECT_EQ((band.fStyle & RBBS_NOGRIPPER) != 0, lock != FALSE);
    }
}

// A band is long enough for its child and its own gripper and edges: the child keeps its width
// with another band beside it on the row.
TEST(ReBarCtrlTest, ABandsChildKeepsItsWidthBesideAnotherBand)
{
    TestHost host;
    ::MoveWindow(host, 0, 0, 900, 200, FALSE);
    ReBarCtrl rebar;
    ASSERT_TRUE(rebar.Create(host));
    ::MoveWindow(rebar, 0, 0, 900, 60, TRUE);
    HWND first = ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 22, rebar, nullptr,
                                   nullptr, nullptr);
    HWND second = ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 100, 22, rebar, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(rebar.AddBand(first, 1, nullptr, TRUE));
    ASSERT_TRUE(rebar.AddBand(second, 2));
    ASSERT_EQ(rebar.GetRowCount(), 1u);
    RECT placed{};
    ::GetWindowRect(first, &placed);
    EXPECT_GE(placed.right - placed.left, 200);
}
}  // namespace
