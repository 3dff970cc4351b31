// Unsaved text written on the way out of a faulting process, and offered back at the next start:
// each changed document's copy holds its text and line ends, a document without changes is left
// alone, the question waits until the faulting run has ended, and the user's answer decides
// what happens to each copy.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "document/CQVCmdInsert.h"
#include "document/CrashCopies.h"
#include "platform/WideFormat.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/FileBytes.h"

namespace {

std::wstring Utf16File(const std::wstring& path)
{
    const std::string bytes = ReadFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

void Type(CQVDocument& document, const wchar_t* text)
{
    CQVCmdInsert insert(MakeTextPos(0, 0), text, static_cast<int32_t>(wcslen(text)));
    document.ExecuteCommand(&insert);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class CrashCopiesTest : public ::testing::Test {
protected:
    CrashCopiesTest()
    {
        settings = folder / L"settings\\";
        CreateDirectoryW(settings.c_str(), nullptr);
        host.settingsFolder = settings;
    }
    // As after the run ended and its id went to another program: the record's start no longer
    // matches this process.
    void EndRun(const std::wstring& copy)
    {
        const std::wstring record = copy + L".crashcopy";
        std::wstring text = Utf16File(record);
        const size_t at = text.find(L"\r\nStarted=");
        ASSERT_NE(at, std::wstring::npos);
        text.insert(at + 10, L"1");
        ASSERT_TRUE(WriteFileBytes(record, text.data(), text.size() * sizeof(wchar_t)));
    }

    ScratchFolder folder;
    std::wstring settings;
    FakeDocumentHost host;
    HostScope scope{&host};
};

TEST_F(CrashCopiesTest, ChangedDocumentsAreWrittenAndOfferedBackByTheirNames)
{
    ASSERT_TRUE(InstallCrashCopies(settings));
    const std::wstring autoSave = settings + L"AutoSave\\";

    CQVDocument changed, untitled, unchanged, taken;
    const std::wstring path = folder / L"notes.v2.txt";
    ASSERT_TRUE(WriteFileBytes(path, "one\ntwo\r\nthree"));
    ASSERT_TRUE(OpenNow(changed, path));
    Type(changed, L"X");
    untitled.SetUntitledName(L"無題3");
    Type(untitled, L"あ\r\nい");
    const std::wstring quiet = folder / L"quiet.txt";
    ASSERT_TRUE(WriteFileBytes(quiet, "same"));
    ASSERT_TRUE(OpenNow(unchanged, quiet));
    // The auto-save's own copy of "taken.txt" is there already: the name is numbered.
    ASSERT_TRUE(WriteFileBytes(autoSave + L"taken.txt", "auto-save"));
    taken.SetUntitledName(L"taken.txt");
    Type(taken, L"t");

    WriteCrashCopies();

    const struct {
        const wchar_t* copy;
        std::wstring text;
        std::wstring target;
        const wchar_t* name;
    } written[] = {
        {L"notes.txt", L"\xFEFFXone\ntwo\r\nthree", path, L"notes.v2.txt"},
        {L"無題3", L"\xFEFFあ\r\nい", L"", L"無題3"},
        {L"taken_01.txt", L"\xFEFFt", L"", L"taken.txt"},
    };
    for (const auto& w : written) {
        SCOPED_TRACE(testing::Message() << w.name);
        EXPECT_EQ(Utf16File(autoSave + w.copy), w.text);
    }
    EXPECT_FALSE(Exists(autoSave + L"quiet.txt")) << "a document without changes has nothing to keep";
    EXPECT_EQ(ReadFileBytes(autoSave + L"taken.txt"), "auto-save");

    // While the run that wrote them goes on, nothing is asked.
    EXPECT_TRUE(RecoverCrashCopies(settings, [](const QV_CRASH_COPY&) {
                    ADD_FAILURE() << "asked while the run goes on";
                    return QV_CRASH_COPY_CHOICE::Later;
                }).empty());

    for (const auto& w : written)
        EndRun(autoSave + w.copy);
    std::map<std::wstring, QV_CRASH_COPY> asked;
    const std::map<std::wstring, QV_CRASH_COPY_CHOICE> answers = {
        {L"notes.v2.txt", QV_CRASH_COPY_CHOICE::Open},
        {L"無題3", QV_CRASH_COPY_CHOICE::Later},
        {L"taken.txt", QV_CRASH_COPY_CHOICE::Discard},
    };
    const std::vector<std::wstring> opened = RecoverCrashCopies(settings, [&](const QV_CRASH_COPY& copy) {
        asked[copy.name] = copy;
        EXPECT_TRUE(Exists(copy.copy)) << "nothing deleted before the answer";
        return answers.at(copy.name);
    });
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& w : written) {
        SCOPED_TRACE(testing::Message() << w.name);
        EXPECT_EQ(asked[w.name].copy, autoSave + w.copy);
        EXPECT_EQ(asked[w.name].target, w.target);
    }
    EXPECT_EQ(opened, std::vector<std::wstring>{autoSave + L"notes.txt"});
    EXPECT_EQ(Utf16File(autoSave + L"notes.txt"), written[0].text) << "an opened copy is the user's file";
    EXPECT_FALSE(Exists(autoSave + L"taken_01.txt"));

    // Only the copy put off is asked about again.
    std::vector<std::wstring> again;
    RecoverCrashCopies(settings, [&](const QV_CRASH_COPY& copy) {
        again.push_back(copy.name);
        return QV_CRASH_COPY_CHOICE::Later;
    });
    EXPECT_EQ(again, std::vector<std::wstring>{L"無題3"});
}

TEST_F(CrashCopiesTest, ARecordWithoutItsCopyOrOfAnotherKindIsDroppedUnasked)
{
    const std::wstring autoSave = settings + L"AutoSave\\";
    CreateDirectoryW(autoSave.c_str(), nullptr);
    const std::wstring record = L"\xFEFFVemoCrashCopy=1\r\nProcess=1\r\nStarted=1\r\nTarget=\r\nName=a\r\n";
    ASSERT_TRUE(WriteFileBytes(autoSave + L"gone.txt.crashcopy", record.data(), record.size() * sizeof(wchar_t)));
    ASSERT_TRUE(WriteFileBytes(autoSave + L"other.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(autoSave + L"other.txt.crashcopy", "VemoCrashCopy=1\r\n"));
    EXPECT_TRUE(RecoverCrashCopies(settings, [](const QV_CRASH_COPY&) {
                    ADD_FAILURE() << "asked";
                    return QV_CRASH_COPY_CHOICE::Open;
                }).empty());
    EXPECT_FALSE(Exists(autoSave + L"gone.txt.crashcopy"));
    EXPECT_FALSE(Exists(autoSave + L"other.txt.crashcopy"));
    EXPECT_EQ(ReadFileBytes(autoSave + L"other.txt"), "x");
}

// Whether the run that wrote a record has ended is told by the process's exit, not by whether
// its id can still be opened: a process that ended stays openable while anyone (the program
// that started it, say) holds a handle to it, and its copies must be offered all the same.
TEST_F(CrashCopiesTest, CopiesOfARunAreOfferedOnceItsProcessHasEndedEvenWhileAHandleToItIsHeld)
{
    const std::wstring autoSave = settings + L"AutoSave\\";
    CreateDirectoryW(autoSave.c_str(), nullptr);
    wchar_t program[MAX_PATH] = {};
    ASSERT_TRUE(GetModuleFileNameW(nullptr, program, MAX_PATH));
    // An ended process's exit code may be any number, the one that also reads as "still
    // active" (259) included: only the process's own state tells whether it has ended.
    const struct {
        const wchar_t* name;
        bool end;
        DWORD exitCode;
        bool asked;
    } cases[] = {
        {L"running", false, 0, false},
        {L"ended", true, 0xC0000005, true},
        {L"ended with the code that reads as still active", true, STILL_ACTIVE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        // A process that never runs a line of its own: it is there, or it has ended.
        std::wstring line = L"\"" + std::wstring(program) + L"\"";
        STARTUPINFOW si = {sizeof si};
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                   nullptr, &si, &pi));
        FILETIME created, exited, kernel, user;
        ASSERT_TRUE(GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user));
        const uint64_t started = (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        if (c.end) {
            ASSERT_TRUE(TerminateProcess(pi.hProcess, c.exitCode));
            ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
        }
        const std::wstring copy = autoSave + c.name + L".txt";
        const std::wstring record = L"\xFEFFVemoCrashCopy=1\r\nProcess=" + std::to_wstring(pi.dwProcessId) +
                                    L"\r\nStarted=" + std::to_wstring(started) + L"\r\nTarget=\r\nName=" + c.name +
                                    L".txt\r\n";
        ASSERT_TRUE(WriteFileBytes(copy, "kept"));
        ASSERT_TRUE(WriteFileBytes(copy + L".crashcopy", record.data(), record.size() * sizeof(wchar_t)));
        bool asked = false;
        RecoverCrashCopies(settings, [&](const QV_CRASH_COPY& offered) {
            asked = true;
            EXPECT_EQ(offered.copy, copy);
            return QV_CRASH_COPY_CHOICE::Later;
        });
        EXPECT_EQ(asked, c.asked);
        if (!c.end)
            TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 60000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        DeleteFileW((copy + L".crashcopy").c_str());
        DeleteFileW(copy.c_str());
    }
}

// A record damaged in any way is read within bounds and offers nothing but its own copy, which
// its own file name gives: what it says cannot point the question or a deletion anywhere else.
TEST_F(CrashCopiesTest, DamagedRecordsOfferNothingButTheirOwnCopy)
{
    const std::wstring autoSave = settings + L"AutoSave\\";
    CreateDirectoryW(autoSave.c_str(), nullptr);
    const std::wstring other = folder / L"other.txt";
    ASSERT_TRUE(WriteFileBytes(other, "other"));
    const std::wstring good = L"\xFEFFVemoCrashCopy=1\r\nProcess=1\r\nStarted=1\r\nTarget=" + other +
                              L"\r\nName=other.txt\r\n";
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::string bytes(reinterpret_cast<const char*>(good.data()), good.size() * sizeof(wchar_t));
        for (int edit = 1 + random() % 6; edit > 0 && !bytes.empty(); --edit) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 16);
                break;
            default:
                bytes.insert(at, std::string(1 + random() % 16, static_cast<char>(random())));
                break;
            }
        }
        ASSERT_TRUE(WriteFileBytes(autoSave + L"a.txt", "kept"));
        ASSERT_TRUE(WriteFileBytes(autoSave + L"a.txt.crashcopy", bytes));
        RecoverCrashCopies(settings, [&](const QV_CRASH_COPY& copy) {
            EXPECT_EQ(copy.copy, autoSave + L"a.txt");
            return QV_CRASH_COPY_CHOICE::Discard;
        });
    }
    EXPECT_EQ(ReadFileBytes(other), "other");
}

// Documents come and go on their UI threads while a fault writes the copies: the writer meets
// each document whole or not at all, and the changed document is written every time.
TEST_F(CrashCopiesTest, DocumentsComeAndGoWhileCopiesAreWritten)
{
    ASSERT_TRUE(InstallCrashCopies(settings));
    CQVDocument changed;
    changed.SetUntitledName(L"kept.txt");
    Type(changed, L"kept");
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done.load()) {
            CQVDocument passing;
            passing.SetUntitledName(L"passing.txt");
        }
    });
    const std::wstring autoSave = settings + L"AutoSave\\";
    for (int round = 0; round < 20; ++round) {
        WriteCrashCopies();
        const std::wstring copy =
            autoSave + (round ? FormatText(L"kept_%02d.txt", round) : std::wstring(L"kept.txt"));
        EXPECT_EQ(Utf16File(copy), L"\xFEFFkept") << round;
    }
    done = true;
    churn.join();
}

}  // namespace
