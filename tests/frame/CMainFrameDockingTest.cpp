// The main frame's panes on the real frame: docked panes take their share beside the MDI client,
// the pane commands open and close them through the host's close bookkeeping, the layout is
// written when the frame closes and comes back with the next frame; with a picture of the frame
// with panes docked left and bottom and one pinned, the clipboard pane pasting into the active
// document, and the outline pane and bar showing a C++ document.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <memory>
#include "FrameTestSupport.h"
#include "tests/support/BoxAnswerer.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/SavedPlacement.h"
#include "base/Folders.h"
#include "outline/CQVOutline.h"
#include "panes/CQVClipboardWnd.h"
#include "panes/CQVExplorerWnd.h"
#include "panes/CQVOutlineWnd.h"
#include "panes/CQVTabHistory.h"
#include "resources/MainFrameIds.h"
#include "resources/PaneIds.h"
#include "settings/CQVProfile.h"
#include "tests/frame/PaneTestFrame.h"
#include "view/CQVEditorView.h"

namespace {

std::wstring& LayoutIni()
{
    static std::wstring ini;
    return ini;
}

// A main frame that keeps its pane layout in the test's own ini file.
class LayoutFrame : public CMainFrame {
public:
    int m_clientHeightAtLastPane = -1;  // the frame's client height when its last pane was made

protected:
    std::wstring GetPaneIniPath() const override { return LayoutIni(); }
    std::unique_ptr<CQVPanelWnd> MakePane(int paneId, HWND host) override
    {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        m_clientHeightAtLastPane = client.bottom;
        return CMainFrame::MakePane(paneId, host);
    }
};

class CMainFrameDockingTest : public testing::Test {
protected:
    AppModuleReady ready;
    std::unique_ptr<ScopedFrame<LayoutFrame>> frame;

