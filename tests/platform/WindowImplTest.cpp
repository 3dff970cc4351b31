// Message maps, binding, subclassing, reflection and the final message of WindowImpl.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/WindowImpl.h"
#include <commctrl.h>

namespace {
constexpr UINT kPassOn = WM_APP + 1;   // first entry passes it on, second takes it
constexpr UINT kBaseOnly = WM_APP + 2; // only the base map answers
constexpr UINT kMemberMsg = WM_APP + 3;
// WM_APP + 12 still belongs to the range: the case kRangeLo + 2 is kRangeHi itself and must be
// answered with 2, while kRangeHi + 1 must find no entry.
constexpr UINT kRangeLo = WM_APP + 10, kRangeHi = WM_APP + 12;
constexpr UINT kNested = WM_APP + 20;  // handler sends kPassOn to itself and then reads its flag
constexpr UINT kDestroyInside = WM_APP + 21;

// Shared by the handlers below, which append one entry per call, so its order is the order in
// which the map entries ran. A test has to empty it before the messages it wants to judge.
std::vector<std::string> g_log;

constexpr UINT kAltMsg = WM_APP + 4;  // answered only by the member's alternate section

// Has no window of its own and sees only what TestWnd chains to it. kAltMsg stands in section 1,
// so the plain member chain entry does not find it and the one naming section 1 does. The results
// 30 and 40 tell the two handlers apart.
class Member : public MessageMap {
public:
    VM_BEGIN_MSG_MAP(Member)
        VM_MESSAGE_HANDLER(kMemberMsg, OnMember)
    VM_ALT_MSG_MAP(1)
        VM_MESSAGE_HANDLER(kAltMsg, OnAlt)
    VM_END_MSG_MAP()

    LRESULT OnMember(UINT, WPARAM, LPARAM, BOOL&)
    {
        g_log.push_back("member");
        return 30;
    }
    LRESULT OnAlt(UINT, WPARAM, LPARAM, BOOL&)
    {
        g_log.push_back("alt");
        return 40;
    }
};

// Stands last in TestWnd's chain, so it gets only what the derived map left open. OnBase does not
// write the handled flag, yet its 20 must come back after OnTake cleared its own: each entry has
// to start with the flag set.
class BaseWnd : public WindowImpl<BaseWnd> {
public:
    VM_BEGIN_MSG_MAP(BaseWnd)
        VM_MESSAGE_HANDLER(kBaseOnly, OnBase)
        VM_MESSAGE_HANDLER(kPassOn, OnBase)
    VM_END_MSG_MAP()

    LRESULT OnBase(UINT, WPARAM, LPARAM, BOOL&)
    {
        g_log.push_back("base");
        return 20;
    }
};

class TestWnd : public WindowImpl<TestWnd, BaseWnd> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestWnd")

    Member m_member;
    bool m_deleteOnFinal = false;
    // Points to a flag outside the object, so that a test can still read it after the object has
    // deleted itself.
    bool* m_finalSeen = nullptr;
    // Starts as a non-null dummy: a null found here later proves that OnFinalMessage ran and saw a
    // cleared m_hWnd.
    HWND m_finalHandleAtFinal = reinterpret_cast<HWND>(1);

    VM_BEGIN_MSG_MAP(TestWnd)
        VM_MESSAGE_HANDLER(kPassOn, OnPassOn)
        VM_MESSAGE_HANDLER(kPassOn, OnTake)
        VM_MESSAGE_RANGE_HANDLER(kRangeLo, kRangeHi, OnRange)
        VM_MESSAGE_HANDLER(kNested, OnNested)
        VM_MESSAGE_HANDLER(kDestroyInside, OnDestroyInside)
        VM_COMMAND_ID_HANDLER(100, OnCommand)
        VM_COMMAND_RANGE_HANDLER(200, 210, OnCommand)
        VM_COMMAND_HANDLER(300, 5, OnCommand)
        VM_NOTIFY_HANDLER(7, NM_CLICK, OnNotify)
        VM_NOTIFY_RANGE_HANDLER(50, 60, OnNotify)
        VM_CHAIN_MSG_MAP_MEMBER(m_member)
        VM_CHAIN_MSG_MAP_ALT_MEMBER(m_member, 1)
        VM_CHAIN_MSG_MAP(BaseWnd)
    VM_END_MSG_MAP()

