// Shows the exception report for an access violation with two parameters, then, from a timer
// inside the dialog's own loop, checks what it shows, presses "コピー" and "OK".
// Exit code 0 when every check passed; otherwise the bits of the checks that failed.
// "log.txt" goes to the settings folder, which the test makes portable beside the program.
#include <windows.h>
#include <string>
#include <vector>
#include "base/CQVExceptionDlg.h"
#include "base/Utility.h"
#include "resources/UtilityIds.h"

namespace {

int g_failures = 0;
std::wstring g_expectedText;
INT_PTR g_seen = 0;


enum : int {
    kNoDialog = 0x01,
    kCaption = 0x02,
    kText = 0x04,
    kClipboard = 0x08,
    kIcon = 0x10,
    kResult = 0x20,
    kStrings = 0x40,
};

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    wchar_t name[16];
    if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

std::wstring WindowText(HWND window)
{
    int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::wstring ClipboardText(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void CALLBACK CheckDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, id);
    g_seen = 1;
    if (WindowText(dialog) != L"例外発生")
        g_failures |= kCaption;
    std::wstring shown = WindowText(GetDlgItem(dialog, IDC_EXCEPTION_TEXT));
    if (shown != g_expectedText)
        g_failures |= kText;
    if (!SendMessageW(dialog, WM_GETICON, ICON_BIG, 0))
        g_failures |= kIcon;
    // The clipboard belongs to the whole desktop: another program may hold it open or write it
    // between the copy and the read, so the copy is tried again for a while before it counts as lost.
    bool copied = false;
    for (int attempt = 0; attempt < 50 && !copied; ++attempt) {
        if (attempt > 0)
            Sleep(100);
        SendMessageW(dialog, WM_COMMAND, IDC_EXCEPTION_COPY, 0);
        copied = ClipboardText(dialog) == shown;
    }
    if (!copied)
        g_failures |= kClipboard;
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

int wmain()
{
    if (LoadResourceString(IDS_LINK_CAPTION) != L"リンクを開く" || !LoadResourceString(65535).empty())
        g_failures |= kStrings;

    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xC0000005;
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0x1234;
    CQVExceptionDlg dialog(&record, L"CQVDocument::DoOpen");
    std::vector<std::wstring> lines;
    g_expectedText = dialog.BuildReport(lines);

    UINT_PTR timer = SetTimer(nullptr, 0, 50, CheckDialog);
    INT_PTR result = dialog.DoModal(nullptr);
    KillTimer(nullptr, timer);
    if (!g_seen)
        g_failures |= kNoDialog;
    if (result != IDOK)
        g_failures |= kResult;
    return g_failures;
}
