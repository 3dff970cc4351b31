// The main frame's document tabs: the strip over the real frame's MDI client in step with its
// children, the clicks and marks the frame gives the strip, and a tab dragged out of the strip to
// another frame or to a new one; with a picture of the frame with Japanese-named tabs.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <memory>
#include <shlobj.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "options/CQVOptionDlg.h"
#include "platform/CTabbedMDIChildWindowImpl.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVSettings.h"

namespace {

// A document window as the tabs see it: it answers the document query.
class DocChild : public CTabbedMDIChildWindowImpl<DocChild> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestDocChild")
    CQVDocument document;
    bool hasDocument = true;

    VM_BEGIN_MSG_MAP(DocChild)
        VM_MESSAGE_HANDLER(WM_QV_QUERY, OnQuery)
        VM_CHAIN_MSG_MAP(CTabbedMDIChildWindowImpl<DocChild>)
    VM_END_MSG_MAP()

private:
    LRESULT OnQuery(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        auto* query = reinterpret_cast<QV_QUERY_RECORD*>(wParam);
        if (IsLocalRecord(query) && query->kind == QV_QUERY_DOCUMENT && hasDocument)
            query->pAnswer = &document;
        return 0;
    }
};

// A frame that keeps the documents other frames hand it, and the files its tabs' icons drag
// out instead of running the system's drag.
class AdoptingFrame : public CMainFrame {
public:
    std::vector<HWND> adopted;
    std::vector<std::vector<std::wstring>> dragged;  // the files of each drag, as a drop reads them

    DWORD DragFileOut(IDataObject* data) override
    {
        std::vector<std::wstring> files;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            HDROP drop = static_cast<HDROP>(medium.hGlobal);
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                wchar_t name[MAX_PATH] = {};
                DragQueryFileW(drop, i, name, MAX_PATH);
                files.push_back(name);
            }
            ReleaseStgMedium(&medium);
        }
        dragged.push_back(files);
        return DROPEFFECT_COPY;
    }

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0) override
    {
        if (uMsg == WM_QV_ADOPT_DOCUMENT && mapId == 0) {
            adopted.push_back(reinterpret_cast<HWND>(wParam));
            lResult = TRUE;
            return TRUE;
        }
        return CMainFrame::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, mapId);
    }
};

class CMainFrameTabsTest : public testing::Test {
protected:
    AppModuleReady ready;
    std::vector<std::unique_ptr<DocChild>> children;  // their windows go with the frame
    ScopedFrame<AdoptingFrame> frame;
    CQVOptionSet savedOptions;

