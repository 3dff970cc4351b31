// The program's temporary files: what a killed save leaves behind is removed at the next start,
// and nothing the program did not make, nor what it kept for the user, is touched.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <string>
#include <thread>
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StandIn.h"

namespace {

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> TempNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

void Touch(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

std::string ReadShared(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char block[4096];
    DWORD got = 0;
    while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    CloseHandle(h);
    return bytes;
}

}  // namespace

// A run killed at any moment leaves no file the list does not name: a second thread watching the
// folder finds every temporary file already listed the moment it can see it.
TEST(TempFiles, AFileIsListedBeforeItExists)
{
    ScratchFolder settings, documents;
    SetTempFileListFolder(settings.Path());
    const std::wstring folder = documents.Path();
    std::atomic<bool> done{false};
    std::atomic<int> seen{0}, unlisted{0};
    std::thread watcher([&] {
        while (!done) {
            for (const std::wstring& name : TempNames(folder)) {
                ++seen;
                if (ReadShared(settings / L"TempFiles.txt").find(WideToUtf8(folder + name)) == std::string::npos)
                    ++unlisted;
            }
        }
    });
    for (int i = 0; i < 300 && seen < 50; ++i) {
        std::wstring path;
        ASSERT_TRUE(CreateProgramTempFile(folder, L"vmo", path));
        DeleteFileW(path.c_str());
        ReleaseProgramTempFile(path);
    }
    done = true;
    watcher.join();
    EXPECT_EQ(unlisted, 0) << seen << " seen";
}

TEST(TempFiles, LeftoversOfAKilledSaveGoAtTheNextStartAndNothingElse)
{
    ScratchFolder settings, documents;
    const std::wstring decoy = documents / L"vmoA1B2.tmp";  // a name like ours, not made by us
    Touch(decoy);
    EXPECT_EQ(RunStandIn(L"KilledSaveStandin.exe", QuoteArgument(settings.Path()) + L" " + QuoteArgument(documents.Path())),
              0u);
    ASSERT_EQ(TempNames(documents.Path()).size(), 3u);  // the decoy, the unfinished and the kept file

    // A file of this run (still going) and a listed name that is no temporary name stay too.
    SetTempFileListFolder(settings.Path());
    std::wstring mine;
    ASSERT_TRUE(CreateProgramTempFile(documents.Path(), L"vmo", mine));
    const std::wstring notes = documents / L"notes.txt";
    Touch(notes);
    HANDLE list = CreateFileW((settings / L"TempFiles.txt").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    const std::string edited = "+1\t" + std::string(notes.begin(), notes.end()) + "\r\n";
    DWORD written = 0;
    WriteFile(list, edited.data(), DWORD(edited.size()), &written, nullptr);
    CloseHandle(list);

    RemoveLeftoverTempFiles();
    EXPECT_EQ(TempNames(documents.Path()).size(), 3u);  // the unfinished one is gone
    EXPECT_TRUE(PathExists(decoy));
    EXPECT_TRUE(PathExists(mine));
    EXPECT_TRUE(PathExists(notes));
    ReleaseProgramTempFile(mine);
    DeleteFileW(mine.c_str());
    RemoveLeftoverTempFiles();
    EXPECT_FALSE(PathExists(settings / L"TempFiles.txt"));  // nothing left to remember
}

// A copy kept for the user is protected from the next start's clean-up only by its release line:
// a list that another program holds for a moment must not make that line go missing.
TEST(TempFiles, AReleaseWaitsForAListHeldForAMoment)
{
    ScratchFolder settings, documents;
    SetTempFileListFolder(settings.Path());
    const std::wstring kept = documents / L"vmo1F.tmp";
    Touch(kept);
    const std::wstring listPath = settings / L"TempFiles.txt";
    const std::string made = "+0\t" + std::string(kept.begin(), kept.end()) + "\r\n";  // a run that is gone
    ASSERT_TRUE(WriteBytes(listPath, made));
    HANDLE held = CreateFileW(listPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE releaser = CreateThread(
        nullptr, 0,
        [](void* h) -> DWORD {
            Sleep(300);
            CloseHandle(static_cast<HANDLE>(h));
            return 0;
        },
        held, 0, nullptr);
    ASSERT_NE(releaser, nullptr);
    ReleaseProgramTempFile(kept);
    WaitForSingleObject(releaser, 60000);
    CloseHandle(releaser);
    RemoveLeftoverTempFiles();
    EXPECT_TRUE(PathExists(kept));
}

// The id of a run that ended comes back as another process's (under Wine as the very next
// process's, which may be the next start itself): what the run listed goes all the same, since
// the list names the run by its start too. A file of the run still going stays.
TEST(TempFiles, AFileOfARunWhoseIdCameBackGoes)
{
    ScratchFolder settings, documents;
    SetTempFileListFolder(settings.Path());
    const unsigned long self = GetCurrentProcessId();
    const uint64_t started = GetProcessStartTime(self);
    ASSERT_NE(started, 0u);
    const struct {
        const char* what;
        uint64_t started;
        bool stays;
    } cases[] = {
        {"an earlier run with this id", started - 10000000, false},
        {"this run", started, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = documents / L"vmo7E.tmp";
        Touch(path);
        const std::wstring line =
            L"+" + std::to_wstring(self) + L":" + std::to_wstring(c.started) + L"\t" + path + L"\r\n";
        ASSERT_TRUE(WriteBytes(settings / L"TempFiles.txt", WideToUtf8(line)));
        RemoveLeftoverTempFiles();
        EXPECT_EQ(PathExists(path), c.stays);
        DeleteFileW(path.c_str());
    }
}