    LRESULT OnPassOn(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        g_log.push_back("pass");
        handled = wParam == 1;  // wParam 1: keep it here
        return 11;
    }
    LRESULT OnTake(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        g_log.push_back("take");
        handled = wParam != 2;  // wParam 2: pass on again, to the base
        return 12;
    }
    LRESULT OnRange(UINT uMsg, WPARAM, LPARAM, BOOL&)
    {
        g_log.push_back("range");
        return uMsg - kRangeLo;
    }
    LRESULT OnNested(UINT, WPARAM, LPARAM, BOOL&)
    {
        ::SendMessageW(m_hWnd, kPassOn, 2, 0);  // ends with the inner flag cleared
        // The nested send ran this same object's map while this handler was still active. The flag
        // read here must again be that of the outer message, so the state of the current message
        // has to be saved and restored around each one.
        g_log.push_back(IsMsgHandled() ? "outer-kept" : "outer-lost");
        return 0;
    }
    LRESULT OnDestroyInside(UINT, WPARAM, LPARAM, BOOL&)
    {
        ::DestroyWindow(m_hWnd);
        // The final message waits until this handler is done, so the object is still usable.
        g_log.push_back(m_finalSeen && *m_finalSeen ? "final-early" : "alive");
        return 0;
    }
    LRESULT OnCommand(WORD code, WORD id, HWND, BOOL&)
    {
        g_log.push_back("cmd" + std::to_string(id) + "/" + std::to_string(code));
        return 0;
    }
    LRESULT OnNotify(int id, NMHDR* hdr, BOOL&)
    {
        // The code is unsigned in NMHDR; the cast turns NM_CLICK back into -2, which gives
        // "notify7/-2".
        g_log.push_back("notify" + std::to_string(id) + "/" + std::to_string((int)hdr->code));
        return 0;
    }
    void OnFinalMessage(HWND) override
    {
        // Reads the member and not the parameter, because the test checks that the member is
        // already null at this point.
        m_finalHandleAtFinal = m_hWnd;
        if (m_finalSeen)
            *m_finalSeen = true;
        // Must stay the last step: after the delete no member may be touched, which is why the
        // flag is written first. Only an object made with new may set m_deleteOnFinal.
        if (m_deleteOnFinal)
            delete this;
    }
};

// Returns the entries since the last call and empties the log. An empty string means that no
// logging handler ran.
std::string Joined()
{
    std::string s;
    for (auto& e : g_log)
        s += (s.empty() ? "" : ",") + e;
    g_log.clear();
    return s;
}

