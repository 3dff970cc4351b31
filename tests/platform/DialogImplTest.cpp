// Modal and modeless dialogs built from in-memory templates, and data exchange both ways.
#include <gtest/gtest.h>
#include "platform/DialogImpl.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageLoop.h"

namespace {
// The radio ids run on without a gap from kRadio0, the only one of them that DoDataExchange names.
enum { kName = 100, kCount = 101, kCheck = 102, kRadio0 = 103, kRadio1 = 104, kRadio2 = 105, kCombo = 106 };

// Builds the template the tests share. Each test keeps the result in a local declared before its
// dialog, so it outlives the dialog that was given t.Get().
DialogTemplate MakeTemplate()
{
    DialogTemplate t(L"テスト", WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME, 0, 0, 200, 120);
    t.AddControl(L"EDIT", L"", kName, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 5, 5, 100, 12);
    t.AddControl(L"EDIT", L"", kCount, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 20, 100, 12);
    // Each click moves a three-state box on by one: 0, 1, 2, then 0 again.
    t.AddControl(L"BUTTON", L"c", kCheck, WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, 5, 35, 100, 12);
    // WS_GROUP here opens the radio group and WS_GROUP on the combo box closes it. Without the
    // pair, the automatic buttons would not know which neighbours to clear.
    t.AddControl(L"BUTTON", L"r0", kRadio0, WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 5, 50, 40, 12);
    t.AddControl(L"BUTTON", L"r1", kRadio1, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 50, 50, 40, 12);
    t.AddControl(L"BUTTON", L"r2", kRadio2, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 95, 50, 40, 12);
    t.AddControl(L"COMBOBOX", L"", kCombo, WS_CHILD | WS_VISIBLE | WS_GROUP | CBS_DROPDOWNLIST, 5, 65, 100, 60);
    t.AddControl(L"BUTTON", L"OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 150, 100, 40, 14);
    return t;
}

// One set of field values. In radio and combo, -1 means that nothing is selected. The defaults
// also show which fields a refused save never reached.
struct Values {
    std::wstring name;
    int count = 0;
    int check = 0;
    int radio = -1;
    int combo = -1;
};

class TestDlg : public DialogImpl<TestDlg> {
public:
    enum { IDD = 1 };  // unused: the template comes from memory
    // in is written to the controls when the dialog opens; out is filled from them on OK.
    Values in, out;
    std::wstring countText;  // typed over the count field before OK, when not empty
    int clickCheck = 0;
    bool saveOk = false;
    // Stays 0 when no field was refused, which no control id here equals.
    int errorId = 0;
    bool finalSeen = false;

    VM_BEGIN_MSG_MAP(TestDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    BOOL DoDataExchange(BOOL save, UINT = (UINT)-1) override
    {
        Values& v = save ? out : in;
        // The chain stops at the first field that fails, so later fields of out keep their
        // defaults. With "12x" as the count, the name "n" is already stored, while check, radio
        // and combo are never read. The name may have 10 characters and the count may run from 0
        // to 99.
        return DdxText(kName, v.name, save, 10) && DdxInt(kCount, v.count, save, 0, 99)
            && DdxCheck(kCheck, v.check, save) && DdxRadio(kRadio0, v.radio, save)
            && DdxComboIndex(kCombo, v.combo, save);
    }
    void OnDataExchangeError(int id) override { errorId = id; }

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The strings must be in the list before the exchange below, or there would be no item for
        // the combo index to select.
        for (LPCWSTR s : {L"a", L"b", L"c"})
            SendDlgItemMessageW(m_hWnd, kCombo, CB_ADDSTRING, 0, (LPARAM)s);
        DoDataExchange(FALSE);
        // Typed text and clicks come after the load, which would otherwise overwrite them.
        if (!countText.empty())
            SetDlgItemText(kCount, countText.c_str());
        for (int i = 0; i < clickCheck; ++i)
            SendDlgItemMessageW(m_hWnd, kCheck, BM_CLICK, 0, 0);
        SetTimer(2, 60000);  // safety net: a stuck test ends instead of hanging
        // Posted, not sent, so that OK is handled only after this handler has returned.
        PostMessage(WM_COMMAND, IDOK);
        return TRUE;
    }
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&)
    {
        // No case expects IDABORT, so a run ended by the timer shows up as a failure.
        EndDialog(IDABORT);
        return 0;
    }
    LRESULT OnOk(WORD, WORD, HWND, BOOL&)
    {
        // A refused save ends the dialog with IDCANCEL, so the result of DoModal alone tells
        // whether the data passed.
        saveOk = DoDataExchange(TRUE);
        EndDialog(saveOk ? IDOK : IDCANCEL);
        return 0;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    void OnFinalMessage(HWND) override { finalSeen = true; }
};

TEST(DialogImplTest, ModalDataExchangeRoundTripsAndRejectsBadNumbers)
{
    DialogTemplate t = MakeTemplate();
    // Each row goes in through the controls and comes back through OK. In the third, "  7 "
    // replaces the count 1 and is read as 7, and two clicks take the box from 0 to 2. A name of 10
    // characters passes and one of 11 is refused. The counts "12x", "100" and the twenty-digit
    // number are refused too, and out.count stays 0.
    struct Case {
        Values in;
        std::wstring countText;
        int clicks;
        INT_PTR result;
        Values out;
        int errorId;
    } cases[] = {
        {{L"abc", 42, 1, 2, 1}, L"", 0, IDOK, {L"abc", 42, 1, 2, 1}, 0},
        {{L"", 0, 0, -1, -1}, L"", 1, IDOK, {L"", 0, 1, -1, -1}, 0},
        {{L"x", 1, 0, 0, 0}, L"  7 ", 2, IDOK, {L"x", 7, 2, 0, 0}, 0},
        {{L"0123456789", 5, 0, 1, 2}, L"", 0, IDOK, {L"0123456789", 5, 0, 1, 2}, 0},
        {{L"0123456789a", 5, 0, 1, 2}, L"", 0, IDCANCEL, {L"", 0, 0, -1, -1}, kName},
        {{L"n", 5, 0, 0, 0}, L"12x", 0, IDCANCEL, {L"n", 0, 0, -1, -1}, kCount},
        {{L"n", 5, 0, 0, 0}, L"100", 0, IDCANCEL, {L"n", 0, 0, -1, -1}, kCount},
        {{L"n", 5, 0, 0, 0}, L"99999999999999999999", 0, IDCANCEL, {L"n", 0, 0, -1, -1}, kCount},
    };
    for (const Case& c : cases) {
        TestDlg dlg;
        dlg.SetTemplate(t.Get());
        dlg.in = c.in;
        dlg.countText = c.countText;
        dlg.clickCheck = c.clicks;
        EXPECT_EQ(dlg.DoModal(nullptr), c.result);
        EXPECT_EQ(dlg.out.name, c.out.name);
        EXPECT_EQ(dlg.out.count, c.out.count);
        EXPECT_EQ(dlg.errorId, c.errorId);
        // After a refusal the chain never got as far as these three fields, so they are compared
        // only for IDOK.
        if (c.result == IDOK) {
            EXPECT_EQ(dlg.out.check, c.out.check);
            EXPECT_EQ(dlg.out.radio, c.out.radio);
            EXPECT_EQ(dlg.out.combo, c.out.combo);
        }
        EXPECT_TRUE(dlg.finalSeen);
        // The object must have let go of its window by the time DoModal returns.
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

// Handles nothing but IDCANCEL. It serves both as a modeless dialog with a template from memory
// and, with no template set, as the dialog whose resource cannot be found.
class ModelessDlg : public DialogImpl<ModelessDlg> {
public:
    enum { IDD = 1 };
    bool finalSeen = false;
    VM_BEGIN_MSG_MAP(ModelessDlg)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        return 0;
    }
    void OnFinalMessage(HWND) override { finalSeen = true; }
};

TEST(DialogImplTest, ModelessDialogLivesUntilEnded)
{
    DialogTemplate t = MakeTemplate();
    ModelessDlg dlg;
    dlg.SetTemplate(t.Get());
    HWND h = dlg.Create(nullptr);
    ASSERT_TRUE(h);
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ(dlg.Create(nullptr), nullptr) << "one window per object";
    ::SendMessageW(h, WM_COMMAND, IDCANCEL, 0);
    // SendMessage returns only after OnCancel has run, so the window must be gone already, with no
    // message loop to help.
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(dlg.finalSeen);
}

// VemoHelper's windows: an 8-bit dialog in an 8-bit loop, Esc reaching it through the dialog
// manager as the loop's filter, its texts in the system code page (932 here).
class AnsiDlg : public DialogImpl<AnsiDlg>, public CMessageFilter {
public:
    enum { IDD = 1 };
    AnsiDlg() : DialogImpl(platform::CharSet::Ansi) {}
    // IsDialogMessage turns Esc into WM_COMMAND with IDCANCEL, which leads to OnCancel. Its TRUE
    // tells the loop that the message has been dealt with.
    BOOL PreTranslateMessage(MSG* msg) override { return IsDialogMessage(msg); }
    VM_BEGIN_MSG_MAP(AnsiDlg)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        EndDialog(IDCANCEL);
        // Ending a modeless dialog does not end the loop around it. The quit message does, and its
        // code is what Run returns.
        PostQuitMessage(IDCANCEL);
        return 0;
    }
};

TEST(DialogImplTest, EightBitDialogInAnEightBitLoop)
{
    DialogTemplate t = MakeTemplate();
    AnsiDlg dlg;
    dlg.SetTemplate(t.Get());
    HWND h = dlg.Create(nullptr);
    ASSERT_TRUE(h);
    EXPECT_FALSE(IsWindowUnicode(h));
    char caption[16] = {};
    GetWindowTextA(h, caption, sizeof caption);
    EXPECT_STREQ(caption, "\x83\x65\x83\x58\x83\x67");  // "テスト"
    MessageLoop loop(platform::CharSet::Ansi);
    loop.AddMessageFilter(&dlg);
    // A stuck test ends instead of hanging.
    UINT_PTR safety = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(-1); });
    // The key goes to the edit field, as it would with the focus there, so only the filter can
    // turn it into a cancel of the dialog. It waits in the queue until Run starts.
    PostMessageA(GetDlgItem(h, kName), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    // The safety timer quits with -1, so a loop that Esc did not end fails here.
    EXPECT_EQ(loop.Run(), IDCANCEL);
    KillTimer(nullptr, safety);
    EXPECT_FALSE(IsWindow(h));
}

TEST(DialogImplTest, MissingTemplateFailsCleanly)
{
    // SetTemplate is not called, so the dialog falls back on the resource named by IDD. Both ways
    // of opening it must report the failure through their return value.
    ModelessDlg dlg;  // resource 1 does not exist in the test program
    EXPECT_EQ(dlg.DoModal(nullptr), -1);
    EXPECT_EQ(dlg.Create(nullptr), nullptr);
}
}  // namespace
