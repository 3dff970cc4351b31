// An editor starting over a program folder whose update install was cut short (its journal left
// there) hands the folder to the helper and waits; it goes on with its own command line whatever
// the helper answers, and the user always hears what happened when the folder is not whole.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "frame/CutShortUpdate.h"
#include "resources/MainFrameIds.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct Started {
    std::wstring helper;
    bool elevated;
};

TEST(CutShortUpdate, TheEditorWaitsForTheHelperAndAlwaysGoesOnOrSaysWhy)
{
    enum Journal { None, Writable, Held, Folder };
    enum Helper { Present, Missing };
    enum After { Stays, Removed };
    struct Case {
        const char* what;
        Journal journal;
        Helper helper;
        QV_FINISHING_HELPER_RUN run;
        After after;  // what the helper leaves of the journal
        QV_CUT_SHORT_START expected;
        bool started;
        UINT told;  // the message's string, 0 for none (the helper told the user itself)
    } cases[] = {
        {"no journal", None, Present, {}, Stays, QV_CUT_SHORT_START::None, false, 0},
        {"a folder of that name", Folder, Present, {}, Stays, QV_CUT_SHORT_START::None, false, 0},
        {"finished", Writable, Present, {0, kFinishUpdateWhole}, Removed, QV_CUT_SHORT_START::None, true, 0},
        {"taken back", Writable, Present, {0, kFinishUpdateTakenBack}, Removed, QV_CUT_SHORT_START::TakenBack, true, 0},
        {"recovery failed", Writable, Present, {0, kFinishUpdateFailed}, Stays, QV_CUT_SHORT_START::NotWhole, true, 0},
        {"an editor stayed open", Writable, Present, {0, kFinishUpdateEditorsOpen}, Stays,
         QV_CUT_SHORT_START::NotWhole, true, 0},
        {"journal held by a running update", Held, Present, {}, Stays, QV_CUT_SHORT_START::UpdateRunning, false,
         IDS_UPDATE_RUNNING_AT_START},
        {"update job running", Writable, Present, {0, kFinishUpdateBusy}, Stays, QV_CUT_SHORT_START::UpdateRunning,
         true, IDS_UPDATE_RUNNING_AT_START},
        {"elevation refused", Writable, Present, {ERROR_CANCELLED, 0}, Stays, QV_CUT_SHORT_START::NotWhole, true,
         IDS_UPDATE_CUT_SHORT_AT_START},
        {"helper missing", Writable, Missing, {}, Stays, QV_CUT_SHORT_START::NotWhole, false,
         IDS_UPDATE_HELPER_MISSING_AT_START},
        {"helper gone when started", Writable, Present, {ERROR_FILE_NOT_FOUND, 0}, Stays,
         QV_CUT_SHORT_START::NotWhole, true, IDS_UPDATE_HELPER_MISSING_AT_START},
        {"helper too old", Writable, Present, {0, 0}, Stays, QV_CUT_SHORT_START::NotWhole, true,
         IDS_UPDATE_HELPER_TOO_OLD_AT_START},
        {"old helper put it right", Writable, Present, {0, 0}, Removed, QV_CUT_SHORT_START::None, true, 0},
        {"whole, yet the journal stays", Writable, Present, {0, kFinishUpdateWhole}, Stays,
         QV_CUT_SHORT_START::NotWhole, true, IDS_UPDATE_CUT_SHORT_AT_START},
    };
    for (const auto& c : cases) {
        ScratchFolder program;
        const std::wstring folder = program / L"";
        const std::wstring journal = folder + kUpdateJournalFileName;
        if (c.helper == Present) {
            ASSERT_TRUE(WriteFileBytes(folder + L"VemoHelper.exe", std::string("helper"))) << c.what;
        } else {
            ASSERT_TRUE(WriteFileBytes(folder + L"VemoHelper.exe.vemo-old-1f", std::string("helper"))) << c.what;
        }
        if (c.journal == Folder) {
            ASSERT_TRUE(CreateDirectoryW(journal.c_str(), nullptr)) << c.what;
        }
        if (c.journal == Writable || c.journal == Held) {
            ASSERT_TRUE(WriteFileBytes(
                journal, std::string("VemoUpdateJournal 1\nO 1f\nS VemoHelper.exe\nA VemoHelper.exe\n")))
                << c.what;
        }
        // The update job writes its journal with others allowed to read it only.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.journal == Held) {
            held = CreateFileW(journal.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        }
        std::vector<Started> started;
        std::vector<std::wstring> told;
        const QV_CUT_SHORT_START result = HandCutShortUpdateToHelper(
            folder,
            [&](const std::wstring& helper, bool elevated) {
                started.push_back({helper, elevated});
                if (c.after == Removed)
                    DeleteFileW(journal.c_str());
                return c.run;
            },
            [&](const std::wstring& text) { told.push_back(text); });
        EXPECT_EQ(result, c.expected) << c.what;
        ASSERT_EQ(started.size(), c.started ? 1u : 0u) << c.what;
        if (c.started) {
            EXPECT_EQ(started[0].helper, folder + L"VemoHelper.exe") << c.what;
            // Only a refusal of this user's rights asks for elevation (Wine runs the tests as an
            // administrator, so no row is refused).
            EXPECT_FALSE(started[0].elevated) << c.what;
        }
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_EQ(told[0], FormatResource(c.told, folder)) << c.what;
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

// The messages of the editor's start, as the system shows them, for a person to look at (only
// when VEMO_VIEW_SHOTS names a folder).
TEST(CutShortUpdate, PictureOfTheMessages)
{
    wchar_t shots[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    const struct {
        UINT id;
        const wchar_t* picture;
    } messages[] = {
        {IDS_UPDATE_CUT_SHORT_AT_START, L"update-cut-short-at-start.bmp"},
        {IDS_UPDATE_RUNNING_AT_START, L"update-running-at-start.bmp"},
        {IDS_UPDATE_HELPER_MISSING_AT_START, L"update-helper-missing-at-start.bmp"},
        {IDS_UPDATE_HELPER_TOO_OLD_AT_START, L"update-helper-too-old-at-start.bmp"},
    };
    for (const auto& m : messages) {
        const std::wstring text = FormatResource(m.id, L"C:\\Program Files\\Vemo\\");
        std::thread box([&] { MessageBoxW(nullptr, text.c_str(), L"Vemo", MB_OK | MB_ICONWARNING); });
        HWND window = nullptr;
        for (int i = 0; i < 200 && !window; ++i) {
            Sleep(50);
            window = FindWindowW(L"#32770", L"Vemo");
        }
        EXPECT_NE(window, nullptr);
        if (window) {
            Sleep(300);
            SaveWindowPicture(window, m.picture);
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
        box.join();
    }
}

}  // namespace
