// The staged copy over the program folder: whole on success, untouched on a failed copy, a file
// in use replaced at the restart; and the work folder's removal kept below its root.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "helper/UpdateFiles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

using helper::DeleteFolderTreeBelow;
using helper::InstallFolderTree;

namespace {

bool TargetHas(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class UpdateFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDirectoryW((m_scratch / L"Unzip").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_source.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((m_source + L"skins").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_target.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(m_source + L"Vemo.exe", std::string("new program")));
        ASSERT_TRUE(WriteFileBytes(m_source + L"VemoHelper.exe", std::string("new helper")));
        ASSERT_TRUE(WriteFileBytes(m_source + L"skins\\dark.ini", std::string("new skin")));
        ASSERT_TRUE(WriteFileBytes(m_target + L"Vemo.exe", std::string("old program")));
        ASSERT_TRUE(WriteFileBytes(m_target + L"VemoHelper.exe", std::string("old helper")));
        ASSERT_TRUE(WriteFileBytes(m_target + L"mine.txt", std::string("kept")));
    }

    // Every file of the target with its bytes, in name order.
    std::string Listing(const std::wstring& relative = L"")
    {
        std::vector<std::pair<std::wstring, bool>> entries;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((m_target + relative + L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return "";
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                entries.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        } while (FindNextFileW(find, &data));
        FindClose(find);
        std::sort(entries.begin(), entries.end());
        std::string text;
        for (const auto& [name, folder] : entries) {
            const std::string narrow(name.begin(), name.end());
            if (folder)
                text += narrow + "/{" + Listing(relative + name + L"\\") + "}";
            else
                text += narrow + "=" + ReadFileBytes(m_target + relative + name) + ";";
        }
        return text;
    }

    ScratchFolder m_scratch;
    std::wstring m_source = m_scratch / L"Unzip\\Vemo\\";
    std::wstring m_target = m_scratch / L"Program\\";
};

TEST_F(UpdateFilesTest, NewFilesReplaceTheOldOnes)
{
    auto result = InstallFolderTree(m_source, m_target);
    EXPECT_TRUE(result.done);
    EXPECT_TRUE(result.atRestart.empty());
    EXPECT_EQ(Listing(), "Vemo.exe=new program;VemoHelper.exe=new helper;mine.txt=kept;skins/{dark.ini=new skin;}");
}

TEST_F(UpdateFilesTest, FailedCopyLeavesTheProgramFolderAsItWas)
{
    const std::string before = Listing();
    // Something in the way of one staged copy: the copy of that file cannot be made.
    ASSERT_TRUE(CreateDirectoryW((m_target + L"VemoHelper.exe.vemo-new").c_str(), nullptr));
    const std::string blocked = Listing();
    auto result = InstallFolderTree(m_source, m_target);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(Listing(), blocked);
    RemoveDirectoryW((m_target + L"VemoHelper.exe.vemo-new").c_str());
    EXPECT_EQ(Listing(), before);
}

TEST_F(UpdateFilesTest, FileInUseIsReplacedAtRestart)
{
    // Held open without leave to delete or rename it, as a running program's file can be.
    HANDLE held = CreateFileW((m_target + L"Vemo.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto result = InstallFolderTree(m_source, m_target);
    CloseHandle(held);
    EXPECT_TRUE(result.done);
    ASSERT_EQ(result.atRestart.size(), 1u);
    EXPECT_EQ(result.atRestart[0], m_target + L"Vemo.exe");
    // The rest is new now; the held file waits under its staging name.
    EXPECT_EQ(ReadFileBytes(m_target + L"Vemo.exe"), "old program");
    EXPECT_EQ(ReadFileBytes(m_target + L"Vemo.exe.vemo-new"), "new program");
    EXPECT_EQ(ReadFileBytes(m_target + L"VemoHelper.exe"), "new helper");
}

TEST_F(UpdateFilesTest, WorkFolderRemovalStaysBelowItsRoot)
{
    const std::wstring root = m_scratch / L"temp\\UpdateFile\\";
    ASSERT_TRUE(CreateDirectoryW((m_scratch / L"temp").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"Unzip").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(root + L"Unzip\\a.txt", std::string("a")));
    struct Case {
        std::wstring folder;
        bool removed;
    } cases[] = {
        {root + L"Unzip\\..\\..\\..\\Program\\", false},  // leads back out
        {m_target, false},
        {root, false},                                    // the root itself stays
        {root + L"Unzip\\", true},
        {root + L"Missing\\", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeleteFolderTreeBelow(c.folder, root), c.removed) << static_cast<int>(&c - cases);
    EXPECT_FALSE(TargetHas(root + L"Unzip"));
    EXPECT_TRUE(TargetHas(m_target + L"Vemo.exe"));
}

// Before the first file, between two files, and before the last one: a helper killed there
// leaves its journal, and the next start takes the program folder back to what it was, with
// no staged copy, old copy or new folder left behind.
TEST_F(UpdateFilesTest, InstallCutShortIsTakenBackAtTheNextStart)
{
    const std::string before = Listing();
    for (int stopAt : {1, 2, 3}) {
        std::pair<int, int> calls{0, stopAt};
        auto result = InstallFolderTree(m_source, m_target, [](const std::wstring&, void* context) {
            auto* c = static_cast<std::pair<int, int>*>(context);
            return ++c->first == c->second ? helper::QV_PLACE_STEP::Stop : helper::QV_PLACE_STEP::Go;
        }, &calls);
        EXPECT_FALSE(result.done);
        EXPECT_TRUE(TargetHas(m_target + helper::kInstallJournalName)) << stopAt;
        EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::TakenBack) << stopAt;
        EXPECT_EQ(Listing(), before) << stopAt;
        EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::Nothing) << stopAt;
    }
}

// A failed move while files are put in place takes the others back; an old file that cannot be
// put back is named, its old copy stays beside it, and the journal stays for the next start.
TEST_F(UpdateFilesTest, OldFileThatCannotBePutBackIsNamed)
{
    const std::string before = Listing();
    struct Context {
        std::wstring target;
        HANDLE held = INVALID_HANDLE_VALUE;
        std::wstring heldFile;
        int calls = 0;
    } context{m_target};
    auto result = InstallFolderTree(m_source, m_target, [](const std::wstring&, void* raw) {
        auto* c = static_cast<Context*>(raw);
        if (++c->calls < 3)
            return helper::QV_PLACE_STEP::Go;
        // Before the last file: an old copy moved aside is held open, so it cannot be moved back.
        for (const wchar_t* name : {L"Vemo.exe", L"VemoHelper.exe"}) {
            WIN32_FIND_DATAW found;
            HANDLE find = FindFirstFileW((c->target + name + L".vemo-old-*").c_str(), &found);
            if (find == INVALID_HANDLE_VALUE)
                continue;
            FindClose(find);
            const std::wstring old = c->target + found.cFileName;
            c->held = CreateFileW(old.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (c->held != INVALID_HANDLE_VALUE) {
                c->heldFile = c->target + name;
                break;
            }
        }
        return helper::QV_PLACE_STEP::Fail;
    }, &context);
    ASSERT_NE(context.held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(result.done);
    ASSERT_EQ(result.notRestored.size(), 1u);
    EXPECT_EQ(result.notRestored[0], context.heldFile);
    EXPECT_TRUE(TargetHas(context.heldFile + result.oldSuffix));
    EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::Failed);
    CloseHandle(context.held);
    EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::TakenBack);
    EXPECT_EQ(Listing(), before);
}

// An old copy left by an earlier update (held open, as Explorer holds the shell extension until
// Windows restarts) is never put back by the take-back of a later install cut short.
TEST_F(UpdateFilesTest, OldCopyOfAnEarlierUpdateIsNeverPutBack)
{
    ASSERT_TRUE(WriteFileBytes(m_target + L"Vemo.exe.vemo-old", std::string("older program")));
    const std::string before = Listing();
    HANDLE held = CreateFileW((m_target + L"Vemo.exe.vemo-old").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int calls = 0;
    InstallFolderTree(m_source, m_target, [](const std::wstring&, void* c) {
        return ++*static_cast<int*>(c) == 3 ? helper::QV_PLACE_STEP::Stop : helper::QV_PLACE_STEP::Go;
    }, &calls);
    CloseHandle(held);
    EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::TakenBack);
    EXPECT_EQ(Listing(), before);
}

// Cut short after every file was in place: the next start only removes the old copies.
TEST_F(UpdateFilesTest, InstallCutShortAfterTheLastFileIsFinished)
{
    ASSERT_TRUE(WriteFileBytes(m_target + L"Vemo.exe.vemo-old-1f", std::string("old program")));
    ASSERT_TRUE(WriteFileBytes(m_target + L"Vemo.exe", std::string("new program")));
    ASSERT_TRUE(WriteFileBytes(m_target + helper::kInstallJournalName,
                               std::string("VemoUpdateJournal 1\nO 1f\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\nD\n")));
    EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::Finished);
    EXPECT_EQ(Listing(), "Vemo.exe=new program;VemoHelper.exe=old helper;mine.txt=kept;");
}

// Damaged journals (mutations of a real one, names leading out, one over the size cap) never
// touch a file outside the program folder and never report a clean take-back they did not do.
TEST_F(UpdateFilesTest, DamagedJournalsStayInsideTheProgramFolder)
{
    ASSERT_TRUE(WriteFileBytes(m_scratch / L"outside.txt", std::string("outside")));
    ASSERT_TRUE(WriteFileBytes(m_scratch / L"outside.txt.vemo-old-1", std::string("old outside")));
    int calls = 0;
    InstallFolderTree(m_source, m_target, [](const std::wstring&, void* c) {
        return ++*static_cast<int*>(c) == 2 ? helper::QV_PLACE_STEP::Stop : helper::QV_PLACE_STEP::Go;
    }, &calls);
    const std::string real = ReadFileBytes(m_target + helper::kInstallJournalName);
    ASSERT_NE(real.find("VemoUpdateJournal 1\n"), std::string::npos);
    std::vector<std::string> journals = {
        "VemoUpdateJournal 1\nO 1\nA ..\\outside.txt\n",
        "VemoUpdateJournal 1\nO 1\nA C:\\outside.txt\n",
        "VemoUpdateJournal 1\nO 1\nS \\outside.txt\n",
        "VemoUpdateJournal 1\nO 1\nF ..\\\n",
        "VemoUpdateJournal 1\nO ..\\..\\x\nA Vemo.exe\n",
        "VemoUpdateJournal 1\n" + std::string(helper::kMaxJournalBytes, 'S'),
    };
    std::mt19937 random(51);
    for (int i = 0; i < 200; ++i)
        journals.push_back(MutatedBytes(real, random));
    for (const std::string& journal : journals) {
        ASSERT_TRUE(WriteFileBytes(m_target + helper::kInstallJournalName, journal));
        helper::RecoverUnfinishedInstall(m_target);
        EXPECT_EQ(ReadFileBytes(m_scratch / L"outside.txt"), "outside");
        EXPECT_EQ(ReadFileBytes(m_scratch / L"outside.txt.vemo-old-1"), "old outside");
    }
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(WriteFileBytes(m_target + helper::kInstallJournalName, journals[i]));
        EXPECT_EQ(helper::RecoverUnfinishedInstall(m_target).what, helper::QV_RECOVERY::Failed) << i;
    }
}

}  // namespace
