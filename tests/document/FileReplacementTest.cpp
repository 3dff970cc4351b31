// Putting new contents in a file's place: what the old file had stays with the name, a refused
// replacement leaves the old bytes and no temporary file, and a run killed at any moment leaves
// the old or the new bytes, whole.
#include <gtest/gtest.h>
#include <sddl.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "base/Utility.h"
#include "document/FileReplacement.h"
#include "document/InPlaceWrite.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/UnderlyingLinks.h"

namespace {

// Writes bytes through a replacement of path; false at the first step that failed.
bool Replace(FileReplacement& replacement, const std::string& bytes)
{
    return replacement.Begin() && WriteBytes(replacement.GetTempPath(), bytes) && replacement.Commit();
}

std::vector<std::wstring> TempFilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"vmo*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do
        found.push_back(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

FILETIME CreationTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

bool SetCreationTime(const std::wstring& path, const FILETIME& time)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool set = SetFileTime(file, &time, nullptr, nullptr) != 0;
    CloseHandle(file);
    return set;
}

uint64_t Ticks(const FILETIME& time)
{
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The file's DACL as text; empty when it cannot be read.
std::wstring DaclText(const std::wstring& path)
{
    DWORD need = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
    std::vector<BYTE> descriptor(need ? need : 1);
    wchar_t* text = nullptr;
    if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), need, &need) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return std::wstring();
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// A DACL no file made in the folder would get: a private file, for the user and the system only.
bool SetOwnDacl(const std::wstring& path)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    std::vector<BYTE> user(256);
    DWORD got = 0;
    const bool read = GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &got);
    CloseHandle(token);
    wchar_t* sid = nullptr;
    if (!read || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
        return false;
    const std::wstring sddl = L"D:P(A;;FA;;;SY)(A;;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
    LocalFree(descriptor);
    return set;
}

// A second name for the file (a hard link): the file system's own, else made underneath (Wine).
bool MakeSecondName(const std::wstring& name, const std::wstring& file)
{
    return CreateHardLinkW(name.c_str(), file.c_str(), nullptr) || UnderlyingLinks().Make(name, file, false);
}

// Cuts the file and writes bytes into it, as a writer in place does.
DWORD WriteInto(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD written = 0;
    const bool ok = SetEndOfFile(file) && WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size() ? DWORD(ERROR_SUCCESS) : DWORD(ERROR_WRITE_FAULT);
}

}  // namespace

// What a rename would lose goes with the name. A property this file system cannot keep even on
// the old file is reported instead of checked.
TEST(FileReplacementTest, TheNewContentsKeepTheOldFilesAttributesCreationTimeAndDacl)
{
    ScratchFolder folder;
    const FILETIME old = {0x2A4C8000, 0x01C0F2B1};  // in 2001
    const struct {
        const char* what;
        DWORD attributes;
        bool oldCreationTime;
        bool ownDacl;
    } cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL, false, false},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, false, false},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false, false},
        {"made long ago", FILE_ATTRIBUTE_NORMAL, true, false},
        {"with rules of its own", FILE_ATTRIBUTE_NORMAL, false, true},
        {"hidden, old and with rules of its own", FILE_ATTRIBUTE_HIDDEN, true, true},
    };
    ASSERT_TRUE(WriteBytes(folder / L"fresh.txt", ""));
    const std::wstring freshDacl = DaclText(folder / L"fresh.txt");
    bool timeKept = true, daclKept = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folder / L"t.txt";
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        ASSERT_TRUE(WriteBytes(path, "old"));
        const bool timeSet = c.oldCreationTime && SetCreationTime(path, old) && Ticks(CreationTime(path)) == Ticks(old);
        const bool daclSet = c.ownDacl && SetOwnDacl(path) && DaclText(path) != freshDacl;
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
        timeKept = timeKept && timeSet == c.oldCreationTime;
        daclKept = daclKept && daclSet == c.ownDacl;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        const FILETIME created = CreationTime(path);
        const std::wstring dacl = DaclText(path);
        Sleep(20);  // a new file's own creation time would differ

        FileReplacement replacement(path);
        ASSERT_TRUE(Replace(replacement, "new")) << replacement.GetError();
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
        if (timeSet) {
            EXPECT_EQ(Ticks(CreationTime(path)), Ticks(created));
        }
        if (daclSet) {
            EXPECT_EQ(DaclText(path), dacl);
        }
    }
    if (!timeKept || !daclKept)
        std::printf("[ NOTE     ] this file system keeps no set%s%s\n", timeKept ? "" : " creation time",
                    daclKept ? "" : " DACL");
}

// A downloaded file carries its zone mark in a stream of its own; a save must not drop it, or
// the system stops warning about the file.
TEST(FileReplacementTest, TheOldFilesOtherStreamsStayWithTheName)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"t.txt";
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    ASSERT_TRUE(WriteBytes(path, "old"));
    if (!WriteBytes(path + L":Zone.Identifier", zone) || ReadBytes(path + L":Zone.Identifier") != zone)
        GTEST_SKIP() << "this file system keeps no alternate data streams";
    FileReplacement replacement(path);
    ASSERT_TRUE(Replace(replacement, "new")) << replacement.GetError();
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(ReadBytes(path + L":Zone.Identifier"), zone);
}

