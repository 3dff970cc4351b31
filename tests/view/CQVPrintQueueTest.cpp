// A three-page Japanese document printed through a real printer queue by the print command,
// with its dialog answered; tools/print-queue-check.sh runs it against the PDF printer and reads
// the pages back. Without VEMO_PRINT_QUEUE (the queue's name) it is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "settings/CQVProfile.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestLayout.h"
#include "view/CQVPrint.h"

namespace {

std::wstring Env(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    return GetEnvironmentVariableW(name, value, MAX_PATH) ? value : L"";
}

// The print command with the dialog answered by "印刷" over the given values.
class AnsweredPrint : public CQVPrint {
public:
    using CQVPrint::CQVPrint;
    QV_PRINT_DIALOG_VALUES answer;
    std::wstring told;

    void TellUser(const std::wstring& text) override { told += text; }

protected:
    INT_PTR RunDialog(bool, QV_PRINT_DIALOG_VALUES& values) override
    {
        values = answer;
        return IDOK;
    }
};

// The first shown dialog window of this process, or null.
HWND FindOwnDialog()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t cls[16] = {};
            DWORD process = 0;
            GetClassNameW(window, cls, 16);
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId() || !IsWindowVisible(window) || wcscmp(cls, L"#32770") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(out) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Saves a picture of the common dialog the command shows, then cancels it; looks until the
// dialog is seen or the command returned, so a dialog shown late is still closed.
void CaptureAndCancel(const std::wstring& path, std::atomic<bool>& seen, const std::atomic<bool>& returned)
{
    while (!seen && !returned) {
        if (HWND window = FindOwnDialog()) {
            Sleep(300);  // let it finish painting
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RECT rect{};
            GetWindowRect(window, &rect);
            HBITMAP bitmap = CaptureScreen(rect);
            SaveBitmap(bitmap, path);
            DeleteObject(bitmap);
            seen = true;
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        Sleep(20);
    }
}

}  // namespace

TEST(CQVPrintQueue, PrintsAThreePageJapaneseDocument)
{
    const std::wstring queue = Env(L"VEMO_PRINT_QUEUE");
    if (queue.empty())
        GTEST_SKIP() << "VEMO_PRINT_QUEUE names no printer queue (tools/print-queue-check.sh sets it)";
    ScratchFolder folder;
    TestLayout layout;
    AnsweredPrint print(folder / L"Vemo.ini");
    ASSERT_TRUE(print.ChoosePrinter(queue, nullptr)) << "no printer " << testing::PrintToString(queue);

    QV_PRINT_DIALOG_VALUES& v = print.answer;
    v.settings = print.Settings();
    const std::wstring font = Env(L"VEMO_PRINT_FONT");
    if (!font.empty())
        v.settings.FontName = font;
    v.settings.FontPoint = 12;
    v.settings.LineNumber = 1;
    v.settings.HeaderTxt = L"%F %p/%P";
    v.settings.HeaderPos = QV_PRINT_POS_LEFT;
    v.settings.FooterTxt = L"- %p - ";
    v.settings.FooterPos = QV_PRINT_POS_CENTER;
    v.range = QV_PRINT_RANGE_ALL;
    v.copies = 1;
    // The lines a page holds on this printer, then two and a half pages of lines of kanji and
    // kana, one of them far wider than the page.
    layout.SetText(L"x");
    print.SetDocument(&layout.document);
    print.TakeDialogValues(v);
    ASSERT_GT(print.GetPageCount(false), 0);
    const int lpp = print.GetLinesPerPage();
    ASSERT_GT(lpp, 20);
    std::wstring text;
    for (int i = 1; i <= 2 * lpp + lpp / 2; ++i) {
        text += L"\x7B2C" + std::to_wstring(i) + L"\x884C\x3000\x65E5\x672C\x8A9E\x306E\x5370\x5237\x3002";  // 第n行　日本語の印刷。
        if (i == 5)
            for (int n = 0; n < 40; ++n)
                text += L"\x9577\x3044\x884C";  // 長い行
        text += L"\n";
    }
    layout.SetText(text);
    const std::wstring name = Env(L"VEMO_PRINT_TITLE");
    layout.document.SetPathName(L"C:\\\x6587\x66F8\\" + (name.empty() ? std::wstring(L"print-test.txt") : name));

    // The pages as the printer lays them out: the test asks for three.
    const int pages = print.GetPageCount(false);
    ASSERT_EQ(pages, 3) << "lines per page " << print.GetLinesPerPage();
    EXPECT_TRUE(print.Print(&layout.document, nullptr)) << testing::PrintToString(print.told);
    EXPECT_TRUE(print.told.empty());
    std::printf("lines per page: %d\n", print.GetLinesPerPage());

    const std::wstring shots = Env(L"VEMO_PRINT_SHOTS");
    if (!shots.empty()) {
        std::atomic<bool> seen{false}, returned{false};
        std::thread watcher(CaptureAndCancel, shots + L"\\page-setup.bmp", std::ref(seen), std::cref(returned));
        print.PageSetup();
        returned = true;
        watcher.join();
        EXPECT_TRUE(seen);
    }
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}