    void SetUp() override
    {
        savedOptions = CQVSettings::GetInstance()->GetOptions();
        ASSERT_TRUE(frame.hwnd());
        RECT at{60, 60, 860, 560};
        SetWindowPos(frame.hwnd(), nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(frame.hwnd(), SW_SHOWNOACTIVATE);
    }
    void TearDown() override { CQVSettings::GetInstance()->SetOptions(savedOptions); }

    DocChild& Open(const std::wstring& path, bool hasDocument = true)
    {
        children.push_back(std::make_unique<DocChild>());
        DocChild& child = *children.back();
        child.document.SetPathName(path);
        child.hasDocument = hasDocument;
        const wchar_t* name = path.empty() ? L"無題-1" : path.c_str() + path.rfind(L'\\') + 1;
        child.Create(frame->GetMDIClient(), nullptr, name);
        return child;
    }
    std::vector<HWND> TabWindows()
    {
        std::vector<HWND> windows;
        for (int i = 0; i < frame->GetTabCount(); ++i)
            windows.push_back(frame->GetTabWindow(i));
        return windows;
    }
    std::vector<std::wstring> TabTexts()
    {
        std::vector<std::wstring> texts;
        CDotNetTabCtrl& strip = frame->GetTabbedClient().GetTabCtrl();
        for (int i = 0; i < strip.GetItemCount(); ++i)
            texts.push_back(strip.GetItem(i)->m_text);
        return texts;
    }
    // The MDI client's document windows (icon titles of minimised children are not).
    std::vector<HWND> WindowList()
    {
        std::vector<HWND> windows;
        for (HWND w = GetWindow(frame->GetMDIClient(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (!GetWindow(w, GW_OWNER))
                windows.push_back(w);
        return windows;
    }
    std::vector<HWND> Sorted(std::vector<HWND> windows)
    {
        std::sort(windows.begin(), windows.end());
        return windows;
    }
    std::vector<DWORD> Marks()
    {
        std::vector<DWORD> marks;
        CDotNetTabCtrl& strip = frame->GetTabbedClient().GetTabCtrl();
        for (int i = 0; i < strip.GetItemCount(); ++i)
            marks.push_back(strip.GetItem(i)->m_displayBits);
        return marks;
    }
    void SetTabOptions(int tabFlag)
    {
        CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
        options.tabFlag = tabFlag;
        CQVSettings::GetInstance()->SetOptions(options);
        QV_QUERY_RECORD changed;
        changed.kind = QV_QUERY_OPTIONS_CHANGED;
        SendQuery(frame.hwnd(), changed);
    }
    QV_TAB_DRAG_OUT DragOut(int index, HWND target, bool move, RECT rect = RECT{300, 200, 1100, 700})
    {
        HWND strip = frame->GetTabbedClient().GetTabCtrl().m_hWnd;
        QV_TAB_DRAG_OUT drop{{strip, 0, static_cast<UINT>(QV_TABN_DRAGOUT)}, index, rect, target, move ? 1 : 0};
        SendMessageW(frame.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&drop));
        return drop;
    }
};

// Files in a folder of their own, opened as the user opens them: in real document windows.
class CMainFrameDocumentTabsTest : public CMainFrameTabsTest {
protected:
    std::wstring m_folder;
    std::vector<std::wstring> m_files;

    void SetUp() override
    {
        CMainFrameTabsTest::SetUp();
        SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_folder = std::wstring(temp) + L"vemo-tabs-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    }
    void TearDown() override
    {
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        for (const wchar_t* sub : {L"メモ", L"作業", L""})
            RemoveDirectoryW((m_folder + sub).c_str());
        CMainFrameTabsTest::TearDown();
    }
    // The file (a path under the folder) with the text in UTF-8, opened in the frame; its window.
    HWND OpenFile(const std::wstring& name, const std::string& text)
    {
        const std::wstring path = m_folder + name;
        SHCreateDirectoryExW(nullptr, path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
        m_files.push_back(path);
        return OpenWrittenFile(frame.get(), path, text);
    }
};

}  // namespace

TEST_F(CMainFrameTabsTest, TabsAndWindowListStayInStep)
{
    DocChild& a = Open(L"C:\\docs\\a.txt");
    DocChild& b = Open(L"C:\\docs\\メモ.txt");
    DocChild& c = Open(L"C:\\docs\\c.txt");
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{L"a.txt", L"メモ.txt", L"c.txt"}));
    EXPECT_EQ(Sorted(TabWindows()), Sorted(WindowList()));
    EXPECT_EQ(frame->FindTabIndex(c), frame->GetTabbedClient().GetSelectedIndex());

    // The strip sits between the bars and the client, over the client's full width.
    HWND strip = frame->GetTabbedClient().GetTabCtrl().m_hWnd;
    ASSERT_TRUE(IsWindowVisible(strip));
    RECT stripRect{}, clientRect{}, barRect{};
    GetWindowRect(strip, &stripRect);
    GetWindowRect(frame->GetMDIClient(), &clientRect);
    GetWindowRect(frame->GetReBar(), &barRect);
    EXPECT_LE(stripRect.bottom, clientRect.top);
    EXPECT_GE(stripRect.top, barRect.bottom);

    // Activation either way: through the client and through the strip.
    a.MDIActivate();
    EXPECT_EQ(frame->GetTabbedClient().GetSelectedIndex(), frame->FindTabIndex(a));
    frame->GetTabbedClient().GetTabCtrl().SetCurSel(frame->FindTabIndex(b));
    EXPECT_EQ(frame->GetActiveChild(), b.m_hWnd);

    b.SetWindowText(L"名前を変えた.txt");
    EXPECT_EQ(TabTexts()[static_cast<size_t>(frame->FindTabIndex(b))], L"名前を変えた.txt");

    SendMessageW(b, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame->GetTabCount(), 2);
    EXPECT_EQ(frame->FindTabIndex(b.m_hWnd), -1);
    EXPECT_EQ(Sorted(TabWindows()), Sorted(WindowList()));
    EXPECT_EQ(frame->GetTabbedClient().GetSelectedIndex(), frame->FindTabIndex(frame->GetActiveChild()));

    SendMessageW(a, WM_CLOSE, 0, 0);
    SendMessageW(c, WM_CLOSE, 0, 0);
    EXPECT_EQ(frame->GetTabCount(), 0);
    EXPECT_FALSE(IsWindowVisible(strip));
}

TEST_F(CMainFrameTabsTest, TheFrameAppliesTheTabOptionsToTheStrip)
{
    Open(L"C:\\one.txt");
    SetTabOptions(0x20001A11 | 0x100);  // the strip hides with one tab
    EXPECT_FALSE(IsWindowVisible(frame->GetTabbedClient().GetTabCtrl().m_hWnd));
    Open(L"C:\\two.txt");
    EXPECT_TRUE(IsWindowVisible(frame->GetTabbedClient().GetTabCtrl().m_hWnd));
    SetTabOptions(0x20001A11);
    EXPECT_FALSE(frame->GetTabbedClient().GetTabSettings().hideWithOneTab);
}

// The tab options are the program's: set in one frame, by its command or by the options dialog,
// every frame lays out its strip by them.
TEST_F(CMainFrameTabsTest, TheTabOptionsReachEveryFrame)
{
    ScopedFrame<AdoptingFrame> other;
    Open(L"C:\\a.txt");
    auto multiRow = [](CMainFrame* each) {
        return (each->GetTabbedClient().GetTabSettings().tabStyles & QV_TABS_MULTIROW) != 0;
    };
    SetTabOptions(0x20001A11 & ~0x800);
    QV_QUERY_RECORD changed;
    changed.kind = QV_QUERY_OPTIONS_CHANGED;
    SendQuery(other.hwnd(), changed);
    ASSERT_FALSE(multiRow(frame.get()));
    ASSERT_FALSE(multiRow(other.get()));

    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_MULTIROW_TABS, 0);
    PumpMessages();
    EXPECT_TRUE(multiRow(frame.get()));
    EXPECT_TRUE(multiRow(other.get()));

    // The options dialog tells the frame it belongs to at once, and every other frame by the
    // change bits of its save.
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& options) { options.tabFlag &= ~0x800; });
    SendQuery(frame.hwnd(), changed);
    BroadcastOptionChanges({frame.hwnd(), other.hwnd()}, QV_SETTINGS_CHANGED_FRAME, frame.hwnd());
    PumpMessages();
    EXPECT_FALSE(multiRow(frame.get()));
    EXPECT_FALSE(multiRow(other.get()));
}

