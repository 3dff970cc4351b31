// Saved window placements: a place on a monitor that is gone comes back on one that exists, the
// stored form, and the show command a saved frame comes back with.
#include <gtest/gtest.h>

#include "frame/SavedPlacement.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Builds WINDOWPLACEMENT values by hand, passes them through the functions that clamp, store, read
// and adjust a saved placement, and compares the results with values worked out beforehand.
// Placement makes the input and leaves the fields it is not given at zero; Text makes a rectangle
// readable in a failure message. The clamp tests use made-up monitors, so their results do not
// depend on the machine, while the last test takes the real monitors and a real window.
WINDOWPLACEMENT Placement(RECT normal, UINT show = SW_SHOWNORMAL, UINT flags = 0)
{
    WINDOWPLACEMENT p{sizeof(p)};
    p.rcNormalPosition = normal;
    p.showCmd = show;
    p.flags = flags;
    return p;
}

// Argument-dependent lookup does not search an unnamed namespace, so gtest's templates cannot find
// this operator. The tests therefore write EXPECT_TRUE(a == b) or compare the Text of both sides.
bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

// Workspace coordinates count from the corner of the primary work area, monitor areas from the
// corner of the screen. With the task bar at the top, y 100 in a row is y 140 on the screen.
TEST(SavedPlacement, APlaceOffEveryMonitorComesBackOnTheNearestWorkArea)
{
    // Primary 1920x1080 with a 40-pixel task bar at the top; a second monitor to its right.
    const std::vector<QV_MONITOR_AREA> two = {
        {{0, 0, 1920, 1080}, {0, 40, 1920, 1080}, true},
        {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false},
    };
    // The window from the lost third monitor is 800 wide and the nearest work area ends at 3200,
    // so its left edge becomes 3200 - 800 = 2400 while top and size stay. A size is cut where it
    // exceeds the work area: 5050 by 3050 becomes 1920 by 1040.
    struct Case {
        const char* name;
        RECT saved;     // workspace coordinates
        RECT expected;  // workspace coordinates
    } cases[] = {
        {"inside the primary", {100, 100, 900, 700}, {100, 100, 900, 700}},
        {"inside the second", {2000, 50, 2600, 600}, {2000, 50, 2600, 600}},
        {"on a third monitor that is gone", {3400, 100, 4200, 700}, {2400, 100, 3200, 700}},
        {"above everything", {200, -900, 1000, -300}, {200, 0, 1000, 600}},
        {"larger than the work area", {-50, -50, 5000, 3000}, {0, 0, 1920, 1040}},
        {"left of the primary", {-1500, 200, -700, 800}, {0, 200, 800, 800}},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT p = Placement(c.saved);
        ClampPlacementToMonitors(p, two);
        EXPECT_EQ(Text(p.rcNormalPosition), Text(c.expected)) << c.name;
    }
    // With no monitors there is nothing to clamp to, and the placement must come through
    // unchanged.
    WINDOWPLACEMENT untouched = Placement({5000, 5000, 5100, 5100});
    ClampPlacementToMonitors(untouched, {});
    EXPECT_TRUE(untouched.rcNormalPosition == (RECT{5000, 5000, 5100, 5100}));
}

// The stored value comes from a file: a damaged rectangle (upside down, empty, or with numbers at
// the ends of their range) still comes back as a window of some size inside a work area.
TEST(SavedPlacement, ADamagedPlaceComesBackAsAWindowInsideAWorkArea)
{
    const std::vector<QV_MONITOR_AREA> two = {
        {{0, 0, 1920, 1080}, {0, 40, 1920, 1080}, true},
        {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false},
    };
    // The width hi - lo is 4294967295, which does not fit a 32-bit LONG, and hi + 40 would wrap on
    // the way to screen coordinates. The rows below exercise such sums.
    const LONG lo = LONG_MIN, hi = LONG_MAX;
    const RECT damaged[] = {
        {900, 700, 100, 100},   // upside down
        {500, 500, 500, 500},   // empty
        {lo, lo, hi, hi},       // wider than any number
        {hi - 10, hi - 10, hi, hi},
        {lo, lo, lo + 10, lo + 10},
        {hi, hi, lo, lo},
        {0, lo, 800, 600},
    };
    for (const RECT& saved : damaged) {
        WINDOWPLACEMENT p = Placement(saved);
        ClampPlacementToMonitors(p, two);
        // Back in screen coordinates, the rectangle lies whole inside one work area.
        RECT screen = p.rcNormalPosition;
        OffsetRect(&screen, 0, 40);
        bool inside = false;
        for (const QV_MONITOR_AREA& m : two)
            inside = inside || (screen.left >= m.work.left && screen.top >= m.work.top &&
                                screen.right <= m.work.right && screen.bottom <= m.work.bottom);
        EXPECT_TRUE(inside) << Text(saved) << " came back as " << Text(p.rcNormalPosition);
        // An empty rectangle can lie inside a work area too, so the size is checked on its own.
        EXPECT_GT(screen.right - screen.left, 0) << Text(saved);
        EXPECT_GT(screen.bottom - screen.top, 0) << Text(saved);
    }
}

