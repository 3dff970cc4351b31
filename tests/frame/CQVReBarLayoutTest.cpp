// The rebar's band layout across starts: order, rows, widths and visibility of the bars, damaged
// or missing records, and the frame saving it when it closes and taking it when it starts.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "frame/CQVReBarLayout.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr UINT kMenu = ID_VIEW_MENUBAR, kTools = ID_VIEW_TOOLBAR, kExternal = 20003, kSearch = 20000, kWeb = 20002;

// A top-level window with a rebar whose bands hold plain child windows, as the frame adds them.
class TestReBar {
public:
    explicit TestReBar(const std::vector<UINT>& bandIds)
    {
        m_top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 900, 200, nullptr, nullptr, nullptr, nullptr);
        m_rebar = CreateWindowExW(0, REBARCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | RBS_VARHEIGHT | CCS_NODIVIDER, 0, 0,
                                  900, 100, m_top, nullptr, nullptr, nullptr);
        for (UINT id : bandIds) {
            HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 22, m_rebar, nullptr,
                                         nullptr, nullptr);
            REBARBANDINFOW band{sizeof band};
            band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_ID | RBBIM_SIZE;
            band.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS | (id == kExternal ? 0 : RBBS_BREAK);
            band.hwndChild = child;
            band.wID = id;
            band.cyMinChild = 22;
            band.cx = 140;
            SendMessageW(m_rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
        }
    }
    ~TestReBar() { DestroyWindow(m_top); }
    HWND Get() const { return m_rebar; }

    std::vector<UINT> Order() const
    {
        std::vector<UINT> ids;
        for (int i = 0; i < Count(); ++i)
            ids.push_back(Band(i).wID);
        return ids;
    }
    REBARBANDINFOW BandOf(UINT id) const { return Band(static_cast<int>(SendMessageW(m_rebar, RB_IDTOINDEX, id, 0))); }
    void Hide(UINT id) const { SendMessageW(m_rebar, RB_SHOWBAND, SendMessageW(m_rebar, RB_IDTOINDEX, id, 0), FALSE); }
    void Move(UINT id, int to) const { SendMessageW(m_rebar, RB_MOVEBAND, SendMessageW(m_rebar, RB_IDTOINDEX, id, 0), to); }
    void SetStyleAndWidth(UINT id, UINT style, UINT cx) const
    {
        REBARBANDINFOW band{sizeof band};
        band.fMask = RBBIM_STYLE | RBBIM_SIZE;
        band.fStyle = style;
        band.cx = cx;
        SendMessageW(m_rebar, RB_SETBANDINFOW, SendMessageW(m_rebar, RB_IDTOINDEX, id, 0), reinterpret_cast<LPARAM>(&band));
    }

private:
    int Count() const { return static_cast<int>(SendMessageW(m_rebar, RB_GETBANDCOUNT, 0, 0)); }
    REBARBANDINFOW Band(int index) const
    {
        REBARBANDINFOW band{sizeof band};
        band.fMask = RBBIM_ID | RBBIM_STYLE | RBBIM_SIZE;
        SendMessageW(m_rebar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band));
        return band;
    }
    HWND m_top = nullptr;
    HWND m_rebar = nullptr;
};

bool Hidden(const REBARBANDINFOW& band) { return (band.fStyle & RBBS_HIDDEN) != 0; }

}  // namespace

TEST(CQVReBarLayout, TheBandsComeBackInTheirOrderRowsWidthsAndVisibility)
{
    ScratchFolder dir;
    const std::wstring ini = dir / L"Vemo.ini";
    {
        TestReBar before({kMenu, kTools, kExternal});
        // The external tools' bar first, on a row of its own, wider and hidden; the tool bar
        // joins the menu bar's row.
        before.Move(kExternal, 0);
        before.SetStyleAndWidth(kExternal, RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS | RBBS_BREAK, 333);
        before.SetStyleAndWidth(kTools, RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS, 250);
        before.Hide(kExternal);
        CQVReBarLayout::Save(before.Get(), ini.c_str());
    }
    TestReBar after({kMenu, kTools, kExternal});
    CQVReBarLayout::Restore(after.Get(), ini.c_str());
    EXPECT_EQ(after.Order(), (std::vector<UINT>{kExternal, kMenu, kTools}));
    const REBARBANDINFOW external = after.BandOf(kExternal), tools = after.BandOf(kTools);
    EXPECT_TRUE(Hidden(external));
    EXPECT_TRUE(external.fStyle & RBBS_BREAK);
    EXPECT_EQ(external.cx, 333u);
    EXPECT_FALSE(tools.fStyle & RBBS_BREAK);
    EXPECT_FALSE(Hidden(tools));
    EXPECT_FALSE(Hidden(after.BandOf(kMenu)));
}

