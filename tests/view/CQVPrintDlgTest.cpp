// The print dialog driven on screen: its lists, the range buttons and what they enable, the
// field menu's tokens, page numbers pulled back into the page count, and the values handed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "settings/CQVProfile.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestLayout.h"
#include "view/CQVPrintDlg.h"

namespace {

// Runs a step on the open dialog, then presses a button; the field menu answers a set command.
class DrivenPrintDlg : public CQVPrintDlg {
public:
    DrivenPrintDlg(CQVPrint* print, bool selection, std::function<void(DrivenPrintDlg&)> step, int button)
        : CQVPrintDlg(print, selection), m_step(std::move(step)), m_button(button)
    {
    }
    UINT fieldCommand = 0;
    std::wstring shot;  // a file to save a picture of the dialog to, before the step
    std::vector<std::wstring> told;  // what the dialog told the user, in order
    std::wstring messageShot;        // a file for a picture of the first message, shown for real

    VM_BEGIN_MSG_MAP(DrivenPrintDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInit)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_CHAIN_MSG_MAP(CQVPrintDlg)
    VM_END_MSG_MAP()

    HWND Item(int id) { return GetDlgItem(id); }
    std::wstring Text(int id) { return GetDlgItemText(id); }

protected:
    UINT TrackFieldMenu(HWND) override { return fieldCommand; }
    void TellUser(const std::wstring& text) override
    {
        told.push_back(text);
        if (messageShot.empty())
            return;
        // The real message, pictured and closed from another thread while it is open.
        std::thread closer([this] {
            HWND box = nullptr;
            for (int i = 0; i < 200 && !box; ++i) {
                Sleep(25);
                box = FindWindowW(L"#32770", L"印刷");
                if (box == m_hWnd)
                    box = FindWindowExW(nullptr, m_hWnd, L"#32770", L"印刷");
            }
            if (!box)
                return;
            Sleep(300);
            RECT rect{};
            ::GetWindowRect(box, &rect);
            HBITMAP bitmap = CaptureScreen(rect);
            SaveBitmap(bitmap, messageShot);
            DeleteObject(bitmap);
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        CQVPrintDlg::TellUser(text);
        closer.join();
        messageShot.clear();
    }

private:
    LRESULT OnInit(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        LRESULT result = 0;
        CQVPrintDlg::ProcessWindowMessage(m_hWnd, message, wParam, lParam, result);
        SetTimer(1, 1);
        SetTimer(2, 60000);  // a stuck dialog ends instead of hanging the run
        return result;
    }
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL&)
    {
        KillTimer(static_cast<UINT_PTR>(id));
        if (id == 2) {
            EndDialog(IDABORT);
            return 0;
        }
        if (!shot.empty()) {
            // A modal dialog is shown once its loop first idles: the picture waits for that.
            if (!IsWindowVisible()) {
                SetTimer(1, 50);
                return 0;
            }
            RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RECT rect{};
            GetWindowRect(&rect);
            HBITMAP bitmap = CaptureScreen(rect);
            SaveBitmap(bitmap, shot);
            DeleteObject(bitmap);
            shot.clear();
        }
        if (m_step)
            m_step(*this);
        ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(m_button)));
        return 0;
    }

    std::function<void(DrivenPrintDlg&)> m_step;
    int m_button;
};

std::vector<std::wstring> ComboItems(HWND combo)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[LF_FACESIZE + 8] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

