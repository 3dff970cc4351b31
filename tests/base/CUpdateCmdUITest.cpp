// Command-UI protocol: the probe before a command, the menu walk and the registered query message.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <thread>
#include <vector>
#include "base/CUpdateCmdUI.h"

namespace {

// A window-less owner of an update map whose answers the tests script.
class Owner : public CUpdateCmdUI<Owner> {
public:
    // The scripted answer for each command id. An id that is absent makes ProcessUpdateCmdUI
    // return FALSE, as a window without a handler would.
    std::map<UINT, std::function<void(CCmdUI*)>> handlers;
    // Ids in the order asked, noted before the lookup, so those without a handler appear too.
    std::vector<UINT> asked;
    BOOL handled = TRUE;

    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
    {
        asked.push_back(id);
        handled = FALSE;   // a handler may use the flag; callers restore it
        auto it = handlers.find(id);
        if (it == handlers.end())
            return FALSE;
        it->second(ui);
        return TRUE;
    }
    BOOL IsMsgHandled() const { return handled; }
    void SetMsgHandled(BOOL h) { handled = h; }
};

HMENU MakeMenu(std::initializer_list<UINT> ids)
{
    HMENU menu = CreatePopupMenu();
    for (UINT id : ids) {
        // Id 0 stands for a separator, which still takes a position: {10, 0, 11, 12} puts 11 at
        // position 2.
        if (id == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING, id, L"item");
    }
    // The caller owns the menu and must destroy it or attach it to a parent menu, which then
    // destroys it.
    return menu;
}

TEST(CUpdateCmdUITest, ProbeSwallowsOnlyDisabledCommands)
{
    struct Case {
        const char* what;
        std::function<void(CCmdUI*)> handler;   // null: no handler for the id
        BOOL consumed;
    } cases[] = {
        {"disabled", [](CCmdUI* ui) { ui->Enable(FALSE); }, TRUE},
        {"enabled", [](CCmdUI* ui) { ui->Enable(TRUE); }, FALSE},
        {"handler that only checks", [](CCmdUI* ui) { ui->SetCheck(1); }, FALSE},
        {"no handler", nullptr, FALSE},
    };
    for (const Case& c : cases) {
        Owner owner;
        if (c.handler)
            owner.handlers[100] = c.handler;
        // A value no case expects, so a 0 afterwards shows that the call wrote it.
        LRESULT result = 77;
        // Notification code 0 with a null lParam is how a menu command arrives. TRUE ends its
        // handling here, so only a disabled command may get it.
        EXPECT_EQ(c.consumed, owner.ProcessWindowMessage(nullptr, WM_COMMAND, MAKEWPARAM(100, 0), 0, result))
            << c.what;
        if (c.consumed) {
            EXPECT_EQ(0, result) << c.what;
        }
        // ProcessUpdateCmdUI clears the flag on each call, even without a handler, so TRUE here
        // proves that it was put back.
        EXPECT_TRUE(owner.handled) << c.what << ": the handled flag of the message must be kept";
    }
}

TEST(CUpdateCmdUITest, MenuWalkAppliesStates)
{
    Owner owner;
    owner.handlers[10] = [](CCmdUI* ui) { ui->Enable(FALSE); };
    owner.handlers[11] = [](CCmdUI* ui) { ui->SetCheck(1); };
    owner.handlers[12] = [](CCmdUI* ui) { ui->SetText(L"renamed"); };
    HMENU menu = MakeMenu({10, 0, 11, 12});
    LRESULT result = 5;
    // FALSE leaves the message open to other handlers although the items were updated.
    EXPECT_FALSE(owner.ProcessWindowMessage(nullptr, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0, result));
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED);
    wchar_t text[32] = {};
    GetMenuStringW(menu, 3, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(L"renamed", text);
    // Changing the caption must keep the id, since choosing the item sends it.
    EXPECT_EQ(12u, GetMenuItemID(menu, 3));
    EXPECT_EQ((std::vector<UINT>{10, 11, 12}), owner.asked);
    DestroyMenu(menu);
}

TEST(CUpdateCmdUITest, MenuWalkAsksPopupsThroughTheirFirstItemWithoutChangingThem)
{
    Owner owner;
    // Tries all three changes, so that any one reaching the popup item would show below.
    owner.handlers[20] = [](CCmdUI* ui) { ui->Enable(FALSE); ui->SetCheck(1); ui->SetText(L"x"); };
    HMENU menu = CreatePopupMenu();
    HMENU firstCommand = MakeMenu({20, 21});
    // This popup and the next two give no id to ask with: they begin with a separator, begin with
    // another popup, or are empty.
    HMENU firstSeparator = MakeMenu({0, 22});
    HMENU firstPopup = CreatePopupMenu();
    AppendMenuW(firstPopup, MF_POPUP, reinterpret_cast<UINT_PTR>(MakeMenu({23})), L"inner");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(firstCommand), L"a");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(firstSeparator), L"b");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(firstPopup), L"c");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"d");
    owner.WalkMenu(menu);
    // Only the first item stands for its popup; 21, further down in the same one, is not asked.
    EXPECT_EQ((std::vector<UINT>{20}), owner.asked);
    // For an item that opens a popup, the high byte holds the number of its items and the low byte
    // the flags, so this mask tests flags only.
    UINT state = GetMenuState(menu, 0, MF_BYPOSITION);
    EXPECT_FALSE(state & (MF_GRAYED | MF_CHECKED));
    wchar_t text[8] = {};
    GetMenuStringW(menu, 0, text, 8, MF_BYPOSITION);
    EXPECT_STREQ(L"a", text);
    // Destroys the attached popups as well, so they need no calls of their own.
    DestroyMenu(menu);
}

