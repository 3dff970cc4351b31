// An editor starting over a program folder whose update install was cut short (its journal left
// there) hands the folder to the helper, elevated only when this user cannot change its files,
// and ends; when the helper cannot be started the user is told and the editor goes on.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/UpdateRules.h"
#include "frame/CutShortUpdate.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct Started {
    std::wstring helper;
    bool elevated;
};

TEST(CutShortUpdate, TheEditorHandsTheFolderToTheHelperBeforeGoingOn)
{
    enum Journal { None, Writable, Locked, Folder };
    struct Case {
        const char* what;
        Journal journal;
        DWORD startError;
        QV_CUT_SHORT_START expected;
        bool started;
        bool elevated;
    } cases[] = {
        {"no journal", None, 0, QV_CUT_SHORT_START::None, false, false},
        {"a folder of that name", Folder, 0, QV_CUT_SHORT_START::None, false, false},
        {"user may change the files", Writable, 0, QV_CUT_SHORT_START::HandedOver, true, false},
        {"journal not writable here", Locked, 0, QV_CUT_SHORT_START::HandedOver, true, true},
        {"elevation refused", Locked, ERROR_CANCELLED, QV_CUT_SHORT_START::NotHandedOver, true, true},
        {"helper missing", Writable, ERROR_FILE_NOT_FOUND, QV_CUT_SHORT_START::NotHandedOver, true, false},
    };
    for (const auto& c : cases) {
        ScratchFolder program;
        const std::wstring folder = program / L"";
        const std::wstring journal = folder + kUpdateJournalFileName;
        if (c.journal == Folder) {
            ASSERT_TRUE(CreateDirectoryW(journal.c_str(), nullptr)) << c.what;
        }
        if (c.journal == Writable || c.journal == Locked) {
            ASSERT_TRUE(WriteFileBytes(journal, std::string("VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n")))
                << c.what;
        }
        // This user's rights cannot be taken away in a test: a journal that cannot be opened for
        // writing and deleting stands for it (the same refusal reaches the editor).
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.journal == Locked) {
            held = CreateFileW(journal.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        }
        std::vector<Started> started;
        std::vector<std::wstring> told;
        const QV_CUT_SHORT_START result = HandCutShortUpdateToHelper(
            folder,
            [&](const std::wstring& helper, bool elevated) {
                started.push_back({helper, elevated});
                return c.startError;
            },
            [&](const std::wstring& text) { told.push_back(text); });
        EXPECT_EQ(result, c.expected) << c.what;
        ASSERT_EQ(started.size(), c.started ? 1u : 0u) << c.what;
        if (c.started) {
            EXPECT_EQ(started[0].helper, folder + L"VemoHelper.exe") << c.what;
            EXPECT_EQ(started[0].elevated, c.elevated) << c.what;
        }
        // The user hears of it only when the helper could not take it over, with the folder named.
        ASSERT_EQ(told.size(), c.expected == QV_CUT_SHORT_START::NotHandedOver ? 1u : 0u) << c.what;
        if (!told.empty()) {
            EXPECT_NE(told[0].find(folder), std::wstring::npos) << c.what;
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

// The message of a helper that could not be started, as the system shows it, for a person to
// look at (only when VEMO_VIEW_SHOTS names a folder).
TEST(CutShortUpdate, PictureOfTheMessage)
{
    wchar_t shots[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    const std::wstring text = CutShortUpdateText(L"C:\\Program Files\\Vemo\\");
    std::thread box([&] { MessageBoxW(nullptr, text.c_str(), L"確認", MB_OK | MB_ICONWARNING); });
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        Sleep(50);
        window = FindWindowW(L"#32770", L"確認");
    }
    EXPECT_NE(window, nullptr);
    if (window) {
        Sleep(300);
        SaveWindowPicture(window, L"update-cut-short-at-start.bmp");
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    box.join();
}

}  // namespace