TEST_F(CMainFrameTabsTest, ClicksOnTheStripRunTheirCommands)
{
    Open(L"C:\\a.txt");
    DocChild& b = Open(L"C:\\b.txt");
    Open(L"C:\\c.txt");
    PumpMessages();
    CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
    options.tabMClick = 32995;   // close
    options.tabDbClick = 32998;  // nothing
    options.tabRClick = 33000;
    CQVSettings::GetInstance()->SetOptions(options);

    struct Case {
        const char* what;
        int kind, index;
        UINT command;  // posted to the frame; 0 none
    } cases[] = {
        {"right click on a tab", QV_TABN_RCLICK, 0, 33000},
        {"right click beside the tabs", QV_TABN_RCLICK, -1, 34272},
        {"double click beside the tabs", QV_TABN_DBLCLK, -1, ID_FILE_NEW},
        {"double click on a tab set to nothing", QV_TABN_DBLCLK, 1, 0},
        {"middle click beside the tabs", QV_TABN_MCLICK, -1, 33399},
    };
    for (const Case& c : cases) {
        SendMessageW(frame.hwnd(), WMDF2_TAB_OPERATION_MSG, static_cast<WPARAM>(c.kind), c.index);
        MSG posted{};
        bool got = PeekMessageW(&posted, frame.hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE);
        EXPECT_EQ(got ? LOWORD(posted.wParam) : 0u, c.command) << c.what;
    }
    // A middle click closes its tab, also when it is not the active one.
    ASSERT_NE(frame->GetActiveChild(), b.m_hWnd);
    SendMessageW(frame.hwnd(), WMDF2_TAB_OPERATION_MSG, static_cast<WPARAM>(QV_TABN_MCLICK), frame->FindTabIndex(b));
    PumpMessages();
    EXPECT_FALSE(IsWindow(b.m_hWnd));
    EXPECT_EQ(frame->GetTabCount(), 2);
    // A tab index past the list closes nothing.
    SendMessageW(frame.hwnd(), WMDF2_TAB_OPERATION_MSG, static_cast<WPARAM>(QV_TABN_MCLICK), 7);
    PumpMessages();
    EXPECT_EQ(frame->GetTabCount(), 2);

    // Set to any other command, a middle click on a tab in the background runs it on that tab.
    options.tabMClick = 33000;
    CQVSettings::GetInstance()->SetOptions(options);
    HWND active = frame->GetActiveChild();
    HWND clicked = frame->GetTabWindow(frame->FindTabIndex(active) == 0 ? 1 : 0);
    ASSERT_NE(clicked, active);
    SendMessageW(frame.hwnd(), WMDF2_TAB_OPERATION_MSG, static_cast<WPARAM>(QV_TABN_MCLICK), frame->FindTabIndex(clicked));
    MSG posted{};
    ASSERT_TRUE(PeekMessageW(&posted, frame.hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(posted.wParam), 33000u);
    EXPECT_EQ(frame->GetActiveChild(), clicked);
}

TEST_F(CMainFrameTabsTest, SelectingATabMarksTabsOfItsFolderAndName)
{
    DocChild& x = Open(L"C:\\a\\x.txt");
    Open(L"C:\\a\\y.log");
    Open(L"D:\\b\\X.cpp");
    Open(L"C:\\a\\sub\\z.txt");
    DocChild& untitled = Open(L"");
    Open(L"");
    Open(L"C:\\a\\w.txt", false);  // a window without a document

    x.MDIActivate();
    const DWORD T = QV_TAB_MARK_TINT, B = QV_TAB_MARK_BOLD;
    EXPECT_EQ(Marks(), (std::vector<DWORD>{T | B, T, B, 0, 0, 0, 0}));
    untitled.MDIActivate();
    EXPECT_EQ(Marks(), (std::vector<DWORD>{0, 0, 0, 0, T, T, 0}));

    // The options switch the marks off and on again at once, against the same tab.
    SetTabOptions(0x20001A11 | 0x4000 | 0x8000);
    EXPECT_EQ(Marks(), std::vector<DWORD>(7, 0));
    SetTabOptions(0x20001A11 | 0x4000);
    x.MDIActivate();
    EXPECT_EQ(Marks(), (std::vector<DWORD>{B, 0, B, 0, 0, 0, 0}));
}

TEST_F(CMainFrameTabsTest, ATabDroppedOnAnotherFrameMovesOrCopiesItsDocument)
{
    ScopedFrame<AdoptingFrame> other;
    DocChild& a = Open(L"C:\\a.txt");
    DocChild& b = Open(L"C:\\b.txt");

    DragOut(frame->FindTabIndex(a), other.hwnd(), false);  // Ctrl held: a copy
    EXPECT_EQ(other->adopted, std::vector<HWND>{a.m_hWnd});
    EXPECT_TRUE(IsWindow(a.m_hWnd));
    MSG activate{};
    EXPECT_TRUE(PeekMessageW(&activate, other.hwnd(), WM_QV_ACTIVATE_FRAME, WM_QV_ACTIVATE_FRAME, PM_REMOVE));

    DragOut(frame->FindTabIndex(a), other.hwnd(), true);
    EXPECT_FALSE(IsWindow(a.m_hWnd));
    PumpMessages();
    ASSERT_TRUE(IsWindow(frame.hwnd())) << "a tab is left: the frame stays";

    // Its last tab moved away, the frame closes.
    HWND lastChild = b.m_hWnd;
    DragOut(frame->FindTabIndex(b), other.hwnd(), true);
    EXPECT_EQ(other->adopted.back(), lastChild);
    PumpMessages();
    EXPECT_FALSE(IsWindow(frame.hwnd()));
}

// A window of the program that is no frame (a tool window, a dialog) takes no document: a tab
// moved onto it stays where it was instead of closing.
TEST_F(CMainFrameTabsTest, ATabMovedOntoAWindowThatTakesNoDocumentStays)
{
    DocChild& a = Open(L"C:\\a.txt");
    DocChild& b = Open(L"C:\\b.txt");
    HWND notAFrame = CreateWindowExW(0, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE | WS_SYSMENU, 0, 0, 200, 100,
                                     nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(notAFrame);
    DragOut(frame->FindTabIndex(a), notAFrame, true);
    DragOut(frame->FindTabIndex(b), notAFrame, true);
    PumpMessages();
    EXPECT_TRUE(IsWindow(a.m_hWnd));
    EXPECT_TRUE(IsWindow(b.m_hWnd));
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_EQ(frame->GetTabCount(), 2);
    DestroyWindow(notAFrame);
}

TEST_F(CMainFrameTabsTest, ATabDroppedOutsideAnyFrameGoesToANewFrameAtTheDropRectangle)
{
    DocChild& a = Open(L"C:\\a.txt");
    Open(L"C:\\b.txt");
    PumpMessages();
    const RECT rect{320, 240, 1020, 740};
    DragOut(frame->FindTabIndex(a), nullptr, true, rect);
    RECT asked = frame->GetNewFrameRect();
    EXPECT_TRUE(EqualRect(&asked, &rect));
    MSG request{};
    ASSERT_TRUE(PeekMessageW(&request, reinterpret_cast<HWND>(-1), WM_QV_NEW_MAIN_WINDOW, WM_QV_NEW_MAIN_WINDOW,
                             PM_REMOVE));
    EXPECT_EQ(reinterpret_cast<HWND>(request.wParam), frame.hwnd());
    EXPECT_EQ(request.lParam, 0) << "a frame for a tab, not a new empty frame";
    EXPECT_TRUE(IsWindow(a.m_hWnd)) << "the tab stays until the new frame exists";

    // The new frame reports back: it adopts the document and the tab leaves this frame.
    ScopedFrame<AdoptingFrame> created;
    HWND dragged = a.m_hWnd;
    SendMessageW(frame.hwnd(), WM_QV_FRAME_CREATED, reinterpret_cast<WPARAM>(created.hwnd()), 0);
    EXPECT_EQ(created->adopted, std::vector<HWND>{dragged});
    EXPECT_FALSE(IsWindow(dragged));
    EXPECT_EQ(frame->GetTabCount(), 1);
    // A second report finds nothing left to hand over.
    SendMessageW(frame.hwnd(), WM_QV_FRAME_CREATED, reinterpret_cast<WPARAM>(created.hwnd()), 0);
    EXPECT_EQ(created->adopted.size(), 1u);
}

TEST_F(CMainFrameTabsTest, ATabDraggedOutWithTheMouseReachesTheFrame)
{
    DocChild& a = Open(L"C:\\a.txt");
    Open(L"C:\\日本語.txt");
    PumpMessages();
    CDotNetTabCtrl& strip = frame->GetTabbedClient().GetTabCtrl();
    RECT tab = strip.GetItemRect(frame->FindTabIndex(a));
    POINT grab{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    auto mouse = [&](UINT msg, POINT pt, WPARAM keys) {
        strip.SendMessage(msg, keys, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(static_cast<short>(pt.y))));
    };
    mouse(WM_LBUTTONDOWN, grab, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, POINT{grab.x + 1, grab.y}, MK_LBUTTON);
    ASSERT_TRUE(strip.IsDragging());
    // Far above the frame, over no window of the program.
    POINT away{grab.x, -250};
    mouse(WM_MOUSEMOVE, away, MK_LBUTTON);
    mouse(WM_LBUTTONUP, away, 0);
    MSG request{};
    ASSERT_TRUE(PeekMessageW(&request, reinterpret_cast<HWND>(-1), WM_QV_NEW_MAIN_WINDOW, WM_QV_NEW_MAIN_WINDOW,
                             PM_REMOVE));
    EXPECT_EQ(reinterpret_cast<HWND>(request.wParam), frame.hwnd());
    ScopedFrame<AdoptingFrame> created;
    HWND dragged = a.m_hWnd;
    SendMessageW(frame.hwnd(), WM_QV_FRAME_CREATED, reinterpret_cast<WPARAM>(created.hwnd()), 0);
    EXPECT_EQ(created->adopted, std::vector<HWND>{dragged});
}

TEST_F(CMainFrameDocumentTabsTest, DocumentWindowsShowTheirNamesStateAndMarksOnTheTabs)
{
    HWND minutes = OpenFile(L"メモ\\議事録.txt", "abc\r\n");
    HWND plan = OpenFile(L"メモ\\予定表.csv", "a,b\r\n");
    HWND other = OpenFile(L"作業\\議事録.md", "# x\r\n");
    ASSERT_TRUE(minutes && plan && other);
    ASSERT_TRUE(frame->NewDocument());
    HWND untitled = frame->GetActiveChild();
    // A window opened over a maximised one is maximised too, and the frame's caption names it.
    const std::wstring untitledName = ChildFrameOf(untitled)->GetDocument()->GetUntitledName();
    EXPECT_TRUE(IsZoomed(untitled));
    wchar_t caption[512] = {};
    GetWindowTextW(frame.hwnd(), caption, 512);
    EXPECT_NE(std::wstring(caption).find(L"[" + untitledName + L"]"), std::wstring::npos) << caption;
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{L"議事録.txt", L"予定表.csv", L"議事録.md", untitledName}));
    EXPECT_EQ(Sorted(TabWindows()), Sorted(WindowList()));

    // The marks come from the documents the windows answer with.
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(minutes), 0);
    const DWORD T = QV_TAB_MARK_TINT, B = QV_TAB_MARK_BOLD;
    EXPECT_EQ(Marks(), (std::vector<DWORD>{T | B, T, B, 0}));

    // A change shows on its tab, and goes when it is undone.
    CQVCursor& cursor = ChildFrameOf(minutes)->GetView()->GetCursor();
    cursor.TypeChar(L'x', false, false, false);
    EXPECT_EQ(TabTexts()[static_cast<size_t>(frame->FindTabIndex(minutes))], L"議事録.txt*");
    ChildFrameOf(minutes)->GetDocument()->Undo();
    EXPECT_EQ(TabTexts()[static_cast<size_t>(frame->FindTabIndex(minutes))], L"議事録.txt");

    // The frame's tab commands go by the strip's order, which a drag changes.
    ASSERT_TRUE(frame->GetTabbedClient().GetTabCtrl().MoveItem(frame->FindTabIndex(untitled), 0));
    EXPECT_EQ(frame->GetTabWindows(), (std::vector<HWND>{untitled, minutes, plan, other}));
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(untitled), 0);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_RIGHT_TAB, 0);
    EXPECT_EQ(frame->GetActiveChild(), minutes);

    // Closing a window takes its tab away.
    SendMessageW(plan, WM_CLOSE, 0, 0);
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{untitledName, L"議事録.txt", L"議事録.md"}));
    EXPECT_EQ(Sorted(TabWindows()), Sorted(WindowList()));
}