TEST(CUpdateCmdUITest, MenuWalkSurvivesHandlersThatChangeTheMenu)
{
    struct Case {
        const char* what;
        std::initializer_list<UINT> items;
        // The id whose handler edits the menu in the middle of the walk; the other items have no
        // handler.
        UINT changer;
        std::function<void(CCmdUI*)> change;
        std::vector<UINT> expectedAsked;
    } cases[] = {
        {"deletes itself", {1, 2, 3}, 2,
         [](CCmdUI* ui) { DeleteMenu(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION); }, {1, 2, 3}},
        {"first item deletes itself", {1, 2, 3}, 1,
         [](CCmdUI* ui) { DeleteMenu(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION); }, {1, 2, 3}},
        {"replaces itself by three items of its id", {1, 2, 3}, 2,
         [](CCmdUI* ui) {
             // The new items carry id 2 as well and are asked in turn; without this flag each
             // would replace itself again and the walk would not end.
             static bool once = false;
             if (once)
                 return;
             once = true;
             HMENU m = ui->m_hMenu;
             UINT at = ui->m_nIndex;
             DeleteMenu(m, at, MF_BYPOSITION);
             // The menu grows from 3 items to 5. The first copy takes position 1, which was just
             // asked, so the walk goes on with positions 2 and 3: id 2 is asked three times in
             // all, not four.
             for (int i = 0; i < 3; ++i)
                 InsertMenuW(m, at, MF_BYPOSITION | MF_STRING, 2, L"dup");
         },
         {1, 2, 2, 2, 3}},
        {"deletes itself and the item before", {1, 2, 3, 4}, 3,
         [](CCmdUI* ui) {
             // The item itself goes first, while m_nIndex - 1 still names its neighbour. Starting
             // with the neighbour would shift the items, and m_nIndex would then name item 4.
             // Afterwards item 4 stands at position 1, before the old position 2, so the walk has
             // to step back to reach it.
             DeleteMenu(ui->m_hMenu, ui->m_nIndex, MF_BYPOSITION);
             DeleteMenu(ui->m_hMenu, ui->m_nIndex - 1, MF_BYPOSITION);
         },
         {1, 2, 3, 4}},
        {"inserts after itself", {1, 2, 3}, 2,
         [](CCmdUI* ui) {
             static bool once = false;
             if (once)
                 return;
             once = true;
             // The new item lies ahead of the walk, so 9 is asked before 3.
             InsertMenuW(ui->m_hMenu, ui->m_nIndex + 1, MF_BYPOSITION | MF_STRING, 9, L"new");
         },
         {1, 2, 9, 3}},
    };
    for (const Case& c : cases) {
        Owner owner;
        owner.handlers[c.changer] = c.change;
        HMENU menu = MakeMenu(c.items);
        owner.WalkMenu(menu);
        EXPECT_EQ(c.expectedAsked, owner.asked) << c.what;
        DestroyMenu(menu);
    }
}