TEST(CQVPrintDlg, EditsTheSettingsAndHandsOverTheRange)
{
    ScratchFolder folder;
    TestLayout layout;
    std::wstring text;
    for (int i = 0; i < 300; ++i)
        text += L"\x65E5\x672C\x8A9E\x306E\x884C " + std::to_wstring(i) + L"\n";
    layout.SetText(text);
    CQVPrint print(folder / L"Vemo.ini");
    print.Settings().HeaderTxt = L"%f";
    QV_TEXT_POS a = MakeTextPos(0, 2), b = MakeTextPos(3, 40);
    print.SetDocument(&layout.document, &a, &b, QV_SELMODE_STREAM);

    int pageCount = -1;
    bool selectionChecked = false, fromEnabledAtFirst = true, fromEnabledAfter = false;
    std::vector<std::wstring> fonts, sizes, positions;
    std::wstring header, headerSelection, toWhileTyping, toAfterTyping;
    DrivenPrintDlg dialog(
        &print, true,
        [&](DrivenPrintDlg& d) {
            pageCount = d.GetPageCount();
            fonts = ComboItems(d.Item(IDC_PRINT_FONT_NAME));
            sizes = ComboItems(d.Item(IDC_PRINT_FONT_SIZE));
            positions = ComboItems(d.Item(IDC_PRINT_HEADER_POS));
            selectionChecked = Checked(d.Item(IDC_PRINT_RANGE_SELECTION));
            fromEnabledAtFirst = IsWindowEnabled(d.Item(IDC_PRINT_FROM));
            SendMessageW(d.Item(IDC_PRINT_RANGE_PAGES), BM_CLICK, 0, 0);
            fromEnabledAfter = IsWindowEnabled(d.Item(IDC_PRINT_FROM));
            SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PRINT_HEADER_FIELD, BN_CLICKED),
                         reinterpret_cast<LPARAM>(d.Item(IDC_PRINT_HEADER_FIELD)));
            header = d.Text(IDC_PRINT_HEADER);
            DWORD start = 0, end = 0;
            SendMessageW(d.Item(IDC_PRINT_HEADER), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            headerSelection = header.substr(start, end - start);
            SetFocus(d.Item(IDC_PRINT_TO));
            SetWindowTextW(d.Item(IDC_PRINT_TO), L"9999");
            toWhileTyping = d.Text(IDC_PRINT_TO);
            SetFocus(d.Item(IDC_PRINT_COPIES));
            toAfterTyping = d.Text(IDC_PRINT_TO);
            SetWindowTextW(d.Item(IDC_PRINT_COPIES), L"2");
            SendMessageW(d.Item(IDC_PRINT_LINE_NUMBER), BM_CLICK, 0, 0);
        },
        IDC_PRINT_PRINT);
    dialog.fieldCommand = ID_PRINT_FIELD_PAGE_COUNT;
    wchar_t shots[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VEMO_PRINT_SHOTS", shots, MAX_PATH))
        dialog.shot = std::wstring(shots) + L"\\print-dialog.bmp";
    ASSERT_EQ(dialog.DoModal(nullptr), IDOK);

    HMENU fields = CQVPrintDlg::GetFieldMenu();
    ASSERT_TRUE(fields);
    EXPECT_EQ(GetMenuItemCount(fields), 8);
    EXPECT_EQ(GetMenuItemID(fields, 1), static_cast<UINT>(ID_PRINT_FIELD_PAGE_COUNT));
    wchar_t item[64] = {};
    GetMenuStringW(fields, 1, item, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(item).substr(0, 3), L"%P\t") << "the menu shows the token it puts in";
    EXPECT_TRUE(selectionChecked);
    EXPECT_FALSE(fromEnabledAtFirst);
    EXPECT_TRUE(fromEnabledAfter);
    EXPECT_EQ(header, L"%f%P");
    EXPECT_EQ(headerSelection, L"%P");
    const int shownPages = std::max(1, pageCount);
    EXPECT_EQ(toWhileTyping, L"9999") << "the field is not rewritten under the caret";
    EXPECT_EQ(toAfterTyping, std::to_wstring(shownPages));
    EXPECT_EQ(sizes.size(), 16u);
    EXPECT_EQ(sizes.front(), L"8");
    EXPECT_EQ(sizes.back(), L"72");
    EXPECT_EQ(positions, (std::vector<std::wstring>{L"\x306A\x3057", L"\x5DE6\x5BC4\x305B", L"\x4E2D\x592E",
                                                    L"\x53F3\x5BC4\x305B"}));  // なし 左寄せ 中央 右寄せ
    EXPECT_FALSE(fonts.empty());
    for (const std::wstring& face : fonts)
        EXPECT_NE(face[0], L'@') << "vertical faces stay out of the list";

    const QV_PRINT_DIALOG_VALUES& v = dialog.GetValues();
    EXPECT_EQ(v.range, QV_PRINT_RANGE_PAGES);
    EXPECT_EQ(v.to, shownPages);
    EXPECT_EQ(v.copies, 2);
    EXPECT_EQ(v.settings.HeaderTxt, L"%f%P");
    EXPECT_EQ(v.settings.LineNumber, 1);
    EXPECT_EQ(v.settings.FooterPos, QV_PRINT_POS_CENTER);
    EXPECT_EQ(v.settings.FontName, L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF") << "the face stays as it was written";
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}

TEST(CQVPrintDlg, CloseAndABadNumberKeepWhatWasThere)
{
    ScratchFolder folder;
    TestLayout layout;
    layout.SetText(L"a\nb");
    CQVPrint print(folder / L"Vemo.ini");
    print.SetDocument(&layout.document);
    // "閉じる" and Enter's OK both end without printing.
    for (int button : {IDCANCEL, IDOK}) {
        DrivenPrintDlg closing(&print, false, nullptr, button);
        EXPECT_EQ(closing.DoModal(nullptr), IDCANCEL);
    }
    // A number the dialog cannot print with keeps it open and says which field and what it
    // takes, with the field focused; once put right, the print button prints.
    struct Case {
        int field;
        const wchar_t* typed;
        const wchar_t* told;
    } cases[] = {
        {IDC_PRINT_COPIES, L"0", L"「部数」には 1 から 9999 までの数を入力してください。"},
        {IDC_PRINT_COPIES, L"", L"「部数」には 1 から 9999 までの数を入力してください。"},
        {IDC_PRINT_FONT_SIZE, L"x", L"「サイズ」には 1 から 1000 までの数を入力してください。"},
        {IDC_PRINT_LINE_GAP, L"-1", L"「行間」には 0 から 1000 までの数を入力してください。"},
    };
    for (const Case& c : cases) {
        bool stayedOpen = false, focused = false;
        DrivenPrintDlg typing(
            &print, false,
            [&](DrivenPrintDlg& d) {
                const std::wstring before = d.Text(c.field);
                SetWindowTextW(d.Item(c.field), c.typed);
                SendMessageW(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PRINT_PRINT, BN_CLICKED),
                             reinterpret_cast<LPARAM>(d.Item(IDC_PRINT_PRINT)));
                stayedOpen = IsWindowVisible(d.m_hWnd) != FALSE;
                const HWND focus = GetFocus();
                focused = focus == d.Item(c.field) || GetParent(focus) == d.Item(c.field);
                SetWindowTextW(d.Item(c.field), before.c_str());
            },
            IDC_PRINT_PRINT);
        wchar_t shots[MAX_PATH] = {};
        if (&c == cases && GetEnvironmentVariableW(L"VEMO_PRINT_SHOTS", shots, MAX_PATH))
            typing.messageShot = std::wstring(shots) + L"\\print-copies-message.bmp";
        EXPECT_EQ(typing.DoModal(nullptr), IDOK) << c.typed;
        EXPECT_TRUE(stayedOpen) << c.typed;
        EXPECT_TRUE(focused) << c.typed;
        EXPECT_EQ(typing.told, std::vector<std::wstring>{c.told}) << c.typed;
        EXPECT_EQ(typing.GetValues().copies, 1) << c.typed;
        EXPECT_EQ(typing.GetValues().settings.FontPoint, 10) << c.typed;
    }
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}

