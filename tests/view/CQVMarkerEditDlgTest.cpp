// The marker edit dialog driven on screen: the list of marker colours, the text and colour
// handed back after OK and Cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/CQVFormat.h"
#include "view/CQVMarkerEditDlg.h"

namespace {

// Runs a step on the open dialog, then presses a button. Set VEMO_SHOW_DIALOG_MS to keep each
// dialog up that long first, to look at it: the colour list is dropped down for the first half.
class DrivenDlg : public CQVMarkerEditDlg {
public:
    // The text, slot and format go straight to the real dialog; the step and the button are kept
    // until timer 1 fires.
    DrivenDlg(const std::wstring& text, int slot, CQVFormat* format, std::function<void(HWND)> step, int button)
        : CQVMarkerEditDlg(text, slot, format), m_step(std::move(step)), m_button(button)
    {
    }
    std::wstring items;  // the list's texts, one per line
    bool focusOnEdit = false;

    // The two handlers stand before the chain so that they see their messages first; all else,
    // such as the button's WM_COMMAND, falls through to the dialog under test.
    VM_BEGIN_MSG_MAP(DrivenDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInit)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_CHAIN_MSG_MAP(CQVMarkerEditDlg)
    VM_END_MSG_MAP()

private:
    LRESULT OnInit(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        LRESULT result = 0;
        // Called by hand because this handler has taken the message from the chain; the list can
        // be read only once the dialog's own initialisation has run.
        CQVMarkerEditDlg::ProcessWindowMessage(m_hWnd, message, wParam, lParam, result);
        HWND list = GetDlgItem(IDC_MARKER_COLOR);
        const int count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so the array must hold the longest name and its
            // terminator.
            wchar_t name[64] = {};
            ::SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(name));
            items += name + std::wstring(L"\n");
        }
        wchar_t hold[16] = {};
        // An unset variable or one that is not a number gives 0, and the dialog is then driven at
        // once. With 2000, the list closes after 1000 ms and the button is pressed after 2000.
        const int ms = GetEnvironmentVariableW(L"VEMO_SHOW_DIALOG_MS", hold, 16) ? _wtoi(hold) : 0;
        if (ms > 0) {
            ::SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
            SetTimer(3, static_cast<UINT>(ms / 2));
        }
        // A timer puts the step off until the modal loop runs, after initialisation has returned.
        SetTimer(1, static_cast<UINT>(ms > 0 ? ms : 1));
        SetTimer(2, 60000);  // a stuck dialog ends instead of hanging the run
        return result;
    }
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL&)
    {
        // Window timers repeat, so each is stopped before its work to run once.
        KillTimer(static_cast<UINT_PTR>(id));
        if (id == 2) {
            // IDABORT is no case's button, so a stuck dialog fails the comparison with DoModal's
            // result.
            EndDialog(IDABORT);
            return 0;
        }
        ::SendMessageW(GetDlgItem(IDC_MARKER_COLOR), CB_SHOWDROPDOWN, FALSE, 0);
        if (id == 3)
            return 0;
        if (m_step)
            m_step(m_hWnd);
        ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(m_button)));
        return 0;
    }

    std::function<void(HWND)> m_step;
    int m_button;
};

// Item -1 clears the selection. CB_SETCURSEL sends the dialog no CBN_SELCHANGE, unlike a choice
// made by a user.
void Select(HWND dialog, int item) { SendDlgItemMessageW(dialog, IDC_MARKER_COLOR, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }

}  // namespace

TEST(CQVMarkerEditDlg, HandsBackTheTextAndColour)
{
    CQVFormat format(-1);
    // Ten slots, each with its own background: green falls from 255 at slot 46 to 75 at slot 55.
    for (int slot = 46; slot <= 55; ++slot) {
        format.SetTextColor(slot, RGB(0, 0, 128));
        format.SetBackColor(slot, RGB(255, 255 - (slot - 46) * 20, 128));
    }
    // A slot is 46 plus the list index: item 9 gives 55, and no selection (-1) gives 45. Cancel
    // also hands back the typed text.
    const struct {
        const char* what;
        std::wstring text;
        int slot;
        std::function<void(HWND)> step;
        int button;
        std::wstring outText;
        int outSlot;
    } cases[] = {
        {"unchanged", L"abc", 47, nullptr, IDOK, L"abc", 47},
        {"typed text and the last colour", L"abc", 46,
         [](HWND d) {
             SetDlgItemTextW(d, IDC_MARKER_TEXT, L"\x691C\x7D22\x8A9E");  // 検索語
             Select(d, 9);
         },
         IDOK, L"\x691C\x7D22\x8A9E", 55},
        {"no colour chosen", L"x", 50, [](HWND d) { Select(d, -1); }, IDOK, L"x", 45},
        {"a slot outside the marker colours selects nothing", L"x", 12, nullptr, IDOK, L"x", 45},
        {"cancel keeps what was there too", L"abc", 48,
         [](HWND d) { SetDlgItemTextW(d, IDC_MARKER_TEXT, L"new"); }, IDCANCEL, L"new", 48},
    };
    std::wstring expectedItems;
    // Labels count from 1, so index 0, slot 46, is labelled 1.
    for (int i = 1; i <= 10; ++i)
        expectedItems += L"\x30DE\x30FC\x30AB\x30FC " + std::to_wstring(i) + L"\n";
    for (const auto& c : cases) {
        DrivenDlg dialog(c.text, c.slot, &format, c.step, c.button);
        EXPECT_EQ(dialog.DoModal(nullptr), c.button) << c.what;
        EXPECT_EQ(dialog.items, expectedItems) << c.what;
        EXPECT_EQ(dialog.GetText(), c.outText) << c.what;
        EXPECT_EQ(dialog.GetSlot(), c.outSlot) << c.what;
    }
}