TEST(WindowImplTest, MapEntriesRunInOrderAndPassOnWhenHandledIsCleared)
{
    TestWnd w;
    ASSERT_TRUE(w.Create(HWND_MESSAGE, nullptr, L"t", WS_CHILD));
    NMHDR hdr{w.m_hWnd, 7, (UINT)NM_CLICK};
    // The range entry for 50 to 60 names no code, so a double click with ID 55 is taken too, while
    // the entry for ID 7 wants NM_CLICK.
    NMHDR hdrRange{w.m_hWnd, 55, (UINT)NM_DBLCLK};
    NMHDR hdrNone{w.m_hWnd, 8, (UINT)NM_CLICK};
    // The log column is needed beside the result: OnCommand and OnNotify return 0, the same as
    // default processing does for the rows that match no entry.
    struct Case {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT result;
        const char* log;
    } cases[] = {
        {kPassOn, 1, 0, 11, "pass"},
        {kPassOn, 0, 0, 12, "pass,take"},
        {kPassOn, 2, 0, 20, "pass,take,base"},
        {kBaseOnly, 0, 0, 20, "base"},
        {kMemberMsg, 0, 0, 30, "member"},
        {kAltMsg, 0, 0, 40, "alt"},
        {kRangeLo + 2, 0, 0, 2, "range"},
        {kRangeHi + 1, 0, 0, 0, ""},
        {WM_COMMAND, MAKEWPARAM(100, 0), 0, 0, "cmd100/0"},
        {WM_COMMAND, MAKEWPARAM(205, 1), 0, 0, "cmd205/1"},
        {WM_COMMAND, MAKEWPARAM(300, 5), 0, 0, "cmd300/5"},
        {WM_COMMAND, MAKEWPARAM(300, 4), 0, 0, ""},
        {WM_NOTIFY, 7, (LPARAM)&hdr, 0, "notify7/-2"},
        {WM_NOTIFY, 55, (LPARAM)&hdrRange, 0, "notify55/-3"},
        {WM_NOTIFY, 8, (LPARAM)&hdrNone, 0, ""},
        {kNested, 0, 0, 0, "pass,take,base,outer-kept"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        LRESULT r = SendMessageW(w.m_hWnd, c.msg, c.wParam, c.lParam);
        EXPECT_EQ(Joined(), c.log) << "message " << c.msg << " wParam " << c.wParam;
        EXPECT_EQ(r, c.result) << "message " << c.msg << " wParam " << c.wParam;
    }
    EXPECT_EQ(WindowImplRoot::FromHandle(w.m_hWnd), &w);
    // The object is a local, so its window has to go before the scope ends.
    w.DestroyWindow();
}

TEST(WindowImplTest, FinalMessageComesOnceAfterTheOutermostHandler)
{
    bool final = false;
    auto* w = new TestWnd;
    w->m_finalSeen = &final;
    w->m_deleteOnFinal = true;
    // Keeps its own copy of the handle: after the send below w is a dangling pointer, and only h,
    // final and the log may be used.
    HWND h = w->Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD);
    ASSERT_TRUE(h);
    g_log.clear();
    SendMessageW(h, kDestroyInside, 0, 0);  // the object deletes itself at the end
    EXPECT_TRUE(final);
    EXPECT_EQ(Joined(), "alive");
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(WindowImplRoot::FromHandle(h), nullptr);

    // The other way round: the object outlives its window, and the destruction starts outside any
    // handler. The final message must then have come by the time DestroyWindow returns.
    TestWnd kept;
    bool final2 = false;
    kept.m_finalSeen = &final2;
    ASSERT_TRUE(kept.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    DestroyWindow(kept.m_hWnd);
    EXPECT_TRUE(final2);
    EXPECT_EQ(kept.m_finalHandleAtFinal, nullptr);  // the handle is cleared before the call
    EXPECT_EQ(kept.m_hWnd, nullptr);
}

TEST(WindowImplTest, FailedCreationLeavesNoObjectWaitingForTheNextWindow)
{
    TestWnd w;
    // A parent that does not exist: creation fails before the window gets a message.
    EXPECT_EQ(w.Create(reinterpret_cast<HWND>(0x12345678), nullptr, nullptr, WS_CHILD), nullptr);
    EXPECT_EQ(w.m_hWnd, nullptr);
    TestWnd other;
    ASSERT_TRUE(other.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    // Had the failed creation left w waiting, this window's first message would have been bound to
    // w instead of other.
    EXPECT_EQ(WindowImplRoot::FromHandle(other.m_hWnd), &other);
    other.DestroyWindow();
}

class EditHook : public WindowImpl<EditHook> {
public:
    int m_setTextSeen = 0;
    VM_BEGIN_MSG_MAP(EditHook)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        VM_MESSAGE_HANDLER(WM_APP, OnApp)
    VM_END_MSG_MAP()
    LRESULT OnSetText(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ++m_setTextSeen;
        handled = FALSE;  // the edit control still stores the text
        return 0;
    }
    // An edit control answers WM_APP with 0, so 77 shows that the hook's map is in the path.
    LRESULT OnApp(UINT, WPARAM, LPARAM, BOOL&) { return 77; }
};

TEST(WindowImplTest, SubclassingRoutesMessagesAndGivesTheProcedureBack)
{
    Window edit;
    ASSERT_TRUE(edit.Create(L"EDIT", HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    WNDPROC original = (WNDPROC)GetWindowLongPtrW(edit, GWLP_WNDPROC);
    EditHook hook;
    ASSERT_TRUE(hook.SubclassWindow(edit));
    // The refused second hook must leave the first one in place, which the checks after it rely
    // on.
    EXPECT_FALSE(EditHook().SubclassWindow(edit)) << "a bound window cannot be taken twice";
    edit.SetWindowText(L"abc");
    EXPECT_EQ(hook.m_setTextSeen, 1);
    EXPECT_EQ(edit.GetWindowText(), L"abc");
    EXPECT_EQ(edit.SendMessage(WM_APP), 77);
    EXPECT_EQ(hook.UnsubclassWindow(), edit.m_hWnd);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrW(edit, GWLP_WNDPROC), original);
    EXPECT_EQ(edit.SendMessage(WM_APP), 0);
    // The hook is free again here, so the refusal is due to the null handle and not to an existing
    // binding.
    EXPECT_FALSE(hook.SubclassWindow(nullptr));
    edit.DestroyWindow();
}

class ChildCtl : public WindowImpl<ChildCtl> {
public:
    std::vector<UINT> m_reflected;
    VM_BEGIN_MSG_MAP(ChildCtl)
        VM_MESSAGE_HANDLER(kReflectBase + WM_NOTIFY, OnReflected)
        VM_MESSAGE_HANDLER(kReflectBase + WM_COMMAND, OnReflected)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()
    LRESULT OnReflected(UINT uMsg, WPARAM, LPARAM, BOOL&)
    {
        // Takes the offset off again, so the list holds the messages as the parent received them.
        m_reflected.push_back(uMsg - kReflectBase);
        return 5;
    }
};

class ParentWnd : public WindowImpl<ParentWnd> {
public:
    VM_BEGIN_MSG_MAP(ParentWnd)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()
};

TEST(WindowImplTest, NotificationsAreReflectedOnlyToOwnChildren)
{
    ParentWnd parent;
    ASSERT_TRUE(parent.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    // Both get ID 9, so the ID cannot tell them apart; only child has parent as its parent window.
    ChildCtl child, stranger;
    ASSERT_TRUE(child.Create(parent, nullptr, nullptr, WS_CHILD, 0, 9));
    ASSERT_TRUE(stranger.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD, 0, 9));

    NMHDR fromChild{child, 9, (UINT)NM_CLICK};
    NMHDR forged{stranger, 9, (UINT)NM_CLICK};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 9, (LPARAM)&fromChild), 5);
    EXPECT_EQ(parent.SendMessage(WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), (LPARAM)child.m_hWnd), 5);
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 9, (LPARAM)&forged), 0);
    // With no control handle in lParam there is no window to reflect to.
    EXPECT_EQ(parent.SendMessage(WM_COMMAND, MAKEWPARAM(9, 0), 0), 0);  // menu command: nothing
    EXPECT_EQ(child.m_reflected, (std::vector<UINT>{WM_NOTIFY, WM_COMMAND}));
    EXPECT_TRUE(stranger.m_reflected.empty());
    // A reflected message without an entry gets default processing, not a crash or a loop.
    EXPECT_EQ(child.SendMessage(kReflectBase + WM_CTLCOLOREDIT, 0, 0),
              DefWindowProcW(child, WM_CTLCOLOREDIT, 0, 0));
    stranger.DestroyWindow();
    // Destroys the child's window along with it; stranger is no child of parent and needed its own
    // call.
    parent.DestroyWindow();
}

// The map is empty, so every message goes on to the procedure of the EDIT class.
class SuperEdit : public WindowImpl<SuperEdit> {
public:
    VM_DECLARE_WND_SUPERCLASS(L"VemoTestSuperEdit", L"EDIT")
    VM_BEGIN_MSG_MAP(SuperEdit)
    VM_END_MSG_MAP()
};

TEST(WindowImplTest, SuperclassKeepsTheOriginalBehaviour)
{
    SuperEdit e;
    ASSERT_TRUE(e.Create(HWND_MESSAGE, nullptr, L"hello", WS_CHILD));
    EXPECT_EQ(e.GetWindowText(), L"hello");
    // Default window processing would answer 0 here; a limit above 0 can only come from the edit
    // control's own procedure.
    EXPECT_EQ(e.SendMessage(EM_GETLIMITTEXT) > 0, true);
    e.DestroyWindow();
}
}  // namespace
