// The document file dialog: its filter list, the filter it preselects, and the character-code,
// line-end and byte-order-mark controls of its child templates.
#include <gtest/gtest.h>
#include "document/CQVDocumentFileDialog.h"
#include "tests/document/DocumentFileFixture.h"
#include "resources/DocumentIds.h"
#include "text/CQVLine.h"
#include <thread>

namespace {

TEST(CQVDocumentFileDialogTest, FilterListHoldsTheFixedEntriesAndOnePerFileType)
{
    const struct {
        std::vector<QV_FILE_TYPE_ENTRY> types;
        std::wstring text;
    } cases[] = {
        {{}, L"全てのファイル(*.*)|*.*|テキストファイル(*.txt)|*.txt||"},
        {{{L"N", L"c; h"}}, L"全てのファイル(*.*)|*.*|テキストファイル(*.txt)|*.txt|N (*.c;*.h)|*.c;*.h||"},
        {{{L"Web", L"htm;html"}, {L"P|y", L"py"}},
         L"全てのファイル(*.*)|*.*|テキストファイル(*.txt)|*.txt|Web (*.htm;*.html)|*.htm;*.html|P y (*.py)|*.py||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVDocumentFileDialog::BuildFilterText(c.types), c.text);

    // The system's form: zero-terminated pairs ended by an empty string, two pairs without types.
    FakeDocumentHost host;
    HostScope scope(&host);
    CQVDocumentFileDialog dialog(true);
    const wchar_t* list = dialog.BuildFilter();
    int strings = 0;
    for (const wchar_t* p = list; *p; p += wcslen(p) + 1)
        ++strings;
    EXPECT_EQ(strings, 4);
    EXPECT_EQ(dialog.BuildFilter(), list);
}

TEST(CQVDocumentFileDialogTest, FilterIndexFollowsTheFirstMatchingFileType)
{
    const std::vector<QV_FILE_TYPE_ENTRY> types = {{L"C", L"c; h"}, {L"Text", L"txt"}, {L"Header", L"h"}};
    const struct {
        std::wstring name;
        int index;
    } cases[] = {
        {L"", 1}, {L"C:\\a\\b.c", 3}, {L"b.H", 3}, {L"notes.txt", 4}, {L"x.cpp", 1}, {L"C:\\a.c\\noext", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVDocumentFileDialog::GetFilterIndex(types, c.name), c.index) << c.name.c_str();
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        combo = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, parent, nullptr,
                                nullptr, nullptr);
        lineEnds = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 30, 200, 200, parent,
                                   nullptr, nullptr, nullptr);
        check = CreateWindowExW(0, L"BUTTON", L"BOM", WS_CHILD | BS_AUTOCHECKBOX, 210, 0, 50, 20, parent, nullptr,
                                nullptr, nullptr);
        ASSERT_TRUE(combo && lineEnds && check);
    }
    void TearDown() override { DestroyWindow(parent); }

    std::wstring SelectedText(HWND box)
    {
        LRESULT i = SendMessageW(box, CB_GETCURSEL, 0, 0);
        wchar_t text[64] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Choose(int data)
    {
        LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data)
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        }
        CQVDocumentFileDialog::UpdateMarkCheck(combo, check, true);
    }
    bool Checked() { return SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    HWND parent = nullptr, combo = nullptr, lineEnds = nullptr, check = nullptr;
};

TEST_F(ControlsTest, OpenDialogOffersAutomaticDetectionFirst)
{
    CQVDocumentFileDialog::FillCharCodeCombo(combo, true, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(SelectedText(combo), L"自動識別");
    CQVDocumentFileDialog::FillCharCodeCombo(combo, false, 0);  // no such item when saving
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 9);
    EXPECT_EQ(SelectedText(combo), L"日本語(Shift-JIS)");
    EXPECT_EQ(CQVDocumentFileDialog::GetSelectedData(combo), 1);
}

TEST_F(ControlsTest, MarkBoxFollowsTheCharacterCode)
{
    // A UTF-16LE document with a mark: the box is enabled and ticked.
    CQVDocumentFileDialog::FillCharCodeCombo(combo, false, 6);
    EXPECT_EQ(SelectedText(combo), L"Unicode(UTF-16)");
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    CQVDocumentFileDialog::UpdateMarkCheck(combo, check, false);
    EXPECT_TRUE(IsWindowEnabled(check));
    EXPECT_TRUE(Checked());
    const struct {
        int choice;
        bool enabled, checked;
    } cases[] = {
        {4, true, false},   // UTF-8 keeps the box but clears it
        {2, false, false},  // EUC-JP has no mark
        {9, true, true},
        {7, true, true},
        {1, false, false},
    };
    for (const auto& c : cases) {
        Choose(c.choice);
        EXPECT_EQ(IsWindowEnabled(check) != FALSE, c.enabled) << c.choice;
        EXPECT_EQ(Checked(), c.checked) << c.choice;
    }
}

TEST_F(ControlsTest, LineEndComboStartsWithUnchanged)
{
    const struct {
        int lineEnd;
        const wchar_t* text;
    } cases[] = {
        {0, L"変更なし"}, {QV_EOL_CRLF, L"CR+LF(Windows)"}, {QV_EOL_CR, L"CR(Macintosh)"},
        {QV_EOL_LF, L"LF(Unix)"}, {QV_EOL_LFCR, L"変更なし"},
    };
    for (const auto& c : cases) {
        CQVDocumentFileDialog::FillLineEndCombo(lineEnds, c.lineEnd);
        EXPECT_EQ(SelectedText(lineEnds), c.text) << c.lineEnd;
    }
}

}  // namespace

namespace {

// Opened, the dialog has the focus in its file name, so that a path typed at once goes there and
// not into the character-code list below it.
TEST(CQVDocumentFileDialogTest, ADialogOpensWithTheFocusInTheFileName)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // As the frame is when the user opens the dialog: the active window.
    SetForegroundWindow(owner);
    SetActiveWindow(owner);
    for (bool open : {true, false}) {
        CQVDocumentFileDialog dialog(open, nullptr, nullptr,
                                     OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING);
        dialog.Prepare();
        const DWORD thread = GetCurrentThreadId();
        std::wstring focusClass;
        int focusId = -1;
        std::thread user([&] {
            // The focus as it settles once the dialog is shown: looked at until it is in an edit
            // box (the file name's), or for ten seconds; the last one seen is what is judged.
            HWND window = nullptr;
            for (int i = 0; i < 200; ++i) {
                GUITHREADINFO info{sizeof info};
                if (GetGUIThreadInfo(thread, &info) && info.hwndFocus && info.hwndActive &&
                    IsWindowVisible(info.hwndActive)) {
                    window = info.hwndActive;
                    wchar_t name[32] = {};
                    GetClassNameW(info.hwndFocus, name, 32);
                    focusClass = name;
                    focusId = GetDlgCtrlID(info.hwndFocus);
                    if (focusClass == L"Edit")
                        break;
                }
                Sleep(50);
            }
            if (window)
                PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        });
        dialog.DoModal(owner);
        user.join();
        EXPECT_EQ(focusClass, L"Edit") << open;
        EXPECT_NE(focusId, IDC_QV_CHARCODE) << open;
    }
    DestroyWindow(owner);
}

}  // namespace