namespace {
// Document windows seen on screen while not maximised, found by a hook on the frame's thread.
HWND g_mdiClient = nullptr;
std::vector<HWND> g_seenRestored;

LRESULT CALLBACK WatchDocumentWindows(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && (call->message == WM_WINDOWPOSCHANGED || call->message == WM_SHOWWINDOW) &&
        GetParent(call->hwnd) == g_mdiClient && IsWindowVisible(call->hwnd) && !IsZoomed(call->hwnd))
        g_seenRestored.push_back(call->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

// Pressing the selected tab's icon drags its file out as Explorer offers a file, while the option
// is on and the document has a file; otherwise the press is an ordinary press on the tab.
TEST_F(CMainFrameDocumentTabsTest, TheSelectedTabsIconDragsItsFileOutWhileTheOptionIsOn)
{
    constexpr int kDefaultTab = 0x20001A11;  // icons on the tabs, icon drag on
    HWND saved = OpenFile(L"作業\\アイコン.txt", "icon\r\n");
    ASSERT_TRUE(saved);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_NEW, 0);
    PumpMessages();
    HWND untitled = frame->GetActiveChild();
    ASSERT_NE(untitled, saved);
    CDotNetTabCtrl& strip = frame->GetTabbedClient().GetTabCtrl();
    const struct {
        const char* what;
        int tabFlag;
        HWND window;
        bool drags;
    } cases[] = {
        {"a file, the option on", kDefaultTab, saved, true},
        {"a file, the option off", kDefaultTab & ~0x1000, saved, false},
        {"an untitled document, the option on", kDefaultTab, untitled, false},
    };
    for (const auto& c : cases) {
        SetTabOptions(c.tabFlag);
        ::SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(c.window), 0);
        PumpMessages();
        const int index = frame->FindTabIndex(c.window);
        ASSERT_EQ(strip.GetCurSel(), index) << c.what;
        // The icon's place: the first point of the tab the strip finds on its icon.
        const RECT tab = strip.GetItemRect(index);
        POINT icon{-1, (tab.top + tab.bottom) / 2};
        for (int x = tab.left; x < tab.right && icon.x < 0; ++x) {
            UINT flags = 0;
            if (strip.HitTest(POINT{x, icon.y}, &flags) == index && flags == QV_TABHT_ICON)
                icon.x = x;
        }
        ASSERT_GE(icon.x, 0) << c.what << ": the tab shows no icon";
        frame->dragged.clear();
        strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(icon.x, icon.y));
        strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(icon.x, icon.y));
        PumpMessages();
        if (c.drags) {
            ASSERT_EQ(frame->dragged.size(), 1u) << c.what;
            EXPECT_EQ(frame->dragged[0], std::vector<std::wstring>{m_folder + L"作業\\アイコン.txt"}) << c.what;
        } else {
            EXPECT_TRUE(frame->dragged.empty()) << c.what;
        }
        EXPECT_EQ(strip.GetCurSel(), index) << c.what;
        EXPECT_FALSE(strip.IsDragging()) << c.what;
    }
}

