// An editor starting over a program folder whose update install was cut short (its journal left
// there) hands the folder to the helper and waits; it goes on with its own command line whatever
// the helper answers, and the user always hears what happened when the folder is not whole.
#include <gtest/gtest.h>

#include <atomic>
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
    enum Journal { None, Writable, Held, ReadOnly, Folder };
    enum Helper { Present, Missing };
    enum After { Stays, Removed };
    enum Job { NoJob, JobEnds, UserStops };  // what comes of waiting for the folder's update work
    struct Case {
        const char* what;
        Journal journal;
        Helper helper;
        QV_FINISHING_HELPER_RUN run;
        After after;  // what the helper leaves of the journal
        QV_CUT_SHORT_START expected;
        int started;  // runs of the helper; -1 for any
        UINT told;    // the message's string, 0 for none (the helper told the user itself)
        bool anotherEditor = false;
        Job job = NoJob;
        int waited = 0;
    } cases[] = {
        {"no journal", None, Present, {}, Stays, QV_CUT_SHORT_START::None, 0, 0, false, NoJob, 1},
        {"a folder of that name", Folder, Present, {}, Stays, QV_CUT_SHORT_START::None, 0, 0, false, NoJob, 1},
        // An update job at work (its question may wait for long) is waited for before any window opens.
        {"no journal, an update job runs", None, Present, {}, Stays, QV_CUT_SHORT_START::None, 0, 0, false, JobEnds,
         1},
        {"no journal, the user stops waiting for the job", None, Present, {}, Stays, QV_CUT_SHORT_START::Stopped, 0,
         0, false, UserStops, 1},
        {"finished", Writable, Present, {0, kFinishUpdateWhole}, Removed, QV_CUT_SHORT_START::None, 1, 0},
        {"taken back", Writable, Present, {0, kFinishUpdateTakenBack}, Removed, QV_CUT_SHORT_START::TakenBack, 1, 0},
        {"recovery failed", Writable, Present, {0, kFinishUpdateFailed}, Stays, QV_CUT_SHORT_START::NotWhole, 1, 0},
        {"an editor stayed open", Writable, Present, {0, kFinishUpdateEditorsOpen}, Stays,
         QV_CUT_SHORT_START::NotWhole, 1, 0},
        // An editor of the folder already went through this at its own start, and the user heard
        // what came of it: this start hands its files on instead of closing that editor.
        {"another editor of the folder runs", Writable, Present, {0, kFinishUpdateFailed}, Stays,
         QV_CUT_SHORT_START::NotWhole, 0, 0, true, NoJob, 1},
        {"another editor, the repair ends meanwhile", Writable, Present, {}, Stays, QV_CUT_SHORT_START::None, 0, 0,
         true, JobEnds, 1},
        // A running update or repair is waited for, and then this start goes on with its files.
        {"journal held by a running update", Held, Present, {}, Stays, QV_CUT_SHORT_START::None, 0, 0, false,
         JobEnds, 1},
        {"update job running", Writable, Present, {0, kFinishUpdateBusy}, Stays, QV_CUT_SHORT_START::None, 1, 0, false,
         JobEnds, 1},
        {"the user stops waiting", Writable, Present, {0, kFinishUpdateBusy}, Stays, QV_CUT_SHORT_START::Stopped, 1, 0,
         false, UserStops, 1},
        {"always busy, yet nothing runs", Writable, Present, {0, kFinishUpdateBusy}, Stays,
         QV_CUT_SHORT_START::NotWhole, -1, IDS_UPDATE_NOT_PUT_RIGHT_AT_START, false, NoJob, -1},
        {"elevation refused", Writable, Present, {ERROR_CANCELLED, 0}, Stays, QV_CUT_SHORT_START::NotWhole, 1,
         IDS_UPDATE_CUT_SHORT_AT_START},
        {"helper missing", Writable, Missing, {}, Stays, QV_CUT_SHORT_START::NotWhole, 0,
         IDS_UPDATE_HELPER_MISSING_AT_START},
        {"helper gone when started", Writable, Present, {ERROR_FILE_NOT_FOUND, 0}, Stays,
         QV_CUT_SHORT_START::NotWhole, 1, IDS_UPDATE_HELPER_MISSING_AT_START},
        {"helper too old", Writable, Present, {0, 0}, Stays, QV_CUT_SHORT_START::NotWhole, 1,
         IDS_UPDATE_HELPER_TOO_OLD_AT_START},
        {"old helper put it right", Writable, Present, {0, 0}, Removed, QV_CUT_SHORT_START::None, 1, 0},
        {"helper crashed", Writable, Present, {0, 0xC0000005}, Stays, QV_CUT_SHORT_START::NotWhole, 1,
         IDS_UPDATE_HELPER_ENDED_AT_START},
        {"helper ended from the task manager", Writable, Present, {0, 1}, Stays, QV_CUT_SHORT_START::NotWhole, 1,
         IDS_UPDATE_HELPER_ENDED_AT_START},
        {"whole, yet the journal stays", Writable, Present, {0, kFinishUpdateWhole}, Stays,
         QV_CUT_SHORT_START::NotWhole, 1, IDS_UPDATE_NOT_PUT_RIGHT_AT_START},
        // Nobody may change a read-only journal, elevated or not: no elevation is asked for.
        {"read-only journal", ReadOnly, Present, {}, Stays, QV_CUT_SHORT_START::NotWhole, 0,
         IDS_UPDATE_JOURNAL_READ_ONLY_AT_START},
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
        if (c.journal == Writable || c.journal == Held || c.journal == ReadOnly) {
            ASSERT_TRUE(WriteFileBytes(
                journal, std::string("VemoUpdateJournal 1\nO 1f\nS VemoHelper.exe\nA VemoHelper.exe\n")))
                << c.what;
        }
        if (c.journal == ReadOnly) {
            ASSERT_TRUE(SetFileAttributesW(journal.c_str(), FILE_ATTRIBUTE_READONLY)) << c.what;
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
        int waited = 0;
        const QV_CUT_SHORT_START result = HandCutShortUpdateToHelper(
            folder, c.anotherEditor,
            [&](const std::wstring& helper, bool elevated) {
                started.push_back({helper, elevated});
                if (c.after == Removed)
                    DeleteFileW(journal.c_str());
                return c.run;
            },
            [&] {
                ++waited;
                if (c.job == UserStops)
                    return false;
                if (c.job == JobEnds) {
                    // The job finished the install and let go of its journal.
                    if (held != INVALID_HANDLE_VALUE)
                        CloseHandle(held);
                    held = INVALID_HANDLE_VALUE;
                    DeleteFileW(journal.c_str());
                }
                return true;
            },
            [&](const std::wstring& text) { told.push_back(text); });
        EXPECT_EQ(result, c.expected) << c.what;
        if (c.started >= 0) {
            ASSERT_EQ(started.size(), static_cast<size_t>(c.started)) << c.what;
        }
        if (!started.empty()) {
            EXPECT_EQ(started[0].helper, folder + L"VemoHelper.exe") << c.what;
            // Only a refusal of this user's rights asks for elevation (Wine runs the tests as an
            // administrator, so no row is refused).
            EXPECT_FALSE(started[0].elevated) << c.what;
        }
        if (c.waited >= 0) {
            EXPECT_EQ(waited, c.waited) << c.what;
        }
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_EQ(told[0], FormatResource(c.told, c.journal == ReadOnly ? journal : folder)) << c.what;
            // The editor that says so keeps running: the remedy works only once every Vemo is closed.
            if (c.journal == ReadOnly) {
                EXPECT_NE(told[0].find(L"Vemo をすべて閉じて"), std::wstring::npos) << c.what;
            }
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        SetFileAttributesW(journal.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A take-back while the editor ran renames the running program aside; when it could not be
// deleted then, a later start of the folder deletes it. Other files stay.
TEST(CutShortUpdate, AStartDeletesTheProgramRenamedAsideByATakeBack)
{
    ScratchFolder program;
    const std::wstring folder = program / L"";
    const struct {
        const wchar_t* name;
        bool stays;
    } files[] = {
        {L"Vemo.exe.vemo-new.vemo-old-1f2e", false},
        {L"VemoHelper.exe.vemo-new.vemo-old-77", false},
        {L"Vemo.exe", true},
        {L"Vemo.exe.vemo-old-1f2e", true},  // an old file the journal still names
        {L"notes.vemo-new.txt", true},
    };
    for (const auto& f : files) {
        ASSERT_TRUE(WriteFileBytes(folder + f.name, std::string("x")));
    }
    EXPECT_EQ(HandCutShortUpdateToHelper(
                  folder, false, [](const std::wstring&, bool) { return QV_FINISHING_HELPER_RUN{}; },
                  [] { return true; }, [](const std::wstring&) {}),
              QV_CUT_SHORT_START::None);
    for (const auto& f : files) {
        EXPECT_EQ(GetFileAttributesW((folder + f.name).c_str()) != INVALID_FILE_ATTRIBUTES, f.stays);
    }
}

// Each program folder has one mark of its running editors: the first start of the folder takes
// it, later starts of the same folder find it, another folder's start does not.
TEST(CutShortUpdate, EditorsOfOneFolderFindEachOther)
{
    HANDLE first = nullptr;
    HANDLE again = nullptr;
    HANDLE other = nullptr;
    HANDLE afterClose = nullptr;
    EXPECT_TRUE(TakeEditorMark(L"C:\\Program Files\\Vemo\\", &first));
    EXPECT_FALSE(TakeEditorMark(L"c:\\program files\\vemo\\", &again));
    EXPECT_TRUE(TakeEditorMark(L"C:\\Program Files\\Vemo2\\", &other));
    CloseHandle(first);
    CloseHandle(again);
    EXPECT_TRUE(TakeEditorMark(L"C:\\Program Files\\Vemo\\", &afterClose));
    CloseHandle(other);
    CloseHandle(afterClose);
    // A launcher that passes the folder's 8.3 short name reaches the same folder.
    ScratchFolder scratch;
    const std::wstring folder = scratch / L"Program Folder Of Vemo\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = L"";
    const DWORD length = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || _wcsicmp(shortName, folder.c_str()) == 0)
        GTEST_SKIP() << "this volume makes no short names";
    HANDLE longMark = nullptr;
    HANDLE shortMark = nullptr;
    EXPECT_TRUE(TakeEditorMark(folder, &longMark));
    EXPECT_FALSE(TakeEditorMark(shortName, &shortMark)) << shortName;
    CloseHandle(longMark);
    CloseHandle(shortMark);
}

// Explorer starts one Vemo per selected file: a start that comes while another start of the folder
// hands over waits until that start's helper has answered, and only then goes on (finding the
// other's mark), so the helper never closes the window it would open meanwhile.
TEST(CutShortUpdate, AStartAtTheSameMomentWaitsForTheFirstHandOver)
{
    ScratchFolder folder;
    const std::wstring program = folder / L"";
    ASSERT_TRUE(WriteFileBytes(program + kUpdateJournalFileName, std::string("journal")));
    ASSERT_TRUE(WriteFileBytes(program + L"VemoHelper.exe", std::string("helper")));
    HANDLE helperRuns = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> helperAnswered{false};
    std::atomic<int> secondRuns{0};
    HANDLE firstMark = nullptr;
    HANDLE secondMark = nullptr;
    const auto tell = [](const std::wstring&) {};
    std::thread first([&] {
        HandOverWithFolderLocks(
            program, &firstMark,
            [&](const std::wstring&, bool) {
                SetEvent(helperRuns);
                Sleep(1500);  // the user at the elevation prompt, the helper closing editors
                helperAnswered = true;
                return QV_FINISHING_HELPER_RUN{0, kFinishUpdateFailed};
            },
            [] { return true; }, tell, 60000);
    });
    ASSERT_EQ(WaitForSingleObject(helperRuns, 10000), WAIT_OBJECT_0);
    bool answeredWhenGoingOn = false;
    const QV_CUT_SHORT_START second = HandOverWithFolderLocks(
        program, &secondMark,
        [&](const std::wstring&, bool) {
            ++secondRuns;
            return QV_FINISHING_HELPER_RUN{0, kFinishUpdateFailed};
        },
        [&] {
            answeredWhenGoingOn = helperAnswered;
            return true;
        },
        tell, 60000);
    first.join();
    EXPECT_TRUE(answeredWhenGoingOn);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(second, QV_CUT_SHORT_START::NotWhole);
    CloseHandle(firstMark);
    CloseHandle(secondMark);
    CloseHandle(helperRuns);
}

// While the editor waits, a notice says what for once the wait takes long; the user may stop
// waiting. A picture of it is kept when VEMO_VIEW_SHOTS names a folder.
TEST(CutShortUpdate, TheWaitShowsANoticeTheUserCanStop)
{
    const std::wstring text = FormatResource(IDS_UPDATE_WAITING_FOR_HELPER, L"C:\\Program Files\\Vemo\\");
    const struct {
        const char* what;
        bool stop;
        WPARAM key;  // 0: the button is clicked
    } cases[] = {{"the helper ends", false, 0},
                 {"the user stops waiting", true, 0},
                 {"the user presses Esc", true, VK_ESCAPE},
                 {"the user presses Enter", true, VK_RETURN}};
    for (const auto& c : cases) {
        HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HWND seen = nullptr;
        bool stopIgnored = false;
        // Whatever goes wrong here ends the wait all the same, so a fault fails the test instead of
        // leaving it waiting for ever.
        std::thread helper([&] {
            for (int i = 0; i < 400 && !seen; ++i) {
                Sleep(50);
                seen = FindWindowW(kStartNoticeClass, L"Vemo");
            }
            HWND button = nullptr;
            for (int i = 0; i < 400 && seen && !button; ++i) {
                Sleep(50);
                button = FindWindowExW(seen, nullptr, L"Button", nullptr);
            }
            if (button) {
                Sleep(300);
                wchar_t shots[MAX_PATH] = {};
                if (!c.stop && GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH))
                    SaveWindowPicture(seen, L"update-waiting-for-helper.bmp");
            }
            if (!c.stop || !button) {
                SetEvent(ended);
                return;
            }
            if (c.key) {
                PostMessageW(button, WM_KEYDOWN, c.key, 1);
                PostMessageW(button, WM_KEYUP, c.key, 0xC0000001);
            } else
                PostMessageW(seen, WM_COMMAND, IDCANCEL, 0);
            for (int i = 0; i < 600 && IsWindow(seen); ++i)
                Sleep(50);
            if (IsWindow(seen)) {
                stopIgnored = true;
                PostMessageW(seen, WM_CLOSE, 0, 0);
            }
        });
        const bool over = WaitShowingNotice(ended, nullptr, text, 100);
        helper.join();
        EXPECT_NE(seen, nullptr) << c.what;
        EXPECT_FALSE(stopIgnored) << c.what << ": the notice stayed after the stop";
        EXPECT_EQ(over, !c.stop) << c.what;
        EXPECT_FALSE(IsWindow(seen)) << c.what;
        CloseHandle(ended);
    }
    // A wait that is over at once shows nothing.
    EXPECT_TRUE(WaitShowingNotice(nullptr, [] { return true; }, text, 0));
    EXPECT_EQ(FindWindowW(kStartNoticeClass, nullptr), nullptr);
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
        {IDS_UPDATE_HELPER_MISSING_AT_START, L"update-helper-missing-at-start.bmp"},
        {IDS_UPDATE_HELPER_TOO_OLD_AT_START, L"update-helper-too-old-at-start.bmp"},
        {IDS_UPDATE_HELPER_ENDED_AT_START, L"update-helper-ended-at-start.bmp"},
        {IDS_UPDATE_NOT_PUT_RIGHT_AT_START, L"update-not-put-right-at-start.bmp"},
        {IDS_UPDATE_JOURNAL_READ_ONLY_AT_START, L"update-journal-read-only-at-start.bmp"},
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
