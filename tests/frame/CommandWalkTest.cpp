// Every command of the frame's menus and tool bars works or is greyed: the walk runs over the
// menu bar, the tool bars, their drop-down lists and the right-click menus, with no document and
// with documents in the states that enable the most commands. A Part that brings commands of
// its own adds its situations and menus to the two tables here.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include <vector>
#include "CommandWalk.h"
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "platform/AppModule.h"
#include "platform/CommandProbe.h"
#include "resources/FrameCommandIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVMenuTree.h"
#include "settings/CQVSettings.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorView.h"

namespace {

// Opens a file with the text in the frame and puts the focus in its view, as a click would.
HWND OpenFocused(CMainFrame& frame, const std::wstring& path, const std::string& text)
{
    WriteBytes(path, text);
    if (!frame.OpenDocument(false, path, 0, 0, 0, 0, std::wstring()))
        return nullptr;
    HWND child = frame.FindChildByPath(path);
    CQVDocument* document = GetChildDocument(child);
    PumpUntil([&] { return document && !document->IsLoadRunning() && document->GetLoadState() == QV_LOAD_IDLE; });
    ::SetFocus(ChildFrameOf(child)->GetView()->m_hWnd);
    PumpMessages();
    return child;
}

CQVCursor& CursorOf(HWND child) { return ChildFrameOf(child)->GetView()->GetCursor(); }

struct Situation {
    const char* what;
    std::function<void(CMainFrame&, const ScratchFolder&)> prepare;
};

const Situation kSituations[] = {
    {"no document", [](CMainFrame&, const ScratchFolder&) {}},
    {"a saved document",
     [](CMainFrame& frame, const ScratchFolder& folder) { OpenFocused(frame, folder / L"a.txt", "one\r\ntwo\r\n"); }},
    {"a changed document with a selection",
     [](CMainFrame& frame, const ScratchFolder& folder) {
         HWND child = OpenFocused(frame, folder / L"a.txt", "one\r\ntwo\r\n");
         CursorOf(child).TypeChar(L'x', false, false, false);
         CursorOf(child).SelectAll();
     }},
    {"an untitled document after another",
     [](CMainFrame& frame, const ScratchFolder& folder) {
         OpenFocused(frame, folder / L"a.txt", "one\r\n");
         frame.NewDocument();
         ::SetFocus(ChildFrameOf(frame.GetActiveChild())->GetView()->m_hWnd);
         PumpMessages();
     }},
};

// The popup menus a frame shows besides its menu bar: the tool bar's drop-down lists, the
// right-click menus of the views and the tabs, and the ruler's menu. Each is destroyed with the
// object.
class OtherMenus {
public:
    OtherMenus()
    {
        HINSTANCE resources = g_appModule.GetResourceInstance();
        if (HMENU lists = ::LoadMenuW(resources, MAKEINTRESOURCEW(IDR_COMMAND_LIST))) {
            m_owned.push_back(lists);
            for (int i = 0; i < ::GetMenuItemCount(lists); ++i)
                popups.push_back({L"tool bar list " + std::to_wstring(i), ::GetSubMenu(lists, i)});
        }
        if (HMENU ruler = ::LoadMenuW(resources, MAKEINTRESOURCEW(IDR_VIEW_RULER_MENU))) {
            m_owned.push_back(ruler);
            popups.push_back({L"ruler menu", ::GetSubMenu(ruler, 0)});
        }
        for (int tree = 0; tree < QV_MENU_TREE_COUNT; ++tree) {
            CQVSettings::GetInstance()->CopyMenuTree(m_trees[tree], tree);
            if (HMENU menu = m_trees[tree].CreateMenu())
                popups.push_back({L"right-click menu " + std::to_wstring(tree), menu});
        }
    }
    ~OtherMenus()
    {
        for (HMENU menu : m_owned)
            ::DestroyMenu(menu);
    }
    OtherMenus(const OtherMenus&) = delete;
    OtherMenus& operator=(const OtherMenus&) = delete;

    struct Popup {
        std::wstring where;
        HMENU menu;
    };
    std::vector<Popup> popups;

private:
    std::vector<HMENU> m_owned;
    CQVMenuTree m_trees[QV_MENU_TREE_COUNT];  // each keeps the menu it built
};

std::string Utf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Joined(const std::vector<std::wstring>& lines)
{
    std::wstring text;
    for (const std::wstring& line : lines)
        text += line + L"\n";
    return text;
}

// The walk's owner: it handles command 41001 only, and opening a popup greys 41003 as a frame's
// state update would.
LRESULT CALLBACK WalkOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (platform::IsCommandProbe(message))
        return LOWORD(wParam) == 41001 ? 1 : 0;
    if (message == WM_INITMENUPOPUP)
        ::EnableMenuItem(reinterpret_cast<HMENU>(wParam), 41003, MF_BYCOMMAND | MF_GRAYED);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// The walk itself: an enabled command that reaches no handler is listed with where it is, also
// in a sub-menu; one with a handler, a separator and a command the owner greys when the popup
// opens are not.
TEST(CommandWalkTest, TheWalkListsAnEnabledCommandWithoutAHandler)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WalkOwnerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CommandWalkTestOwner";
    ::RegisterClassW(&wc);
    HWND owner = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    ASSERT_TRUE(owner);
    HMENU popup = ::CreatePopupMenu();
    HMENU sub = ::CreatePopupMenu();
    ::AppendMenuW(popup, MF_STRING, 41001, L"handled");
    ::AppendMenuW(popup, MF_STRING, 41002, L"lost");
    ::AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(popup, MF_STRING, 41003, L"greyed on opening");
    ::AppendMenuW(sub, MF_STRING, 41004, L"lost below");
    ::AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"more");
    EXPECT_EQ((std::vector<std::wstring>{L"test: 41002 lost", L"test > more: 41004 lost below"}),
              FindEnabledWithoutHandler(owner, popup, L"test"));
    ::DestroyMenu(popup);
    ::DestroyWindow(owner);
}

TEST(CommandWalkTest, EveryEnabledCommandReachesAHandler)
{
    InitTestAppModule();
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    for (const Situation& situation : kSituations) {
        SCOPED_TRACE(situation.what);
        ScratchFolder folder;
        std::vector<std::wstring> found;
        {
            ScopedFrame<> frame;
            frame->ShowWindow(SW_SHOW);
            situation.prepare(*frame.get(), folder);
            auto add = [&](const std::vector<std::wstring>& more) { found.insert(found.end(), more.begin(), more.end()); };
            add(FindMenuBarWithoutHandler(frame.hwnd(), L"menu bar"));
            add(FindToolBarButtonsWithoutHandler(*frame.get(), L""));
            OtherMenus menus;
            for (const OtherMenus::Popup& popup : menus.popups)
                add(FindEnabledWithoutHandler(frame.hwnd(), popup.menu, popup.where));
            // The changed documents close without being saved.
            BoxAnswerer discard(IDNO);
            frame->CloseAllTabs();
        }
        EXPECT_TRUE(found.empty()) << "enabled, but nothing handles them:\n" << Utf8(Joined(found));
    }
}
