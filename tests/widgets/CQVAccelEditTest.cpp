// The key-capture edit: arming, one and two strokes with their modifiers, starting over, and the
// keys it never takes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "settings/AccelKeyText.h"
#include "tests/support/SaveBitmap.h"
#include "widgets/CQVAccelEdit.h"

namespace {

// Given to the EDIT as its menu argument, which is the control id of a child window. Attach gets
// the parent and this id, not the window handle, so both uses must agree.
const int kCaptureEditId = 100;

struct KeyEvent {
    UINT message;
    UINT key;
};

// Drives a real EDIT control with messages sent straight to its window, so no message loop or
// focus change is needed. Sent messages leave the thread's key state untouched, so the fixture
// sets Ctrl, Shift and Alt there itself.
class CQVAccelEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 320, 60, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_parent);
        m_editWindow = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 15, 300, 26, m_parent,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCaptureEditId)), nullptr, nullptr);
        ASSERT_NE(nullptr, m_editWindow);
        SendMessageW(m_editWindow, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        ASSERT_TRUE(m_edit.Attach(m_parent, kCaptureEditId));
        // Must come before the first SetModifiers, which builds each key table from this copy.
        GetKeyboardState(m_saved);
        SetModifiers(0);
    }
    void TearDown() override
    {
        // Otherwise a modifier still held at the end of a test would stay down for the next test
        // on this thread. Destroying the parent also destroys the edit.
        SetKeyboardState(m_saved);
        DestroyWindow(m_parent);
    }

    // What GetKeyState tells for Ctrl, Shift and Alt while the edit handles a key.
    void SetModifiers(BYTE held)
    {
        BYTE keys[256];
        memcpy(keys, m_saved, sizeof keys);
        // GetKeyState takes a key's down state from the high bit, hence 0x80.
        keys[VK_CONTROL] = (held & FCONTROL) ? 0x80 : 0;
        keys[VK_SHIFT] = (held & FSHIFT) ? 0x80 : 0;
        keys[VK_MENU] = (held & FALT) ? 0x80 : 0;
        SetKeyboardState(keys);
        m_held = held;
    }
    void Send(const KeyEvent& e)
    {
        const bool down = e.message == WM_KEYDOWN || e.message == WM_SYSKEYDOWN;
        // Ctrl, Shift and Alt map to the flags ACCEL uses in fVirt, and other keys to 0. With Ctrl
        // (8) held, pressing Shift (4) gives 12; letting Ctrl go then leaves 4.
        const BYTE bit = e.key == VK_CONTROL ? FCONTROL : e.key == VK_SHIFT ? FSHIFT : e.key == VK_MENU ? FALT : 0;
        if (bit)
            SetModifiers(static_cast<BYTE>(down ? m_held | bit : m_held & ~bit));
        // The state is changed before the message goes out, so the edit already sees the modifier
        // as held or released. A release carries bits 30 and 31 (was down, now going up) with a
        // repeat count of 1; WM_CHAR is not a press here and gets the same value.
        SendMessageW(m_editWindow, e.message, e.key, down ? 1 : 0xC0000001);
    }
    // Arms the edit with a whole click, so the next key counts as a stroke.
    void Arm()
    {
        SendMessageW(m_editWindow, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(m_editWindow, WM_LBUTTONUP, 0, 0);
    }
    std::wstring Text() const
    {
        wchar_t text[128] = {};
        GetWindowTextW(m_editWindow, text, 128);
        return text;
    }

    HWND m_parent = nullptr;
    HWND m_editWindow = nullptr;
    CQVAccelEdit m_edit;
    BYTE m_saved[256] = {};
    // The modifiers now held, as FCONTROL, FSHIFT and FALT bits; Send adds or removes one at a
    // time.
    BYTE m_held = 0;
};