TEST_F(CMainFrameDocumentTabsTest, ANewDocumentComesIntoViewMaximisedWithNoRestoredWindowOnTheWay)
{
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    HWND first = OpenFile(L"メモ\\議事録.txt", "abc\r\n");
    ASSERT_TRUE(first);
    PumpMessages();
    ASSERT_TRUE(IsZoomed(first));
    g_mdiClient = frame->GetMDIClient();
    g_seenRestored.clear();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchDocumentWindows, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    const bool made = frame->NewDocument();
    PumpMessages();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(made);
    HWND untitled = frame->GetActiveChild();
    EXPECT_NE(untitled, first);
    EXPECT_TRUE(IsZoomed(untitled));
    EXPECT_TRUE(IsWindowVisible(untitled));
    EXPECT_TRUE(IsWindowVisible(g_mdiClient));
    EXPECT_TRUE(g_seenRestored.empty()) << g_seenRestored.size() << " restored document windows were on screen";
}

namespace {
// The frame's caption each time the frame is drawn, seen by a hook on the frame's thread.
HWND g_watchedFrame = nullptr;
std::vector<std::wstring> g_drawnCaptions;

void NoteCaption()
{
    wchar_t caption[256] = {};
    GetWindowTextW(g_watchedFrame, caption, 256);
    if (g_drawnCaptions.empty() || g_drawnCaptions.back() != caption)
        g_drawnCaptions.push_back(caption);
}

LRESULT CALLBACK WatchFrameDrawing(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->hwnd == g_watchedFrame &&
        (call->message == WM_NCPAINT || call->message == WM_NCACTIVATE || call->message == WM_PAINT))
        NoteCaption();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_F(CMainFrameDocumentTabsTest, ASecondNewDocumentKeepsADocumentInTheCaptionThroughout)
{
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    ASSERT_TRUE(frame->NewDocument());
    PumpMessages();
    HWND first = frame->GetActiveChild();
    ASSERT_TRUE(IsZoomed(first));
    g_watchedFrame = frame.hwnd();
    g_drawnCaptions.clear();
    NoteCaption();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchFrameDrawing, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    const bool made = frame->NewDocument();
    PumpMessages();
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(made);
    HWND second = frame->GetActiveChild();
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsZoomed(second));
    EXPECT_TRUE(IsWindowVisible(second));
    // Drawn with the first document's name, then the second's: never the bare program name of a
    // frame whose window was taken down on the way.
    std::wstring seen;
    for (const std::wstring& caption : g_drawnCaptions)
        seen += caption + L"\n";
    for (const std::wstring& caption : g_drawnCaptions)
        EXPECT_NE(caption.find(L'['), std::wstring::npos) << seen;
}

TEST_F(CMainFrameDocumentTabsTest, PictureOfTheFrameWithJapaneseTabs)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    // The files in UTF-8, as the editor reads them without a mark.
    HWND first = OpenFile(L"メモ\\議事録.txt", "定例会議\r\n日時: 12月14日\r\n");
    OpenFile(L"メモ\\予定表.csv", "月,火,水\r\n");
    OpenFile(L"作業\\議事録.md", "# 作業\r\n");
    frame->NewDocument();
    OpenFile(L"作業\\説明書き.html", "<p>説明</p>\r\n");
    ASSERT_TRUE(first);
    SendMessageW(frame->GetMDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    SaveFrameShot(frame.hwnd(), L"frame-tabs.bmp");
}