// A page number is put inside the page count when its field is left: what is typed stays as
// typed meanwhile (Backspace leaves the field empty and the caret where it was), and the range
// never runs backwards.
TEST(CQVPrintDlg, PageNumbersAreCheckedWhenTheirFieldIsLeft)
{
    ScratchFolder folder;
    TestLayout layout;
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    layout.SetText(text);
    CQVPrint print(folder / L"Vemo.ini");
    print.SetDocument(&layout.document);
    int pages = 0;
    struct Seen {
        std::wstring from, to;
    };
    std::vector<Seen> seen;
    DrivenPrintDlg dialog(
        &print, false,
        [&](DrivenPrintDlg& d) {
            pages = d.GetPageCount();
            SendMessageW(d.Item(IDC_PRINT_RANGE_PAGES), BM_CLICK, 0, 0);
            const auto look = [&] { seen.push_back({d.Text(IDC_PRINT_FROM), d.Text(IDC_PRINT_TO)}); };
            const auto type = [&](int field, std::initializer_list<wchar_t> keys) {
                HWND edit = d.Item(field);
                SetFocus(edit);
                SendMessageW(edit, EM_SETSEL, 0, -1);
                for (wchar_t key : keys)
                    SendMessageW(edit, WM_CHAR, key, 0);
            };
            type(IDC_PRINT_TO, {L'\b'});  // the whole number deleted
            look();
            type(IDC_PRINT_TO, {L'\b', L'2'});
            look();
            SetFocus(d.Item(IDC_PRINT_COPIES));
            look();
            type(IDC_PRINT_FROM, {L'9', L'9', L'9', L'9'});
            SetFocus(d.Item(IDC_PRINT_COPIES));
            look();
            type(IDC_PRINT_TO, {L'1'});
            SetFocus(d.Item(IDC_PRINT_COPIES));
            look();
            type(IDC_PRINT_FROM, {L'\b'});
            SetFocus(d.Item(IDC_PRINT_COPIES));
            look();
        },
        IDC_PRINT_PRINT);
    ASSERT_EQ(dialog.DoModal(nullptr), IDOK);
    // While the field has the focus, what is typed stays as typed: no page count is needed.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].to, L"") << "Backspace: nothing refilled";
    EXPECT_EQ(seen[1].to, L"2") << "typed as typed";
    if (pages < 3)
        GTEST_SKIP() << "no printer lays out the pages here: the checks against the page count need one";
    const std::wstring last = std::to_wstring(pages);
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"1", L""},      // Backspace: nothing refilled
        {L"1", L"2"},     // typed as typed
        {L"1", L"2"},     // left: within the count, kept
        {last, last},     // past the count: the last page, and the end follows the start
        {L"1", L"1"},     // an end before the start takes the start with it
        {L"1", L"1"},     // left empty: the last good number back
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].from, expected[i].first) << i;
        EXPECT_EQ(seen[i].to, expected[i].second) << i;
    }
    EXPECT_EQ(dialog.GetValues().from, 1);
    EXPECT_EQ(dialog.GetValues().to, 1);
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}