TEST(SavedPlacement, StoredAsHexPairsAndAShortValueKeepsTheRest)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    WINDOWPLACEMENT saved = Placement({10, 20, 810, 620}, SW_SHOWMAXIMIZED, WPF_RESTORETOMAXIMIZED);
    WritePlacement(L"MainFrame", L"Placement", ini.c_str(), saved);
    std::wstring text;
    ASSERT_TRUE(CQVProfile::GetInstance()->GetString(L"MainFrame", L"Placement", ini.c_str(), text));
    // The structure is eleven 4-byte fields, 44 bytes, and a byte takes two hex digits: 88. The
    // first field is the length, 44 or 0x2C, stored low byte first.
    EXPECT_EQ(text.size(), 88u);
    EXPECT_EQ(text.substr(0, 8), L"2C000000");

    WINDOWPLACEMENT read{};
    ASSERT_TRUE(ReadPlacement(L"MainFrame", L"Placement", ini.c_str(), read));
    // Comparing bytes works because the structure has no padding and Placement zeroes the fields
    // it is not given.
    EXPECT_EQ(memcmp(&read, &saved, sizeof(read)), 0);

    // Only length, flags and show command stored: the rectangle stays as it was.
    CQVProfile::GetInstance()->WriteString(L"MainFrame", L"Short", L"000000000000000001000000", ini.c_str());
    // The 24 digits are 12 bytes: length 0, flags 0 and show command 1, SW_SHOWNORMAL. The length
    // must come back as the real size, not the stored 0, because SetWindowPlacement needs it.
    WINDOWPLACEMENT partial = Placement({1, 2, 3, 4}, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(ReadPlacement(L"MainFrame", L"Short", ini.c_str(), partial));
    EXPECT_EQ(partial.length, sizeof(WINDOWPLACEMENT));
    EXPECT_EQ(partial.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_TRUE(partial.rcNormalPosition == (RECT{1, 2, 3, 4}));
    EXPECT_FALSE(ReadPlacement(L"MainFrame", L"Missing", ini.c_str(), partial));
}

TEST(SavedPlacement, ShowCommandsComeBackVisible)
{
    // A minimized frame comes back in the state it would be restored to, so the flag decides
    // between normal and maximized. A hidden state or an unknown number such as 77 becomes normal,
    // so that the frame can be seen.
    struct Case {
        UINT saved;
        UINT flags;
        UINT restored;
    } cases[] = {
        {SW_SHOWMINIMIZED, 0, SW_SHOWNORMAL},
        {SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, SW_SHOWMAXIMIZED},
        {SW_SHOWMAXIMIZED, 0, SW_SHOWMAXIMIZED},
        {SW_SHOWNORMAL, 0, SW_SHOWNORMAL},
        {SW_HIDE, 0, SW_SHOWNORMAL},
        {77, 0, SW_SHOWNORMAL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestoredShowCommand(Placement({}, c.saved, c.flags)), c.restored) << c.saved;
}

TEST(SavedPlacement, FullScreenAndSnappedFramesAreSavedAsTheUserLeftThem)
{
    const RECT snapped = {0, 0, 960, 1040}, normal = {100, 100, 700, 500};
    // The first flag puts the state's rectangle in place of the normal one, but not for a
    // maximized frame: row 1 saves snapped, row 3 keeps normal. The second flag turns maximized
    // into normal unless the third is set as well, as rows 4 and 5 show.
    struct Case {
        UINT show;
        QV_PLACEMENT_SAVE_STATE state;
        UINT expectedShow;
        RECT expectedNormal;
    } cases[] = {
        {SW_SHOWNORMAL, {snapped, true, false, false}, SW_SHOWNORMAL, snapped},
        {SW_SHOWNORMAL, {snapped, false, false, false}, SW_SHOWNORMAL, normal},
        {SW_SHOWMAXIMIZED, {snapped, true, false, false}, SW_SHOWMAXIMIZED, normal},
        {SW_SHOWMAXIMIZED, {snapped, false, true, false}, SW_SHOWNORMAL, normal},
        {SW_SHOWMAXIMIZED, {snapped, false, true, true}, SW_SHOWMAXIMIZED, normal},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT p = Placement(normal, c.show);
        AdjustPlacementForSave(p, c.state);
        EXPECT_EQ(p.showCmd, c.expectedShow);
        EXPECT_EQ(Text(p.rcNormalPosition), Text(c.expectedNormal));
    }
}

TEST(SavedPlacement, AWindowSavedOffScreenIsShownOnScreen)
{
    const std::vector<QV_MONITOR_AREA> monitors = GetMonitorAreas();
    ASSERT_FALSE(monitors.empty());
    HWND window = CreateWindowExW(0, L"STATIC", L"配置", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(window);
    WINDOWPLACEMENT p = Placement({20000, 20000, 20400, 20300});
    ClampPlacementToMonitors(p, monitors);
    ASSERT_TRUE(SetWindowPlacement(window, &p));
    RECT shown;
    GetWindowRect(window, &shown);
    // The window was created 300 wide, so 400 shows that the placement took effect and kept its
    // size.
    EXPECT_EQ(shown.right - shown.left, 400);
    // DEFAULTTONULL gives null when the window touches no monitor, where the other flags would
    // name a substitute. A partial overlap is enough for it, so the intersection below must equal
    // the whole window.
    HMONITOR monitor = MonitorFromRect(&shown, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(monitor);
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(monitor, &info);
    RECT inside;
    IntersectRect(&inside, &shown, &info.rcMonitor);
    EXPECT_TRUE(inside == shown) << Text(shown);
    DestroyWindow(window);
}