// A message-only window that answers the registered query through its mixin.
class QueryWindow : public Owner {
public:
    HWND hwnd = nullptr;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        // Null until Create stores the pointer. Messages sent during CreateWindowExW therefore go
        // to DefWindowProcW, whose answer to WM_NCCREATE lets the creation go on.
        auto* self = reinterpret_cast<QueryWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        LRESULT result = 0;
        if (self && self->ProcessWindowMessage(h, m, w, l, result))
            return result;
        return DefWindowProcW(h, m, w, l);
    }
    // Must run on the thread that will pump messages, because a window belongs to its creating
    // thread. The window keeps a plain pointer to this object, so it has to be destroyed first.
    void Create()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CUpdateCmdUITestQuery";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
};

TEST(CUpdateCmdUITest, RegisteredMessageFollowsOnlyRecordsThisProcessSends)
{
    // Any program can register the same name and send an address of its choosing.
    Owner owner;
    owner.handlers[30] = [](CCmdUI* ui) { ui->Enable(FALSE); };
    HMENU menu = MakeMenu({30});
    // A valid record in this very process, yet not marked as being sent, which is what decides
    // here.
    CCmdUI item;
    item.m_hMenu = menu;
    item.m_nID = 30;
    LRESULT result = 77;
    // Without the mark the message is still consumed, with result 0, but no handler runs and the
    // menu stays as it was.
    EXPECT_TRUE(owner.ProcessWindowMessage(nullptr, GetUpdateCmdUIMessage(), 30, reinterpret_cast<LPARAM>(&item),
                                           result));
    EXPECT_EQ(0, result);
    EXPECT_TRUE(owner.asked.empty());
    EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    {
        // Marks the address for this scope; the same message with the same arguments now reaches
        // the handler and answers 1.
        CQVLocalRecordGuard sending(&item);
        EXPECT_TRUE(owner.ProcessWindowMessage(nullptr, GetUpdateCmdUIMessage(), 30,
                                               reinterpret_cast<LPARAM>(&item), result));
    }
    EXPECT_EQ(1, result);
    EXPECT_EQ(std::vector<UINT>{30}, owner.asked);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    DestroyMenu(menu);
}

TEST(CUpdateCmdUITest, RegisteredMessageReachesAnotherThreadsWindow)
{
    EXPECT_NE(0u, GetUpdateCmdUIMessage());
    HWND target = nullptr;
    DWORD uiThread = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread ui([&] {
        QueryWindow window;
        window.handlers[30] = [](CCmdUI* cmd) { cmd->Enable(FALSE); cmd->SetCheck(1); };
        window.Create();
        target = window.hwnd;
        uiThread = GetCurrentThreadId();
        // Signalled only once the handle and the thread id are stored, since the test thread reads
        // both after its wait. Creating the window has also given this thread the message queue
        // that the later WM_QUIT needs.
        SetEvent(ready);
        MSG msg;
        // Messages sent from another thread are delivered inside GetMessageW, so the sender gets
        // its answer only while this loop runs. Comparing with > 0 ends it on WM_QUIT (0) and on
        // an error (-1).
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        // Only the thread that created a window can destroy it, so this happens here and not after
        // the join.
        DestroyWindow(window.hwnd);
    });
    WaitForSingleObject(ready, 60000);
    ASSERT_NE(nullptr, target);
    HMENU menu = MakeMenu({30, 31});
    CCmdUI item;
    item.m_hMenu = menu;
    item.m_nID = 30;
    item.m_nIndex = 0;
    // No guard is made here, so an answer of 1 also shows that SendUpdateCmdUI marks the record
    // itself and that the mark holds on the receiving thread.
    EXPECT_EQ(1, SendUpdateCmdUI(target, 30, &item));
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED);
    // Id and position move together: the id selects the handler, the position names the menu item
    // to change.
    item.m_nID = 31;
    item.m_nIndex = 1;
    EXPECT_EQ(0, SendUpdateCmdUI(target, 31, &item))
        << "a window without a handler answers 0 so the sender keeps looking";
    // Ends the loop on the window's thread; without it the join below would wait for ever.
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    ui.join();
    DestroyMenu(menu);
    CloseHandle(ready);
}

}  // namespace
