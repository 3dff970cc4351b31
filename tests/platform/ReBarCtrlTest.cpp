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
}  // namespace
