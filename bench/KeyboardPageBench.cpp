// The options dialog's keyboard page with a long shortcut table: one assigned key, with the list
// of every shortcut brought up to date, at the size of the built-in table and at 100 times that.
// An assign changes a couple of rows, so its cost must grow far less than the table.
// Usage: KeyboardPageBench.exe
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "options/CQVOptionDlg.h"
#include "options/CQVOptionKeyboardPage.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

constexpr int kSave = 57603;  // in the first category, "ファイル"
constexpr int kKeyboardPage = 15;

class BenchHost : public IQVOptionHost {
public:
    std::vector<HWND> FrameWindows() override { return {}; }
    std::wstring ClearRecentFiles(HWND) override { return {}; }
    std::wstring ClearRecentFolders(HWND) override { return {}; }
    std::wstring ClearInputHistory(HWND, int) override { return {}; }
    std::wstring ClearTabHistory() override { return {}; }
    bool GetShortcuts(HWND, CQVAccelItems& items) override
    {
        items = shortcuts;
        return true;
    }
    CQVAccelItems shortcuts;
};

std::wstring BenchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"VemoKeyboardPageBench" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// n distinct bindings, five to a command; "上書き保存" owns the first, so that its rows sit near
// the top and each new key of it moves every row below.
CQVAccelItems Bindings(size_t n)
{
    const char keys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CQVAccelItems items;
    for (size_t i = 0; items.size() < n; ++i) {
        CQVAccelItem item;
        item.command = i == 0 ? kSave : 40000 + static_cast<int>(i / 5);
        item.first.key = static_cast<uint16_t>(keys[(i / 288) % 36]);
        item.first.alt = 1;
        item.first.ctrl = (i / (288 * 36)) & 1;
        item.second.key = static_cast<uint16_t>(keys[i % 36]);
        item.second.ctrl = (i / 36) & 1;
        item.second.shift = ((i / 36) >> 1) & 1;
        item.second.alt = ((i / 36) >> 2) & 1;
        items.push_back(item);
    }
    return items;
}

void PressKey(HWND capture, UINT key)
{
    SetFocus(capture);
    SendMessageW(capture, WM_LBUTTONDOWN, 0, 0);
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = 0x80;
    SetKeyboardState(state);
    SendMessageW(capture, WM_KEYDOWN, key, 0);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

// Seconds of one assign (the median of several), the list holding n rows before it.
double MeasureAssign(const std::wstring& folder, size_t n)
{
    CQVProfile profile;
    CQVSettings settings(&profile, folder);
    settings.Load();
    BenchHost host;
    host.shortcuts = Bindings(n);
    CQVOptionDlg dialog(host, &settings);
    dialog.Create(nullptr);
    HWND page = dialog.CreatePage(kKeyboardPage);
    auto* keyboard = dynamic_cast<CQVOptionKeyboardPage*>(dialog.GetPage(kKeyboardPage));
    HWND list = GetDlgItem(page, IDC_QV_CHOOSER_COMMANDS);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        if (static_cast<int>(SendMessageW(list, LB_GETITEMDATA, row, 0)) == kSave) {
            SendMessageW(list, LB_SETCURSEL, row, 0);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        }
    }
    std::vector<double> rounds;
    for (UINT key = VK_F1; key <= VK_F12; ++key) {
        PressKey(keyboard->Capture().m_hWnd, key);
        const double start = bench::Now();
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_KEY_ASSIGN, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_QV_KEY_ASSIGN)));
        rounds.push_back(bench::Now() - start);
    }
    if (keyboard->GetTable().GetItems().size() != n + 12)
        std::printf("the assigns did not all take (%zu bindings)\n", keyboard->GetTable().GetItems().size());
    DestroyWindow(dialog.m_hWnd);
    return bench::Median(rounds);
}

}  // namespace

int main()
{
    InitCommonControls();
    const std::wstring folder = BenchFolder();
    const size_t base = GetDefaultAccelItems().size();
    const double small = MeasureAssign(folder, base);
    const double large = MeasureAssign(folder, base * 100);
    std::printf("assign with %5zu bindings: %8.3f ms\n", base, small * 1e3);
    std::printf("assign with %5zu bindings: %8.3f ms\n", base * 100, large * 1e3);
    std::printf("large / small: %.1f (bindings 100 times as many)\n", large / small);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