    void SetUp() override
    {
        wchar_t folder[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, folder);
        LayoutIni() = std::wstring(folder) + L"VemoFrameDocking" + std::to_wstring(GetCurrentProcessId()) + L".ini";
        CQVPaneLayout::ForgetPaneInfoRead();
        frame = NewFrame();
    }
    void TearDown() override
    {
        frame.reset();
        CQVProfile::GetInstance()->StartNewFile(LayoutIni().c_str());
        DeleteFileW(LayoutIni().c_str());
    }
    static std::unique_ptr<ScopedFrame<LayoutFrame>> NewFrame()
    {
        auto made = std::make_unique<ScopedFrame<LayoutFrame>>();
        SetWindowPos(made->hwnd(), nullptr, 40, 40, 900, 640, SWP_NOZORDER | SWP_NOACTIVATE);
        (*made)->RestorePlacement(SW_SHOWNOACTIVATE);
        return made;
    }
    LayoutFrame& F() { return *frame->get(); }
    RECT InFrame(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, frame->hwnd(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    // The client area as the MDI client and its tab strip share it.
    RECT DocumentArea()
    {
        RECT client = InFrame(F().GetMDIClient());
        HWND strip = F().GetTabbedClient().GetTabOwner().m_hWnd;
        if (strip && IsWindowVisible(strip)) {
            RECT stripRect = InFrame(strip);
            UnionRect(&client, &client, &stripRect);
        }
        return client;
    }
    CTabbedAutoHideDockingWindow* HostOf(HWND pane)
    {
        return dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(GetParent(pane)));
    }
    void Command(UINT id)
    {
        SendMessageW(frame->hwnd(), WM_COMMAND, id, 0);
        PumpMessages();
    }
    bool Checked(UINT id)
    {
        struct Probe : CCmdUI {
            int checked = 0;
            void SetCheck(int state) override { checked = state; }
        } probe;
        probe.m_nID = id;
        F().ProcessUpdateCmdUI(id, &probe);
        return probe.checked != 0;
    }
    TestResultView* NewResult(int number)
    {
        auto view = std::make_unique<TestResultView>();
        TestResultView* raw = view.get();
        std::wstring title = L"検索結果 " + std::to_wstring(number);
        RECT client{};
        GetClientRect(frame->hwnd(), &client);
        F().CreateGrepHost(std::move(view), title, title + L" - \"予定\"", nullptr, RECT{0, 0, 400, 200},
                           RECT{0, 0, 150, client.right - 200}, F().GetLastGrepHost());
        return raw;
    }
};

}  // namespace

TEST_F(CMainFrameDockingTest, DockedPanesTakeTheirShareBesideTheDocuments)
{
    RECT before = DocumentArea();
    HWND outline = F().CreateOutlinePane(nullptr, kDockLeft);
    ASSERT_TRUE(outline);
    TestResultView* result = NewResult(1);
    RECT box = InFrame(GetParent(GetParent(outline)));
    RECT results = InFrame(GetParent(GetParent(result->m_hWnd)));
    RECT area = DocumentArea();
    EXPECT_EQ(box.left, before.left);
    EXPECT_EQ(box.right - box.left, 200);
    EXPECT_EQ(area.left, box.right + 5) << "a splitter between the pane and the documents";
    EXPECT_EQ(area.bottom + 5, results.top);
    EXPECT_EQ(results.bottom, before.bottom) << "above the status bar";
    EXPECT_EQ(area.top, before.top);

    // Pinned, the pane leaves only its bar's width to the side of the documents.
    ASSERT_TRUE(F().GetDockingFrame().Pin(HostOf(outline), false));
    RECT pinned = DocumentArea();
    EXPECT_GT(pinned.left, before.left);
    EXPECT_LT(pinned.left, 40);
    EXPECT_FALSE(IsWindowVisible(GetParent(outline)));
    EXPECT_EQ(F().ShowPaneHost(HostOf(outline)), 1) << "slides out of its bar";
    EXPECT_TRUE(IsWindowVisible(outline));
}

TEST_F(CMainFrameDockingTest, PaneCommandsOpenAndCloseThroughTheHostsBookkeeping)
{
    EXPECT_FALSE(Checked(ID_VIEW_EXPLORER));
    Command(ID_VIEW_EXPLORER);
    HWND explorer = F().GetPaneWindow(1002);
    ASSERT_TRUE(explorer);
    EXPECT_TRUE(Checked(ID_VIEW_EXPLORER));
    EXPECT_TRUE(F().GetDockingFrame().GetRows().Rows(kDockLeft).size() == 1) << "a pane without a place docks left";

    // The caption's close: one closing and one destroy notice reach the frame's bookkeeping.
    SendMessageW(GetParent(explorer), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(F().GetPaneWindow(1002), nullptr);
    EXPECT_TRUE(F().GetPaneHosts().empty());
    EXPECT_FALSE(Checked(ID_VIEW_EXPLORER));
    EXPECT_TRUE(F().GetDockingFrame().GetRows().Rows(kDockLeft).empty());

    // Back where it was; the toggle closes it again.
    Command(ID_VIEW_EXPLORER);
    ASSERT_TRUE(F().GetPaneWindow(1002));
    EXPECT_EQ(F().GetDockingFrame().GetRows().Rows(kDockLeft).size(), 1u);
    Command(ID_VIEW_EXPLORER);
    EXPECT_EQ(F().GetPaneWindow(1002), nullptr);

    // The focus command of a closed pane does nothing; of an open one it slides the pane out.
    Command(ID_FOCUS_OUTLINE);
    EXPECT_EQ(F().GetPaneWindow(1001), nullptr);
    HWND outline = F().CreateOutlinePane(nullptr, kDockLeft);
    ASSERT_TRUE(F().GetDockingFrame().Pin(HostOf(outline), false));
    Command(ID_FOCUS_OUTLINE);
    EXPECT_TRUE(IsWindowVisible(outline));
}

TEST_F(CMainFrameDockingTest, TheLayoutIsWrittenOnCloseAndComesBackWithTheNextFrame)
{
    HWND outline = F().CreateOutlinePane(nullptr, kDockLeft);
    HWND favorite = F().CreateFavoritePane(nullptr, kDockRight);
    F().CreateClipboardPane(GetParent(outline), kDockLeft);  // a tab beside the outline
    ASSERT_TRUE(F().GetDockingFrame().Pin(HostOf(favorite), false));
    PumpMessages();
    SendMessageW(frame->hwnd(), WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(frame->hwnd()));
    frame.reset();

    CQVPaneLayout::ForgetPaneInfoRead();
    frame = NewFrame();
    HWND outline2 = F().GetPaneWindow(1001);
    HWND clipboard2 = F().GetPaneWindow(1005);
    HWND favorite2 = F().GetPaneWindow(1003);
    ASSERT_TRUE(outline2 && clipboard2 && favorite2);
    EXPECT_EQ(F().GetPaneWindow(1002), nullptr);
    EXPECT_EQ(GetParent(GetParent(outline2)), GetParent(GetParent(clipboard2))) << "one tab box again";
    EXPECT_EQ(F().GetDockingFrame().GetRows().Rows(kDockLeft).size(), 1u);
    EXPECT_TRUE(HostOf(favorite2)->IsPinned());
    EXPECT_EQ(F().GetDockingFrame().FindPinnedSide(GetParent(favorite2)), kDockRight);
}

// At the end of a session the system may end the process as soon as the frame has answered:
// the layout is on the disk by then, not only in the settings cache.
TEST_F(CMainFrameDockingTest, TheLayoutIsOnTheDiskWhenTheSessionEnds)
{
    F().CreateOutlinePane(nullptr, kDockLeft);
    PumpMessages();
    SendMessageW(frame->hwnd(), WM_ENDSESSION, FALSE, 0);
    // What the cache still held is lost with the process.
    CQVProfile::GetInstance()->DiscardFile(LayoutIni().c_str());
    std::wstring outline;
    EXPECT_TRUE(CQVProfile::GetInstance()->GetString(L"Docking", L"Outline", LayoutIni().c_str(), outline));
    EXPECT_EQ(outline.size(), 144u);
}

namespace {
HWND FindChildById(HWND parent, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
}  // namespace

// The user cancels the close at the question about an unsaved document: the frame stays, and
// its tab history pane goes on showing what is recorded.
TEST_F(CMainFrameDockingTest, ACancelledClosedLeavesThePanesWorking)
{
    HWND history = F().CreateTabHistoryPane(nullptr, kDockLeft);
    ASSERT_TRUE(history);
    HWND tree = FindChildById(history, IDC_TAB_HISTORY_TREE);
    ASSERT_TRUE(tree);
    SendMessageW(frame->hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpUntil([&] { return static_cast<IQVPaneHost&>(F()).GetActiveEditorView() != nullptr; }, 5000);
    CQVEditorView* view = static_cast<IQVPaneHost&>(F()).GetActiveEditorView();
    ASSERT_TRUE(view && view->GetDocument());
    CQVCmdInsert insert(MakeTextPos(0, 0), L"まだ保存していない", 9);
    view->GetDocument()->ExecuteCommand(&insert);
    {
        BoxAnswerer boxes(IDCANCEL);
        SendMessageW(frame->hwnd(), WM_CLOSE, 0, 0);
        PumpMessages();
        EXPECT_FALSE(boxes.Seen().empty()) << "the question about the unsaved document";
    }
    ASSERT_TRUE(IsWindow(frame->hwnd()));
    PumpUntil([] { return false; }, 100);
    UINT before = TreeView_GetCount(tree);
    std::wstring path = LayoutIni() + L".txt";
    ASSERT_TRUE(CQVTabHistory::GetInstance()->AddCurrentTabs(L"取り消しの後", {path}));
    PumpUntil([&] { return TreeView_GetCount(tree) > before; }, 2000);
    EXPECT_GT(TreeView_GetCount(tree), before);
    for (const QV_TAB_HISTORY_ITEM& item : CQVTabHistory::GetInstance()->GetItems())
        if (item.Name == L"取り消しの後")
            CQVTabHistory::GetInstance()->Remove(item.Id, -1);
    view->GetDocument()->SetModified(false);
}

// Tabs are closed undrawn while the frame closes: the question about a changed document is asked
// with the tabs drawn, and a close the user cancels leaves them drawn, the changed tab kept.
TEST_F(CMainFrameDockingTest, TheTabsAreDrawnForTheCloseQuestionAndAfterACancel)
{
    const HWND client = FindWindowExW(frame->hwnd(), nullptr, L"MDIClient", nullptr);
    ASSERT_TRUE(client);
    SendMessageW(frame->hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpUntil([&] { return static_cast<IQVPaneHost&>(F()).GetActiveEditorView() != nullptr; }, 5000);
    CQVEditorView* changed = static_cast<IQVPaneHost&>(F()).GetActiveEditorView();
    ASSERT_TRUE(changed && changed->GetDocument());
    CQVCmdInsert insert(MakeTextPos(0, 0), L"まだ保存していない", 9);
    changed->GetDocument()->ExecuteCommand(&insert);
    for (int i = 0; i < 3; ++i)
        SendMessageW(frame->hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpUntil([&] { return static_cast<IQVPaneHost&>(F()).GetActiveEditorView() != changed; }, 5000);
    // Whether the tabs were drawn when the question came up; -1 before it came.
    static int drawnAtQuestion;
    static HWND watched;
    drawnAtQuestion = -1;
    watched = client;
    const UINT_PTR watch = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if (drawnAtQuestion < 0 && FindWindowW(L"#32770", nullptr))
            drawnAtQuestion = IsWindowVisible(watched) ? 1 : 0;
    });
    {
        BoxAnswerer boxes(IDCANCEL);
        SendMessageW(frame->hwnd(), WM_CLOSE, 0, 0);
        PumpMessages();
        EXPECT_EQ(1u, boxes.Seen().size()) << "the question about the changed document";
    }
    KillTimer(nullptr, watch);
    ASSERT_TRUE(IsWindow(frame->hwnd()));
    EXPECT_EQ(1, drawnAtQuestion);
    EXPECT_TRUE(IsWindowVisible(client));
    EXPECT_EQ(changed, static_cast<IQVPaneHost&>(F()).GetActiveEditorView());
    changed->GetDocument()->SetModified(false);
}

// The panes are put back in the frame's restored size (a pane that goes to the default place
// is as tall as half of it), not in the size the window was made with.
TEST_F(CMainFrameDockingTest, PanesComeBackInTheRestoredFramesSize)
{
    frame.reset();
    CQVProfile::GetInstance()->WriteString(L"Docking", L"Outline", L"00", LayoutIni().c_str());  // no place
    const std::wstring settings = GetSettingsIniPath();
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{30, 30, 730, 930};
    WritePlacement(L"MainFrame", L"Placement", settings.c_str(), placement);
    CQVPaneLayout::ForgetPaneInfoRead();
    frame = NewFrame();
    CQVProfile::GetInstance()->DeleteKey(L"MainFrame", L"Placement", settings.c_str());
    RECT client{};
    GetClientRect(frame->hwnd(), &client);
    ASSERT_GT(client.bottom, 700) << "the stored placement was applied";
    HWND outline = F().GetPaneWindow(1001);
    ASSERT_TRUE(outline);
    EXPECT_EQ(F().m_clientHeightAtLastPane, client.bottom);
    QV_DOCK_POSITION place{};
    ASSERT_TRUE(HostOf(outline)->GetDockPosition(&place));
    EXPECT_EQ(place.nSide, kDockLeft);
}

TEST_F(CMainFrameDockingTest, NextAndPreviousResultWrapOnTheFrame)
{
    TestResultView* first = NewResult(1);
    NewResult(2);
    TestResultView* third = NewResult(3);
    ASSERT_EQ(F().GetCurrentGrepView(), third);
    F().ActivateNextGrepView(true);
    EXPECT_TRUE(IsWindowVisible(first->m_hWnd)) << "from the last to the first";
    EXPECT_FALSE(IsWindowVisible(third->m_hWnd));
    // The view becomes current when its host reports its activation.
    SendMessageW(frame->hwnd(), WM_QV_PANE_ACTIVATED, reinterpret_cast<WPARAM>(GetParent(first->m_hWnd)), 0);
    EXPECT_EQ(F().GetCurrentGrepView(), first);
    F().ActivateNextGrepView(false);
    EXPECT_TRUE(IsWindowVisible(third->m_hWnd)) << "from the first back to the last";
}

// Back from another program, the frame has its explorer pane list its folders again: a file
// that program deleted is no longer shown.
TEST_F(CMainFrameDockingTest, BackFromAnotherProgramTheExplorerDropsWhatItDeleted)
{
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    const std::wstring name = L"vemo-back-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    const std::wstring file = std::wstring(desktop) + L"\\" + name;
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    F().CreateExplorerPane(nullptr, kDockLeft);
    auto* pane = dynamic_cast<CQVExplorerWnd*>(F().GetPane(1002));
    ASSERT_TRUE(pane && pane->GetForm());
    HWND tree = pane->GetForm()->GetTree();
    const auto listed = [&] {
        for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
            wchar_t text[MAX_PATH] = {};
            TVITEMW data{};
            data.mask = TVIF_TEXT;
            data.hItem = item;
            data.pszText = text;
            data.cchTextMax = MAX_PATH;
            TreeView_GetItem(tree, &data);
            if (name == text)
                return true;
        }
        return false;
    };
    const bool shown = PumpUntil(listed, 20000);
    DeleteFileW(file.c_str());
    ASSERT_TRUE(shown);
    SendMessageW(frame->hwnd(), WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !listed(); }, 20000));
}

// A first start: no place is known for any pane. Every pane opened from the View menu, in the
// first window's size, gets room to be used, and the documents keep theirs.
TEST_F(CMainFrameDockingTest, OnAFirstStartEveryPaneOpenedIsUsable)
{
    SetWindowPos(frame->hwnd(), nullptr, 20, 20, 1050, 750, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    const RECT documentsBefore = DocumentArea();
    const UINT toggles[] = {ID_VIEW_OUTLINE, ID_VIEW_EXPLORER, ID_VIEW_FAVORITE, ID_VIEW_MACRO, ID_VIEW_CLIPBOARD,
                            ID_VIEW_TABHISTORY};
    for (UINT toggle : toggles)
        Command(toggle);
    SaveFrameShot(frame->hwnd(), L"frame-first-start-panes.bmp");
    for (int id = 1001; id <= 1006; ++id) {
        SCOPED_TRACE(id);
        HWND pane = F().GetPaneWindow(id);
        ASSERT_TRUE(pane);
        // Shown at once or a tab away: its window has the size it is used in.
        RECT r = InFrame(pane);
        EXPECT_GE(r.right - r.left, 180);
        EXPECT_GE(r.bottom - r.top, (documentsBefore.bottom - documentsBefore.top) * 2 / 3);
    }
    // The explorer's tree, below its path and filter boxes, shows rows.
    HWND tree = nullptr;
    EnumChildWindows(
        F().GetPaneWindow(1002),
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t name[32] = L"";
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, WC_TREEVIEWW) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    ASSERT_TRUE(tree);
    RECT client{};
    GetClientRect(tree, &client);
    EXPECT_GE(client.bottom, 200);
    const RECT documents = DocumentArea();
    EXPECT_GE(documents.right - documents.left, (documentsBefore.right - documentsBefore.left) / 2);
}

TEST_F(CMainFrameDockingTest, PictureOfTheFrameWithDockedAndPinnedPanes)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    HWND outline = F().CreateOutlinePane(nullptr, kDockLeft);
    F().CreateExplorerPane(GetParent(outline), kDockLeft);
    HWND favorite = F().CreateFavoritePane(nullptr, kDockRight);
    F().GetDockingFrame().Pin(HostOf(favorite), false);
    F().CreateMacroPane(nullptr, kDockLeft);
    NewResult(1);
    NewResult(2);
    SaveFrameShot(frame->hwnd(), L"frame-panes.bmp");

    // The pinned pane's label with its close mark: under the pointer, then pressed.
    HWND clipboard = F().CreateClipboardPane(nullptr, kDockRight);
    F().GetDockingFrame().Pin(HostOf(clipboard), false);
    DockingFrame& docking = F().GetDockingFrame();
    dock::LabelRect label;
    label.side = docking.FindPinnedSide(GetParent(favorite));
    label.rect = docking.GetLabelRect(GetParent(favorite));
    RECT mark = dock::AutoHideBars::CloseMarkRect(label);
    LPARAM at = MAKELPARAM((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    SendMessageW(frame->hwnd(), WM_MOUSEMOVE, 0, at);
    UpdateWindow(frame->hwnd());
    SaveFrameShot(frame->hwnd(), L"frame-pane-label-close-hot.bmp");
    SendMessageW(frame->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    UpdateWindow(frame->hwnd());
    SaveFrameShot(frame->hwnd(), L"frame-pane-label-close-pressed.bmp");
    SendMessageW(frame->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));  // released off it: nothing closes
    PumpMessages();
    EXPECT_TRUE(F().GetPaneWindow(1003));
}

namespace {
// Puts a text on the clipboard as another program would.
void CopyAsAnotherProgram(HWND owner, const std::wstring& text)
{
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}
}  // namespace

// The clipboard pane docked in the frame: it pastes the chosen entry into the active document
// window's view, which the frame names; with a picture of it.
TEST_F(CMainFrameDockingTest, ClipboardPanePastesIntoTheActiveDocument)
{
    HWND paneWindow = F().CreateClipboardPane(nullptr, kDockLeft);
    ASSERT_TRUE(paneWindow);
    auto* pane = dynamic_cast<CQVClipboardWnd*>(F().GetPane(kClipboardPaneId));
    ASSERT_TRUE(pane && pane->GetForm());
    SendMessageW(frame->hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpUntil([&] { return static_cast<IQVPaneHost&>(F()).GetActiveEditorView() != nullptr; }, 5000);
    CQVEditorView* view = static_cast<IQVPaneHost&>(F()).GetActiveEditorView();
    ASSERT_TRUE(view);
    HWND other = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    for (const wchar_t* text : {L"frame:first copy", L"frame:\tsecond copy\r\nwith two lines", L"frame:貼り付ける文字"})
        CopyAsAnotherProgram(other, text);
    PumpUntil([] { return false; }, 100);
    CQVClipboardForm& form = *pane->GetForm();
    int chosen = -1;
    for (int i = 0; i < form.GetEntryCount(); ++i)
        if (form.GetEntry(i)->text.ToString() == L"frame:貼り付ける文字")
            chosen = i;
    ASSERT_GE(chosen, 0);
    form.GetList().SendMessage(LB_SETSEL, TRUE, chosen);
    SendMessageW(form.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CLIPBOARD_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(form.GetList().m_hWnd));
    SendMessageW(paneWindow, WM_COMMAND, ID_CLIPBOARD_PASTE, 0);
    CQVDocument* document = view->GetDocument();
    ASSERT_TRUE(document);
    EXPECT_EQ(std::wstring(document->GetLineText(0), static_cast<size_t>(document->GetLineLength(0))), L"frame:貼り付ける文字");

    if (!FrameShotsFolder().empty()) {
        form.GetList().SetFocus();
        SaveFrameShot(frame->hwnd(), L"frame-clipboard-pane.bmp");
    }
    DestroyWindow(other);
    document->SetModified(false);
}

namespace {
const wchar_t kOutlineCpp[] =
    L"// 図形の面積を数える小さなプログラム\n"
    L"#include <cstdio>\n"
    L"\n"
    L"namespace shapes {\n"
    L"\n"
    L"class Circle {\n"
    L"public:\n"
    L"    explicit Circle(double r) : radius(r) {}\n"
    L"    double Area() const {\n"
    L"        return 3.14159 * radius * radius;\n"
    L"    }\n"
    L"private:\n"
    L"    double radius;\n"
    L"};\n"
    L"\n"
    L"double Square(double side) {\n"
    L"    return side * side;\n"
    L"}\n"
    L"\n"
    L"}  // namespace shapes\n"
    L"\n"
    L"int main() {\n"
    L"    shapes::Circle circle(2.0);\n"
    L"    {\n"
    L"        double area = circle.Area();\n"
    L"        std::printf(\"%f %f\\n\", area, shapes::Square(3.0));\n"
    L"    }\n"
    L"    return 0;\n"
    L"}\n";
}  // namespace

// The outline pane and the outline bar of a document window on a C++ text: the pane follows the
// active document, both show its outline by braces (the bar only the major items, nested ones in
// tree order), and both follow the caret; with a picture of them.
TEST_F(CMainFrameDockingTest, OutlinePaneAndBarFollowACppDocument)
{
    SetOutlineFactory(&CQVOutline::Create);
    struct FactoryReset {
        ~FactoryReset() { SetOutlineFactory(nullptr); }
    } factoryReset;
    ASSERT_TRUE(F().CreateOutlinePane(nullptr, kDockLeft));
    CQVOutlineWnd* pane = F().GetOutlinePane();
    ASSERT_TRUE(pane && pane->GetForm());
    CQVOutlineForm& form = *pane->GetForm();
    SendMessageW(frame->hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpUntil([&] { return static_cast<IQVPaneHost&>(F()).GetActiveEditorView() != nullptr; }, 5000);
    CQVEditorView* view = static_cast<IQVPaneHost&>(F()).GetActiveEditorView();
    ASSERT_TRUE(view);
    CQVDocument* document = view->GetDocument();
    CQVCmdInsert insert(MakeTextPos(0, 0), kOutlineCpp, static_cast<int32_t>(wcslen(kOutlineCpp)));
    document->ExecuteCommand(&insert);
    ASSERT_TRUE(PumpUntil([&] { return form.GetDocument() == document; }, 5000)) << "the pane follows the new window";
    SendMessageW(form, WM_COMMAND, ID_OUTLINE_TYPE_BRACE, 0);
    auto* child = dynamic_cast<CChildFrame*>(WindowImplRoot::FromHandle(F().GetActiveChild()));
    ASSERT_TRUE(child);
    SendMessageW(child->m_hWnd, WM_COMMAND, CChildFrame::QV_ID_OUTLINE_BAR, 0);
    ASSERT_TRUE(child->IsOutlineBarVisible());
    CQVOutlineBar& bar = child->GetOutlineBar();
    ASSERT_TRUE(PumpUntil([&] { return bar.GetCombo().GetCount() == 5; }, 5000));
    EXPECT_EQ(bar.GetCombo().GetText(1), L"class Circle {");
    EXPECT_EQ(bar.GetCombo().GetText(2), L"    double Area() const {");
    EXPECT_EQ(bar.GetCombo().GetText(4), L"int main() {");
    EXPECT_EQ(form.GetRootNode().children.size(), 2u) << "the namespace and main";

    view->GoToLineColumn(9, 4);  // inside Area
    PumpMessages();
    EXPECT_EQ(bar.GetCombo().m_selection, 2);
    EXPECT_EQ(form.GetNodePath(TreeView_GetSelection(form.GetTree())), (QVOutlinePath{0, 0, 0}));

    if (!FrameShotsFolder().empty()) {
        SaveFrameShot(frame->hwnd(), L"frame-outline.bmp");
        // The bar's list open under it, with the caret's entry highlighted.
        bar.GetCombo().ToggleList();
        SaveFrameShot(frame->hwnd(), L"frame-outline-list.bmp");
        if (bar.GetCombo().IsListOpen())
            bar.GetCombo().ToggleList();
    }
    // The bar's choice moves the caret to the item.
    bar.GetCombo().SetSelection(4);
    SendMessageW(bar, WM_COMMAND, MAKEWPARAM(CQVOutlineBar::kComboId, CBN_SELCHANGE), 0);
    EXPECT_EQ(view->GetCursor().GetCaret().line, 21);
    // Hiding the bar again gives the format its old flag back.
    SendMessageW(child->m_hWnd, WM_COMMAND, CChildFrame::QV_ID_OUTLINE_BAR, 0);
    EXPECT_FALSE(child->IsOutlineBarVisible());
    document->SetModified(false);
}