TEST(FileReplacementTest, ARefusedReplacementLeavesTheOldBytesAndNoTemporaryFile)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"t.txt";
    enum Fault { kReadOnly, kHeld };
    for (Fault fault : {kReadOnly, kHeld}) {
        SCOPED_TRACE(fault == kReadOnly ? "read-only" : "held without sharing");
        ASSERT_TRUE(WriteBytes(path, "old"));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (fault == kReadOnly)
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        else
            held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        {
            FileReplacement replacement(path);
            EXPECT_FALSE(Replace(replacement, "new"));
            if (fault == kReadOnly)
                EXPECT_EQ(replacement.GetError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            else
                EXPECT_NE(replacement.GetError(), static_cast<DWORD>(ERROR_SUCCESS));
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(ReadBytes(path), "old");
        EXPECT_EQ(TempFilesIn(folder.Path()), std::vector<std::wstring>{});
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A file with a second name is written in place, so both names show the new text; the copy of
// its old text and the record that offer it back are written before the file is cut, and a write
// that fails, or that does not read back as meant, leaves the old bytes under every name.
TEST(FileReplacementTest, AFileWithTwoNamesIsWrittenInPlaceBehindARecord)
{
    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope(&host);
    const std::wstring file = folder / L"file.txt", second = folder / L"second.txt";
    const std::wstring records = folder / L"settings\\Temp\\";
    QV_FILE_DIGEST fresh;
    fresh.Add("new", 3);
    constexpr DWORD kAnyError = ~0u;
    struct Case {
        const char* what;
        bool settingsFolderBlocked;
        std::string written;  // what the write puts in the file
        DWORD writeResult;
        DWORD result;  // kAnyError: some error
        std::string after;
        bool readOnly = false;  // the write cannot open the file; its copy is still cleared away
    } cases[] = {
        {"whole", false, "new", ERROR_SUCCESS, ERROR_SUCCESS, "new"},
        {"failed half-way", false, "ne", ERROR_DISK_FULL, ERROR_DISK_FULL, "old"},
        {"reads back otherwise", false, "nex", ERROR_SUCCESS, ERROR_WRITE_FAULT, "old"},
        {"no room for the copy", true, "new", ERROR_SUCCESS, kAnyError, "old"},
        {"read-only", false, "new", ERROR_SUCCESS, ERROR_ACCESS_DENIED, "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(second.c_str());
        ASSERT_TRUE(WriteBytes(file, "old"));
        ASSERT_TRUE(MakeSecondName(second, file));
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        ASSERT_TRUE(WriteBytes(folder / L"blocker", "a file where the folder should be"));
        host.settingsFolder = c.settingsFolderBlocked ? folder / L"blocker\\" : folder / L"settings\\";
        bool written = false, recordFirst = false;
        std::wstring kept;
        const DWORD result = WriteFileInPlace(
            file, fresh,
            [&] {
                written = true;
                WIN32_FIND_DATAW data;
                HANDLE find = FindFirstFileW((records + L"*.unfinished").c_str(), &data);
                recordFirst = find != INVALID_HANDLE_VALUE;
                if (find != INVALID_HANDLE_VALUE)
                    FindClose(find);
                // A read-only file refuses to be opened for writing (a user with every right
                // may be let through, which is not what this case is about).
                if (c.readOnly)
                    return DWORD(ERROR_ACCESS_DENIED);
                const DWORD put = WriteInto(file, c.written);
                return put == ERROR_SUCCESS ? c.writeResult : put;
            },
            kept);
        if (c.result == kAnyError)
            EXPECT_NE(result, static_cast<DWORD>(ERROR_SUCCESS));
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(written, !c.settingsFolderBlocked);
        EXPECT_EQ(recordFirst, written);
        EXPECT_EQ(ReadBytes(file), c.after);
        EXPECT_EQ(ReadBytes(second), c.after);
        EXPECT_EQ(kept, L"");
        EXPECT_EQ(TempFilesIn(records), std::vector<std::wstring>{});
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    // Through a replacement: the new contents reach both names, which stay one file.
    host.settingsFolder = folder / L"settings\\";
    ASSERT_TRUE(WriteBytes(file, "old"));
    {
        FileReplacement replacement(second);
        ASSERT_TRUE(Replace(replacement, "new"));
    }
    EXPECT_EQ(ReadBytes(file), "new");
    EXPECT_EQ(ReadBytes(second), "new");
    ASSERT_TRUE(WriteBytes(second, "later"));
    EXPECT_EQ(ReadBytes(file), "later");
    EXPECT_EQ(TempFilesIn(folder.Path()), std::vector<std::wstring>{});
    EXPECT_EQ(TempFilesIn(records), std::vector<std::wstring>{});
}

// A program saving the file over and over is killed at random moments: the name always holds the
// old or the new bytes, never nothing and never a mix.
TEST(FileReplacementTest, AKilledSaveLeavesTheOldOrTheNewBytesUnderTheName)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"t.txt";
    const std::string first(3000, 'a'), second(5000, 'b');
    ASSERT_TRUE(WriteBytes(path, first));
    const std::wstring eventName = L"VemoReplaceLoop-" + std::to_wstring(GetCurrentProcessId());
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(started, nullptr);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program = self;
    program = program.substr(0, program.rfind(L'\\') + 1) + L"ReplaceLoopStandin.exe";
    std::mt19937 random(20261215);
    std::uniform_int_distribution<DWORD> wait(0, 40);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        ResetEvent(started);
        std::wstring command = QuoteArgument(program) + L" " + QuoteArgument(folder.Path()) + L" " +
                               QuoteArgument(path) + L" " + eventName;
        STARTUPINFOW si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        HANDLE both[] = {started, pi.hProcess};
        const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 60000);
        if (woke == WAIT_OBJECT_0)
            Sleep(wait(random));
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        ASSERT_EQ(woke, WAIT_OBJECT_0) << "the saves did not start; exit code " << code;
        ASSERT_EQ(code, 9u) << "a save failed";
        const std::string bytes = ReadBytes(path);
        EXPECT_TRUE(bytes == first || bytes == second) << bytes.size() << " bytes: " << bytes.substr(0, 20);
    }
    CloseHandle(started);
}