TEST_F(CQVAccelEditTest, CapturesOneOrTwoStrokes)
{
    // With this answer a dialog hands every key to the edit rather than using some for navigation.
    EXPECT_EQ(DLGC_WANTALLKEYS, SendMessageW(m_editWindow, WM_GETDLGCODE, 0, 0));
    const ACCEL none = {0, 0, 0};
    const struct {
        const char* what;
        std::vector<KeyEvent> events;
        int count;
        // With a count of 1, second may still hold modifiers without a key. In Ctrl+K, N, Q the
        // third key starts over as Ctrl+Q, and the Ctrl still down leaves {FCONTROL, 0, 0}
        // waiting, without FVIRTKEY.
        ACCEL first, second;
    } cases[] = {
        {"one key", {{WM_KEYDOWN, 'K'}, {WM_KEYUP, 'K'}}, 1, {FVIRTKEY, 'K', 0}, none},
        {"Ctrl+K, then X with Ctrl still held",
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'K'}, {WM_KEYUP, 'K'}, {WM_KEYDOWN, 'X'}},
         2,
         {FVIRTKEY | FCONTROL, 'K', 0},
         {FVIRTKEY | FCONTROL, 'X', 0}},
        {"Ctrl+K, then X after Ctrl went up",
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'K'}, {WM_KEYUP, VK_CONTROL}, {WM_KEYDOWN, 'X'}},
         2,
         {FVIRTKEY | FCONTROL, 'K', 0},
         {FVIRTKEY, 'X', 0}},
        {"Alt+N through the system keys",
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'N'}, {WM_SYSKEYUP, 'N'}},
         1,
         {FVIRTKEY | FALT, 'N', 0},
         {FALT, 0, 0}},
        {"a third key begins a new capture",
         {{WM_KEYDOWN, 'K'}, {WM_KEYDOWN, 'N'}, {WM_KEYDOWN, 'Q'}},
         1,
         {FVIRTKEY, 'Q', 0},
         none},
        {"a new capture keeps a modifier still held",
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'K'}, {WM_KEYDOWN, 'N'}, {WM_KEYDOWN, 'Q'}},
         1,
         {FVIRTKEY | FCONTROL, 'Q', 0},
         {FCONTROL, 0, 0}},
        {"Shift pressed and let go before the key", {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYUP, VK_SHIFT}, {WM_KEYDOWN, 'A'}},
         1, {FVIRTKEY, 'A', 0}, none},
        {"Backspace clears", {{WM_KEYDOWN, 'K'}, {WM_KEYDOWN, VK_BACK}}, 0, none, none},
        {"Backspace is never captured", {{WM_KEYDOWN, VK_BACK}, {WM_KEYUP, VK_BACK}}, 0, none, none},
        {"the input method's key is left alone", {{WM_KEYDOWN, VK_PROCESSKEY}}, 0, none, none},
        {"characters type nothing", {{WM_KEYDOWN, 'K'}, {WM_CHAR, 'k'}}, 1, {FVIRTKEY, 'K', 0}, none},
    };
    for (const auto& c : cases) {
        // The cases share one edit, so each starts from no strokes and no modifiers. The Ctrl+K, X
        // case, for one, ends with Ctrl down.
        m_edit.Clear();
        SetModifiers(0);
        Arm();
        for (const KeyEvent& e : c.events)
            Send(e);
        ASSERT_EQ(c.count, m_edit.GetStrokeCount()) << c.what;
        const ACCEL& first = m_edit.GetStroke(0);
        // Read even when fewer than two strokes were made, so the contents of an unfilled slot are
        // checked too.
        const ACCEL& second = m_edit.GetStroke(1);
        EXPECT_EQ(c.first.fVirt, first.fVirt) << c.what;
        EXPECT_EQ(c.first.key, first.key) << c.what;
        EXPECT_EQ(c.second.fVirt, second.fVirt) << c.what;
        EXPECT_EQ(c.second.key, second.key) << c.what;
        // The second stroke is passed only when the count is 2, so a modifier that merely waits
        // for its key must not show in the text.
        EXPECT_EQ(c.count ? GetAccelPairText(&c.first, c.count == 2 ? &c.second : nullptr) : L"", Text()) << c.what;
    }
}

// The focus given by the program: the user's first press, Ctrl, only arms the edit, but the
// stroke it then makes is still Ctrl+K.
TEST_F(CQVAccelEditTest, AModifierThatArmedTheEditStillCounts)
{
    Send({WM_KEYDOWN, VK_CONTROL});
    EXPECT_EQ(0, m_edit.GetStrokeCount());
    Send({WM_KEYDOWN, 'K'});
    ASSERT_EQ(1, m_edit.GetStrokeCount());
    EXPECT_EQ(FVIRTKEY | FCONTROL, m_edit.GetStroke(0).fVirt);
    EXPECT_EQ('K', m_edit.GetStroke(0).key);
    Send({WM_KEYUP, 'K'});
    Send({WM_KEYUP, VK_CONTROL});
    Send({WM_KEYDOWN, 'N'});
    ASSERT_EQ(2, m_edit.GetStrokeCount());
    EXPECT_EQ(FVIRTKEY, m_edit.GetStroke(1).fVirt) << "released before the second stroke";
}

TEST_F(CQVAccelEditTest, TheKeyThatBroughtTheFocusOnlyArms)
{
    // Armed first so that losing the focus has something to undo.
    Arm();
    SendMessageW(m_editWindow, WM_KILLFOCUS, 0, 0);   // disarmed
    Send({WM_KEYUP, VK_TAB});                          // the release of the Tab that came here
    EXPECT_EQ(0, m_edit.GetStrokeCount());
    // Ctrl is not released before X, so the second stroke carries both Ctrl and Shift.
    Send({WM_KEYDOWN, VK_CONTROL});
    Send({WM_KEYDOWN, 'K'});
    Send({WM_KEYDOWN, VK_SHIFT});
    Send({WM_KEYDOWN, 'X'});
    ASSERT_EQ(2, m_edit.GetStrokeCount());
    EXPECT_EQ(FVIRTKEY | FCONTROL | FSHIFT, m_edit.GetStroke(1).fVirt);

    // What a person sees: the two strokes in the layout's words.
    wchar_t folder[MAX_PATH] = {};
    // The picture is taken only when the variable names a folder; an ordinary run skips this
    // block.
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH)) {
        // The picture is copied from the screen, so the window must lie above the others and be
        // painted now, as no message loop runs here to do it later.
        SetWindowPos(m_parent, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        UpdateWindow(m_parent);
        RECT r;
        GetWindowRect(m_parent, &r);
        HBITMAP bitmap = CaptureScreen(r);
        SaveBitmap(bitmap, std::wstring(folder) + L"\\accel-edit.bmp");
        DeleteObject(bitmap);
    }
    // Clearing must drop both strokes and the text shown for them.
    m_edit.Clear();
    EXPECT_EQ(0, m_edit.GetStrokeCount());
    EXPECT_EQ(L"", Text());
}

}  // namespace
