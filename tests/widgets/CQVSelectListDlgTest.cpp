// The list chooser: a double click chooses at once, OK needs a selection, Cancel chooses
// nothing, and the list grows with the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/CQVProfile.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SaveBitmap.h"
#include "widgets/CQVSelectListDlg.h"

namespace {

HWND FindChooser() { return FindWindowW(L"#32770", L"候補選択"); }

struct ChooserScript {
    int step = 0;
    bool okWithoutSelection = false;  // the run only presses OK with nothing selected, then Cancel
    int listWidthBefore = 0, listWidthAfter = 0;
    bool okRightOfList = false;
};
ChooserScript* g_chooserScript = nullptr;

int Width(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return r.right - r.left;
}

void CALLBACK DriveChooser(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindChooser();
    if (!dialog || !IsWindowVisible(dialog))
        return;
    HWND list = GetDlgItem(dialog, IDC_QV_SELECT_LIST);
    ChooserScript& s = *g_chooserScript;
    if (s.step == 0 && s.okWithoutSelection) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        ++s.step;
    } else if (s.step == 0) {
        SaveWindowPicture(dialog, L"select-list.bmp");
        // A larger dialog has a wider list and the buttons at its right edge.
        s.listWidthBefore = Width(list);
        RECT r;
        GetWindowRect(dialog, &r);
        SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + 100, r.bottom - r.top + 50, SWP_NOMOVE | SWP_NOZORDER);
        s.listWidthAfter = Width(list);
        RECT ok, cancel, client;
        GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
        GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
        GetClientRect(dialog, &client);
        POINT corner{client.right, client.bottom};
        ClientToScreen(dialog, &corner);
        s.okRightOfList = cancel.right == corner.x - 5 && cancel.bottom == corner.y - 5 && ok.right == cancel.left - 5;
        // A double click chooses the entry at once.
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QV_SELECT_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
        ++s.step;
        KillTimer(nullptr, timer);
    } else {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        KillTimer(nullptr, timer);
    }
}

INT_PTR RunChooser(CQVSelectListDlg& dialog)
{
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &DriveChooser);
    UINT_PTR guard = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
        PostMessageW(FindChooser(), WM_COMMAND, IDCANCEL, 0);  // a stuck test ends
    });
    const INT_PTR result = dialog.DoModal(nullptr);
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    return result;
}

}  // namespace

TEST(CQVSelectListDlgTest, ADoubleClickChoosesAndCancelChoosesNothing)
{
    ChooserScript script;
    g_chooserScript = &script;
    CQVSelectListDlg choose({L"C:\\src\\a.h", L"C:\\include\\a.h", L"C:\\ヘッダ\\日本語.h"});
    EXPECT_EQ(RunChooser(choose), IDOK);
    EXPECT_EQ(choose.GetChosen(), 1);
    EXPECT_EQ(script.listWidthAfter - script.listWidthBefore, 100);
    EXPECT_TRUE(script.okRightOfList);

    // OK with nothing selected leaves the dialog open: the Cancel after it ends it.
    ChooserScript second;
    second.okWithoutSelection = true;
    g_chooserScript = &second;
    CQVSelectListDlg cancel({L"x", L"y"});
    EXPECT_EQ(RunChooser(cancel), IDCANCEL);
    EXPECT_EQ(cancel.GetChosen(), -1);
}

namespace {

std::wstring HexOf(const RECT& rect, size_t digits)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rect);
    const wchar_t digits16[] = L"0123456789ABCDEF";
    std::wstring hex;
    for (size_t i = 0; i < sizeof rect; ++i) {
        hex += digits16[bytes[i] >> 4];
        hex += digits16[bytes[i] & 15];
    }
    return hex.substr(0, digits);
}

}  // namespace

TEST(CQVSelectListDlgTest, TheSavedSizeComesBackOnAMonitorAndTheNewOneIsKept)
{
    const std::wstring ini = CQVSelectListDlg::GetPlacementFile();
    CQVProfile* profile = CQVProfile::GetInstance();
    const struct {
        const char* what;
        RECT saved;
        size_t digits;
        int width, height;
    } cases[] = {
        // The last byte of bottom is missing: it reads as 0, which it is.
        {"a short value", {100, 100, 500, 400}, 30, 400, 300},
        // Saved on a monitor far to the right that is gone; and larger than any screen.
        {"another screen", {30000, 20000, 30000 + 420, 20000 + 310}, 32, 420, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        profile->WriteString(L"SelectList", L"Pos", HexOf(c.saved, c.digits).c_str(), ini.c_str());
        CQVSelectListDlg dialog({L"a", L"b"});
        RECT shown{};
        bool onMonitor = false;
        DialogScript script({
            [&] {
                HWND box = FindChooser();
                if (!box)
                    return false;
                GetWindowRect(box, &shown);
                onMonitor = MonitorFromRect(&shown, MONITOR_DEFAULTTONULL) != nullptr;
                SetWindowPos(box, nullptr, 0, 0, 333, 222, SWP_NOMOVE | SWP_NOZORDER);
                DialogScript::Click(box, IDCANCEL);
                return true;
            },
        });
        EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr));
        EXPECT_EQ(c.width, shown.right - shown.left);
        EXPECT_EQ(c.height, shown.bottom - shown.top);
        EXPECT_TRUE(onMonitor);
        RECT kept{};
        ASSERT_TRUE(profile->GetBinary(L"SelectList", L"Pos", &kept, sizeof kept, ini.c_str()));
        EXPECT_EQ(333, kept.right - kept.left);
        EXPECT_EQ(222, kept.bottom - kept.top);
    }
    profile->DeleteSection(L"SelectList", ini.c_str());
}