TEST(CQVReBarLayout, MissingShortAndClashingRecordsStillPutEveryBarOnce)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> records;  // key, value
        std::vector<UINT> bands;
        std::vector<UINT> order;
    } cases[] = {
        // No records: menu bar, tool bar, external tools' bar, then the search bar.
        {"none", {}, {kSearch, kExternal, kTools, kMenu}, {kMenu, kTools, kExternal, kSearch}},
        // A record cut short is no record: the tool bar keeps its default place.
        {"short", {{L"Item01", L"05000000"}}, {kMenu, kTools, kExternal}, {kMenu, kTools, kExternal}},
        // Two bars saved at one position, and a position far outside: each bar comes once.
        {"clash",
         {{L"Item00", L"02000000000000000000000001000000"},
          {L"Item01", L"02000000000000000000000001000000"},
          {L"Item04", L"FFFFFF7F000000000000000001000000"}},
         {kMenu, kTools, kExternal},
         {kMenu, kTools, kExternal}},
        // A record of a bar that the rebar does not hold (here the search bar) takes no place
        // from the others.
        {"absent bar",
         {{L"Item02", L"00000000000000000000000001000000"},
          {L"Item04", L"01000000000000000000000001000000"},
          {L"Item00", L"02000000000000000000000001000000"},
          {L"Item01", L"03000000000000000000000001000000"}},
         {kMenu, kTools, kExternal},
         {kExternal, kMenu, kTools}},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        const std::wstring ini = dir / L"Vemo.ini";
        for (const auto& [key, value] : c.records)
            CQVProfile::GetInstance()->WriteString(L"ReBar1", key, value, ini.c_str());
        TestReBar rebar(c.bands);
        CQVReBarLayout::Restore(rebar.Get(), ini.c_str());
        EXPECT_EQ(rebar.Order(), c.order) << c.name;
        CQVProfile::GetInstance()->CloseFile(ini.c_str());
    }
}

// A frame's bars as they were written are the next frame's: the external tools' bar, shown at
// first, and the web preview bar, hidden at first.
TEST(CQVReBarLayout, AFrameKeepsABarItsUserShowedOrHidAcrossStarts)
{
    InitTestAppModule();
    const std::wstring ini = GetSettingsIniPath();
    const auto shown = [](CMainFrame& frame, UINT bandId) {
        const int index = static_cast<int>(SendMessageW(frame.GetReBar(), RB_IDTOINDEX, bandId, 0));
        REBARBANDINFOW band{sizeof band};
        band.fMask = RBBIM_STYLE;
        return index >= 0 && SendMessageW(frame.GetReBar(), RB_GETBANDINFOW, index, reinterpret_cast<LPARAM>(&band))
               && !(band.fStyle & RBBS_HIDDEN);
    };
    const struct {
        UINT band;
        UINT command;
        bool shownAtFirst;
    } cases[] = {
        {kExternal, ID_VIEW_TOOLSBAR, true},
        {kWeb, ID_VIEW_WEBBAR, false},
    };
    for (const auto& c : cases) {
        CQVProfile::GetInstance()->DeleteSection(L"ReBar1", ini.c_str());
        {
            ScopedFrame<> frame;
            ASSERT_EQ(shown(*frame.get(), c.band), c.shownAtFirst) << c.band;
            SendMessageW(frame.hwnd(), WM_COMMAND, c.command, 0);
            ASSERT_NE(shown(*frame.get(), c.band), c.shownAtFirst) << c.band;
            // What a closing frame writes of its bars (the rest of its session would change the
            // settings the other frame tests start from).
            CQVReBarLayout::Save(frame->GetReBar(), ini.c_str());
        }
        {
            ScopedFrame<> frame;
            EXPECT_NE(shown(*frame.get(), c.band), c.shownAtFirst) << c.band;
            SendMessageW(frame.hwnd(), WM_COMMAND, c.command, 0);
            EXPECT_EQ(shown(*frame.get(), c.band), c.shownAtFirst) << c.band;
        }
    }
    CQVProfile::GetInstance()->DeleteSection(L"ReBar1", ini.c_str());
    CQVProfile::GetInstance()->SaveFile(ini.c_str());
}
