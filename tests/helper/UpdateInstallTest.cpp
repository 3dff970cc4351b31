// The helper's update job over a scratch program folder: a good archive replaces the files and
// records the version after the editor closed; a damaged, climbing or wrong archive, a wrong hash,
// a bad argument or an editor that stays open leave the program folder byte for byte as it was.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/Folders.h"
#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "helper/UpdateDownload.h"
#include "helper/UpdateFiles.h"
#include "helper/UpdateInstall.h"
#include "resources/HelperIds.h"
#include "tests/helper/EditorStandIn.h"
#include "tests/helper/TestSigner.h"
#include "tests/helper/ZipFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

using helper::QV_UPDATE_OUTCOME;
using helper::QV_UPDATE_PLACES;
using helper::RunUpdateFromLocal;
using helper::RunUpdateFromServer;

namespace {

constexpr wchar_t kUninstall[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{6E3B7F15-A942-4C0D-8E57-91F2D03A6C4B}_is1";

std::wstring ReadUninstallValue(const wchar_t* name)
{
    wchar_t value[256] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kUninstall, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return L"";
    return value;
}

// A window whose program folder cannot be found out, as for a process the helper may not ask.
HWND g_unreadableEditor = nullptr;
// The folder every editor is taken to run from, as for a stand-in that runs a copy of its own.
std::wstring g_folderOfEveryEditor;
std::wstring FolderHidingOneEditor(HWND window)
{
    return window == g_unreadableEditor ? std::wstring() : helper::ProgramFolderOf(window);
}

class UpdateInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_places.programFolder = m_scratch / L"Program\\";
        m_places.settingsFolder = m_scratch / L"Settings\\";
        m_places.closeTimeoutMs = 3000;
        ASSERT_TRUE(TestSigner::Get().Ready());
        m_places.signingKey = &TestSigner::Get().Key();
        ASSERT_TRUE(CreateDirectoryW(m_places.programFolder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(m_places.settingsFolder.c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"Vemo.exe", std::string("old program")));
        ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"VemoHelper.exe", std::string("old helper")));
        // A real program with the program's version block stands for the new editor.
        ASSERT_TRUE(ReadFileInto(GetModuleFolder() + L"VemoHelper.exe", m_newProgram));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstall, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void TearDown() override { RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstall); }

    std::string Program() const
    {
        return ReadFileBytes(m_places.programFolder + L"Vemo.exe").substr(0, 16) + "|" +
               ReadFileBytes(m_places.programFolder + L"VemoHelper.exe");
    }
    ZipEntries Good() const { return {{"Vemo/Vemo.exe", m_newProgram}, {"Vemo/VemoHelper.exe", "new helper"}}; }

    ScratchFolder m_scratch;
    QV_UPDATE_PLACES m_places;
    std::string m_newProgram;
};

TEST_F(UpdateInstallTest, LocalArchiveInstallsAfterTheEditorClosed)
{
    // The editor of the program being updated closes; one run from another folder is another
    // installation and is not asked (it would close when asked).
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    EditorStandIn elsewhere(L"answer", "");
    ASSERT_TRUE(editor.Ready());
    ASSERT_TRUE(elsewhere.Ready());
    const std::wstring archive = m_scratch / L"my update.zip";
    ASSERT_TRUE(WriteSignedZip(archive, Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, L"\"" + archive + L"\"", nullptr), QV_UPDATE_OUTCOME::Installed);
    EXPECT_FALSE(IsWindow(editor.Window()));
    EXPECT_TRUE(IsWindow(elsewhere.Window()));
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"Vemo.exe"), m_newProgram);
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"VemoHelper.exe"), "new helper");
    EXPECT_EQ(GetFileAttributesW((m_places.settingsFolder + L"temp\\UpdateFile\\Unzip").c_str()),
              INVALID_FILE_ATTRIBUTES);
    const std::wstring version = GetProgramVersion(false, true, (m_places.programFolder + L"Vemo.exe").c_str());
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(ReadUninstallValue(L"DisplayVersion"), version);
    EXPECT_EQ(ReadUninstallValue(L"DisplayName"), L"Vemo(x64) バージョン " + version);
}

// The program with its file version set to major.0.0.0 (the fixed part of its version block).
std::string WithMajorVersion(std::string program, WORD major)
{
    const std::string signature("\xBD\x04\xEF\xFE", 4);
    // The resources come last in the file; the program's code may hold the same four bytes.
    const size_t at = program.rfind(signature);
    if (at == std::string::npos || at + 16 > program.size())
        return {};
    const DWORD high = static_cast<DWORD>(major) << 16;
    memcpy(&program[at + 8], &high, 4);
    const DWORD low = 0;
    memcpy(&program[at + 12], &low, 4);
    return program;
}

struct OlderQuestion {
    int asked = 0;
    std::wstring archive, offered, installed;
    bool answer = false;
} g_olderQuestion;

// An archive whose program is not newer than the installed one would put an older release back:
// the user is asked, with both versions and the archive named, and "no" keeps the program.
TEST_F(UpdateInstallTest, AnArchiveNoNewerThanTheProgramIsInstalledOnlyWhenTheUserSaysSo)
{
    const std::string one = WithMajorVersion(m_newProgram, 1);
    const std::string two = WithMajorVersion(m_newProgram, 2);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    const struct {
        const char* what;
        const std::string& installed;
        const std::string& offered;
        bool answer;
        bool asked;
        QV_UPDATE_OUTCOME expected;
    } cases[] = {
        {"older, kept", two, one, false, true, QV_UPDATE_OUTCOME::NotNewer},
        {"older, the user wants it", two, one, true, true, QV_UPDATE_OUTCOME::Installed},
        {"the same version, kept", one, one, false, true, QV_UPDATE_OUTCOME::NotNewer},
        {"newer", one, two, false, false, QV_UPDATE_OUTCOME::Installed},
    };
    m_places.askInstallOlder = [](const std::wstring& archive, const std::wstring& offered,
                                  const std::wstring& installed) {
        ++g_olderQuestion.asked;
        g_olderQuestion.archive = archive;
        g_olderQuestion.offered = offered;
        g_olderQuestion.installed = installed;
        return g_olderQuestion.answer;
    };
    for (const auto& c : cases) {
        // An editor of the folder runs; its program is renamed aside (as Windows allows for a
        // running program) to make room for the installed version the case needs.
        EditorStandIn editor(L"answer", "", m_places.programFolder);
        ASSERT_TRUE(editor.Ready()) << c.what;
        DeleteFileW((m_places.programFolder + L"Vemo-running.exe").c_str());
        ASSERT_TRUE(MoveFileW((m_places.programFolder + L"Vemo.exe").c_str(),
                              (m_places.programFolder + L"Vemo-running.exe").c_str()))
            << c.what;
        ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"Vemo.exe", c.installed)) << c.what;
        ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"VemoHelper.exe", std::string("old helper"))) << c.what;
        const std::wstring archive = m_scratch / L"release.zip";
        ASSERT_TRUE(WriteSignedZip(archive, {{"Vemo/Vemo.exe", c.offered}, {"Vemo/VemoHelper.exe", "new helper"}}))
            << c.what;
        g_olderQuestion = OlderQuestion();
        g_olderQuestion.answer = c.answer;
        EXPECT_EQ(RunUpdateFromLocal(m_places, L"\"" + archive + L"\"", nullptr), c.expected) << c.what;
        EXPECT_EQ(g_olderQuestion.asked, c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_EQ(g_olderQuestion.archive, archive) << c.what;
            EXPECT_EQ(g_olderQuestion.offered, &c.offered == &one ? L"1.0.0" : L"2.0.0") << c.what;
            EXPECT_EQ(g_olderQuestion.installed, &c.installed == &one ? L"1.0.0" : L"2.0.0") << c.what;
        }
        const bool installed = c.expected == QV_UPDATE_OUTCOME::Installed;
        // The user who keeps the program was not asked to close anything first.
        EXPECT_EQ(IsWindow(editor.Window()) != FALSE, !installed) << c.what;
        EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"Vemo.exe"), installed ? c.offered : c.installed) << c.what;
        EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"VemoHelper.exe"), installed ? "new helper" : "old helper")
            << c.what;
        EXPECT_EQ(GetFileAttributesW((m_places.settingsFolder + L"temp\\UpdateFile\\Unzip").c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << c.what;
    }
    // The running helper asks with a question box whose default answer keeps the installed program.
    m_places.askInstallOlder = nullptr;
    ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"Vemo.exe", two));
    const std::wstring archive = m_scratch / L"release.zip";
    ASSERT_TRUE(WriteSignedZip(archive, {{"Vemo/Vemo.exe", one}, {"Vemo/VemoHelper.exe", "new helper"}}));
    const std::wstring caption = LoadResourceString(IDS_UPDATE_CAPTION);
    LONG defaultButton = 0;
    // Looks until the update returns: a question shown late on a loaded machine is still answered.
    std::atomic<bool> returned{false};
    std::thread answer([&] {
        HWND box = nullptr;
        while (!box && !returned) {
            Sleep(50);
            box = FindWindowW(L"#32770", caption.c_str());
        }
        if (!box)
            return;
        Sleep(300);
        defaultButton = GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE) & 0x0F;
        wchar_t shots[MAX_PATH] = {};
        if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH))
            SaveWindowPicture(box, L"update-ask-not-newer.bmp");
        PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    EXPECT_EQ(RunUpdateFromLocal(m_places, L"\"" + archive + L"\"", nullptr), QV_UPDATE_OUTCOME::NotNewer);
    returned = true;
    answer.join();
    EXPECT_EQ(defaultButton, BS_DEFPUSHBUTTON);
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"Vemo.exe"), two);
}

TEST_F(UpdateInstallTest, BadLocalArchivesLeaveTheProgramAsItWas)
{
    const std::string before = Program();
    std::string good;
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"good.zip", Good()));
    ASSERT_TRUE(ReadFileInto(m_scratch / L"good.zip", good));
    std::string damaged = good;
    damaged[damaged.find("new helper")] = 'N';
    struct Case {
        const char* what;
        ZipEntries entries;
        std::string bytes;  // instead of the entries when set
        QV_UPDATE_OUTCOME outcome;
    } cases[] = {
        {"climbs out", {{"Vemo/Vemo.exe", "x"}, {"Vemo/VemoHelper.exe", "new helper"}, {"../../Program/Vemo.exe", "evil"}}, "",
         QV_UPDATE_OUTCOME::UnpackFailed},
        {"damaged", {}, damaged, QV_UPDATE_OUTCOME::UnpackFailed},
        {"no program in it", {{"Other/Vemo.exe", "x"}}, "", QV_UPDATE_OUTCOME::WrongArchive},
        {"no zip", {}, "<html>", QV_UPDATE_OUTCOME::UnpackFailed},
    };
    for (const auto& c : cases) {
        const std::wstring archive = m_scratch / L"bad.zip";
        if (c.bytes.empty())
            ASSERT_TRUE(WriteSignedZip(archive, c.entries)) << c.what;
        else
            ASSERT_TRUE(WriteFileBytes(archive, c.bytes) && TestSigner::Get().SignFile(archive)) << c.what;
        EXPECT_EQ(RunUpdateFromLocal(m_places, archive, nullptr), c.outcome) << c.what;
        EXPECT_EQ(Program(), before) << c.what;
        EXPECT_EQ(ReadUninstallValue(L"DisplayVersion"), L"") << c.what;
    }
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"missing.zip", nullptr), QV_UPDATE_OUTCOME::UnpackFailed);
    EXPECT_EQ(RunUpdateFromLocal(m_places, L"", nullptr), QV_UPDATE_OUTCOME::BadArgument);
    EXPECT_EQ(Program(), before);
}

TEST_F(UpdateInstallTest, LeftoverInTheUnpackFolderIsNeverInstalled)
{
    // A file left from an earlier run that cannot be deleted must not ride along with the archive.
    const std::wstring leftover = m_places.settingsFolder + L"temp\\UpdateFile\\Unzip\\Vemo\\";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, leftover.c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteFileBytes(leftover + L"extra.dll", std::string("not from the archive")));
    HANDLE held = CreateFileW((leftover + L"extra.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::UnpackFailed);
    CloseHandle(held);
    EXPECT_EQ(GetFileAttributesW((m_places.programFolder + L"extra.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Program(), before);
}

// The unpack folder lies where the user may write: a program of the user that changes the
// unpacked files before they are copied must not get its files into the program folder.
TEST_F(UpdateInstallTest, UnpackedFilesChangedBeforeTheCopyAreNeverInstalled)
{
    struct Case {
        const char* what;
        void (*change)(const std::wstring& unpackFolder);
    } cases[] = {
        {"program rewritten",
         [](const std::wstring& unpack) { WriteFileBytes(unpack + L"Vemo\\Vemo.exe", std::string("evil")); }},
        {"file added",
         [](const std::wstring& unpack) { WriteFileBytes(unpack + L"Vemo\\extra.dll", std::string("evil")); }},
        {"folder swapped",
         [](const std::wstring& unpack) {
             MoveFileW((unpack + L"Vemo").c_str(), (unpack + L"Away").c_str());
             CreateDirectoryW((unpack + L"Vemo").c_str(), nullptr);
             WriteFileBytes(unpack + L"Vemo\\Vemo.exe", std::string("evil"));
         }},
    };
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    const std::string before = Program();
    for (const auto& c : cases) {
        m_places.afterUnpack = c.change;
        EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::UnpackFailed)
            << c.what;
        EXPECT_EQ(Program(), before) << c.what;
        EXPECT_EQ(GetFileAttributesW((m_places.programFolder + L"extra.dll").c_str()), INVALID_FILE_ATTRIBUTES)
            << c.what;
    }
}

TEST_F(UpdateInstallTest, LinkedWorkFolderIsRefused)
{
    // The work folder lies where the user may write; a link there would steer the helper's
    // writes and deletes elsewhere.
    const std::wstring elsewhere = m_scratch / L"Elsewhere";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((m_places.settingsFolder + L"temp").c_str(), nullptr));
    const std::wstring link = m_places.settingsFolder + L"temp\\UpdateFile";
    // Some systems take only one of the two forms of target.
    WIN32_FIND_DATAW entry;
    bool made = false;
    for (const std::wstring& target : {elsewhere, std::wstring(L"..\\..\\Elsewhere")}) {
        RemoveDirectoryW(link.c_str());
        if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            continue;
        HANDLE find = FindFirstFileW(link.c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            made = true;
            break;
        }
    }
    // Wine 8 refuses junctions (FSCTL_SET_REPARSE_POINT: ERROR_NOT_SUPPORTED), and the symbolic link
    // it makes is not listed by FindFirstFileW or GetFileAttributesW, so no folder link there is
    // one the system reports; the check is seen to work on Windows only.
    if (!made)
        GTEST_SKIP() << "this system makes no folder link that it reports as one";
    ASSERT_NE(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::UnpackFailed);
    EXPECT_EQ(Program(), before);
    EXPECT_EQ(GetFileAttributesW((elsewhere + L"\\Unzip").c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(link.c_str());
}

TEST_F(UpdateInstallTest, UnusableLocalArchiveClosesNoEditor)
{
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    struct Case {
        const char* what;
        ZipEntries entries;
        std::string bytes;  // instead of the entries when set
        QV_UPDATE_OUTCOME outcome;
    } cases[] = {
        {"no zip", {}, "<html>", QV_UPDATE_OUTCOME::UnpackFailed},
        {"no program in it", {{"Other/Vemo.exe", "x"}}, "", QV_UPDATE_OUTCOME::WrongArchive},
    };
    for (const auto& c : cases) {
        const std::wstring archive = m_scratch / L"bad.zip";
        if (c.bytes.empty())
            ASSERT_TRUE(WriteSignedZip(archive, c.entries)) << c.what;
        else
            ASSERT_TRUE(WriteFileBytes(archive, c.bytes)) << c.what;
        EXPECT_EQ(RunUpdateFromLocal(m_places, archive, nullptr), c.outcome) << c.what;
        EXPECT_TRUE(IsWindow(editor.Window())) << c.what;
    }
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"missing.zip", nullptr), QV_UPDATE_OUTCOME::UnpackFailed);
    EXPECT_TRUE(IsWindow(editor.Window()));
}

// A signed archive with two entries of one name (the later one would have won), or more entries
// or bytes than any release holds: refused with a message that says why, before anything is
// unpacked and before the editor is asked to close; the program stays as it was.
TEST_F(UpdateInstallTest, ArchivesNoReleaseLooksLikeAreRefusedBeforeAnythingIsUnpacked)
{
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    const std::string before = Program();
    ZipEntries many = Good();
    for (uint32_t i = 0; i < helper::kMaxEntries; ++i)
        many.push_back({"Vemo/empty" + std::to_string(i), ""});
    std::string large;
    ASSERT_TRUE(WriteZip(m_scratch / L"large.zip", Good()));
    ASSERT_TRUE(ReadFileInto(m_scratch / L"large.zip", large));
    const size_t directory = large.rfind("PK\x01\x02");  // the last entry's, "Vemo/VemoHelper.exe"
    ASSERT_NE(directory, std::string::npos);
    const uint32_t claimed = 0x50000000;
    memcpy(&large[directory + 24], &claimed, 4);
    struct Case {
        const char* what;
        ZipEntries entries;
        std::string bytes;  // instead of the entries when set
        QV_UPDATE_OUTCOME outcome;
        const wchar_t* named;  // a part of the message
    } cases[] = {
        {"a name twice", {{"Vemo/Vemo.exe", m_newProgram}, {"Vemo/VemoHelper.exe", "new helper"}, {"vemo\\VEMOHELPER.exe", "evil"}},
         "", QV_UPDATE_OUTCOME::RepeatedEntry, L"vemo\\VEMOHELPER.exe"},
        {"too many entries", many, "", QV_UPDATE_OUTCOME::TooManyEntries, L"5000"},
        {"too large", {}, large, QV_UPDATE_OUTCOME::ArchiveTooLarge, L"1024 MB"},
    };
    for (const auto& c : cases) {
        const std::wstring archive = m_scratch / L"hostile.zip";
        if (c.bytes.empty())
            ASSERT_TRUE(WriteSignedZip(archive, c.entries)) << c.what;
        else
            ASSERT_TRUE(WriteFileBytes(archive, c.bytes) && TestSigner::Get().SignFile(archive)) << c.what;
        helper::QV_UPDATE_REPORT report;
        EXPECT_EQ(RunUpdateFromLocal(m_places, archive, nullptr, &report), c.outcome) << c.what;
        EXPECT_TRUE(IsWindow(editor.Window())) << c.what;
        EXPECT_EQ(Program(), before) << c.what;
        EXPECT_EQ(GetFileAttributesW((m_places.settingsFolder + L"temp\\UpdateFile\\Unzip").c_str()),
                  INVALID_FILE_ATTRIBUTES)
            << c.what;
        const std::wstring text = helper::UpdateOutcomeText(c.outcome, false, m_places, report);
        EXPECT_NE(text.find(c.named), std::wstring::npos) << c.what;
        EXPECT_NE(text.find(archive), std::wstring::npos) << c.what;
    }
}

// An archive whose signature is missing, damaged or by another key than the trusted one, or that
// changed after it was signed, is refused before any editor is asked to close, and the message names the archive.
TEST_F(UpdateInstallTest, ArchiveWithoutItsSignatureIsRefusedBeforeAnyEditorCloses)
{
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    const std::wstring archive = m_scratch / L"u.zip";
    const std::wstring signature = archive + helper::kSignatureSuffix;
    ASSERT_TRUE(WriteZip(archive, Good()));
    const std::vector<uint8_t> good = TestSigner::Get().SignFileBytes(archive);
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> damaged = good;
    damaged[7] ^= 0x10;
    std::string changed;
    ASSERT_TRUE(ReadFileInto(archive, changed));
    changed[changed.find("new helper")] = 'N';  // stored entries: the bytes lie in the archive as they are
    const std::string before = Program();
    struct Case {
        const char* what;
        std::vector<uint8_t> signature;
        bool write;
        const std::string* archiveBytes;  // instead of the good archive when set
    } cases[] = {
        {"missing", {}, false, nullptr},
        {"damaged", damaged, true, nullptr},
        {"cut", std::vector<uint8_t>(good.begin(), good.end() - 1), true, nullptr},
        {"not a signature", std::vector<uint8_t>(64, 1), true, nullptr},
        {"archive changed after signing", good, true, &changed},
    };
    for (const auto& c : cases) {
        DeleteFileW(signature.c_str());
        if (c.write) {
            ASSERT_TRUE(TestSigner::WriteSignature(signature, c.signature)) << c.what;
        }
        if (c.archiveBytes) {
            ASSERT_TRUE(WriteFileBytes(archive, *c.archiveBytes)) << c.what;
        }
        helper::QV_UPDATE_REPORT report;
        EXPECT_EQ(RunUpdateFromLocal(m_places, archive, nullptr, &report), QV_UPDATE_OUTCOME::BadSignature) << c.what;
        EXPECT_TRUE(IsWindow(editor.Window())) << c.what;
        EXPECT_EQ(Program(), before) << c.what;
        const std::wstring text = helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::BadSignature, false, m_places, report);
        EXPECT_NE(text.find(archive), std::wstring::npos) << c.what;
    }
    // The shipped helper trusts only its own key, never the test's.
    ASSERT_TRUE(WriteSignedZip(archive, Good()));
    m_places.signingKey = nullptr;
    EXPECT_EQ(RunUpdateFromLocal(m_places, archive, nullptr), QV_UPDATE_OUTCOME::BadSignature);
    EXPECT_EQ(Program(), before);
}

// An editor whose program folder cannot be found out may be one of this folder's or another
// installation's: it is not asked to close, and the update stops naming it instead of
// replacing files that may be in use.
TEST_F(UpdateInstallTest, EditorOfAnUnknownFolderIsNeitherClosedNorPassedOver)
{
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    g_unreadableEditor = editor.Window();
    const helper::QV_PROGRAM_FRAMES frames = helper::FindEditorsOfProgram(m_places.programFolder, FolderHidingOneEditor);
    EXPECT_TRUE(frames.ours.empty());
    EXPECT_EQ(frames.unknown, std::vector<HWND>{editor.Window()});
    helper::QV_UPDATE_REPORT report;
    EXPECT_EQ(helper::CloseRunningEditors(m_places.programFolder, 3000, &report, FolderHidingOneEditor),
              QV_UPDATE_OUTCOME::EditorUnknown);
    Sleep(300);
    EXPECT_TRUE(IsWindow(editor.Window()));
    EXPECT_FALSE(report.editorsClosed);
    wchar_t title[256] = L"";
    GetWindowTextW(editor.Window(), title, 256);
    const std::wstring text = helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::EditorUnknown, false, m_places, report);
    EXPECT_NE(text.find(std::wstring(L"\n") + title), std::wstring::npos);
    g_unreadableEditor = nullptr;
    // Once its folder is known to be this one, it is asked like any other.
    EXPECT_EQ(helper::CloseRunningEditors(m_places.programFolder, 3000, &report), QV_UPDATE_OUTCOME::Installed);
    EXPECT_FALSE(IsWindow(editor.Window()));
}

TEST_F(UpdateInstallTest, FileInUseTellsOfTheWindowsRestart)
{
    HANDLE held = CreateFileW((m_places.programFolder + L"VemoHelper.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::InstalledAtRestart);
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"Vemo.exe"), m_newProgram);
}

TEST_F(UpdateInstallTest, SecondUpdateJobIsRefused)
{
    // A job of another helper holds the mutex; this one must not touch the shared folders.
    HANDLE other = nullptr;
    std::thread holder([&] { other = CreateMutexW(nullptr, TRUE, helper::kUpdateJobMutex); });
    holder.join();
    ASSERT_NE(other, nullptr);
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::Busy);
    EXPECT_EQ(RunUpdateFromServer(m_places, L"x", nullptr), QV_UPDATE_OUTCOME::Busy);
    EXPECT_EQ(Program(), before);
    CloseHandle(other);
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::Installed);
}

TEST_F(UpdateInstallTest, EditorThatStaysOpenStopsTheUpdate)
{
    EditorStandIn editor(L"refuse", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::EditorsOpen);
    EXPECT_EQ(Program(), before);
}

// An editor in the middle of its own work (a dialog open) is asked again until the time-out;
// then the update stops with nothing changed, names that editor, and reports that another had
// closed for it (it is started again).
TEST_F(UpdateInstallTest, EditorBusyPastTheTimeOutStopsTheUpdate)
{
    EditorStandIn busy(L"busy", "", m_places.programFolder);
    EditorStandIn closing(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(busy.Ready());
    ASSERT_TRUE(closing.Ready());
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    helper::QV_UPDATE_REPORT report;
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr, &report), QV_UPDATE_OUTCOME::EditorBusy);
    EXPECT_EQ(Program(), before);
    EXPECT_TRUE(IsWindow(busy.Window()));
    EXPECT_FALSE(IsWindow(closing.Window()));
    // A hung window is named too, with its process id to tell two of the same title apart.
    DWORD process = 0;
    GetWindowThreadProcessId(busy.Window(), &process);
    EXPECT_EQ(report.busyEditor, L"SettingsEditorStandin (PID " + std::to_wstring(process) + L")");
    EXPECT_TRUE(report.editorsClosed);
}

// An editor whose user answered its questions and whose save then holds its thread past the
// time-out is still waited for: it closes, and the update goes on.
TEST_F(UpdateInstallTest, EditorSavingPastTheTimeOutIsWaitedFor)
{
    m_places.closeTimeoutMs = 1000;
    EditorStandIn editor(L"slow", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::Installed);
    EXPECT_FALSE(IsWindow(editor.Window()));
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"VemoHelper.exe"), "new helper");
}

// An install cut short earlier whose old file cannot be put back stops the next update before
// anything is closed or installed, and the message names the folder and the file to restore.
TEST_F(UpdateInstallTest, UnfinishedInstallThatCannotBeTakenBackStopsTheNextUpdate)
{
    ASSERT_TRUE(WriteFileBytes(m_places.programFolder + L"Vemo.exe.vemo-old-5", std::string("older program")));
    ASSERT_TRUE(WriteFileBytes(m_places.programFolder + helper::kInstallJournalName,
                               std::string("VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n")));
    HANDLE held = CreateFileW((m_places.programFolder + L"Vemo.exe.vemo-old-5").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string before = Program();
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    helper::QV_UPDATE_REPORT report;
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr, &report), QV_UPDATE_OUTCOME::TakeBackFailed);
    EXPECT_EQ(Program(), before);
    ASSERT_EQ(report.notRestored.size(), 1u);
    const std::wstring text = helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::TakeBackFailed, false, m_places, report);
    EXPECT_NE(text.find(m_places.programFolder + L" "), std::wstring::npos);
    EXPECT_NE(text.find(m_places.programFolder + L"Vemo.exe\n    ← " + m_places.programFolder + L"Vemo.exe.vemo-old-5"),
              std::wstring::npos);
    // The user learns that the update they asked for was not installed either.
    EXPECT_NE(text.find(LoadResourceString(IDS_UPDATE_NOT_INSTALLED_AFTER_LEFTOVER)), std::wstring::npos);
    CloseHandle(held);
    // Free again, the next update takes the old install back first and then installs.
    EXPECT_EQ(RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr), QV_UPDATE_OUTCOME::Installed);
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"Vemo.exe"), m_newProgram);
}

// An install cut short whose new Vemo.exe was started since: the next update first closes that
// editor, so its program can be put back, and then installs.
TEST_F(UpdateInstallTest, UnfinishedInstallIsTakenBackOnceTheEditorsAreClosed)
{
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    const std::wstring folder = m_places.programFolder;
    ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe.vemo-old-5", std::string("old program")));
    ASSERT_TRUE(WriteFileBytes(folder + L"VemoHelper.exe.vemo-old-5", std::string("old helper")));
    ASSERT_TRUE(WriteFileBytes(folder + L"VemoHelper.exe", std::string("cut-short helper")));
    ASSERT_TRUE(WriteFileBytes(folder + helper::kInstallJournalName,
                               std::string("VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n"
                                           "S VemoHelper.exe\nA VemoHelper.exe\nP VemoHelper.exe\n")));
    // The running program's file cannot be replaced (Windows keeps a running program's file) until
    // its editor has ended.
    HANDLE running = CreateFileW((folder + L"Vemo.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    std::thread release([&] {
        while (IsWindow(editor.Window()))
            Sleep(20);
        CloseHandle(running);
    });
    ASSERT_TRUE(WriteSignedZip(m_scratch / L"u.zip", Good()));
    helper::QV_UPDATE_REPORT report;
    const QV_UPDATE_OUTCOME outcome = RunUpdateFromLocal(m_places, m_scratch / L"u.zip", nullptr, &report);
    if (IsWindow(editor.Window()))
        PostMessageW(editor.Window(), WM_CLOSE, 0, 0);
    release.join();
    EXPECT_EQ(outcome, QV_UPDATE_OUTCOME::Installed);
    EXPECT_TRUE(report.notRestored.empty());
    EXPECT_TRUE(ReadFileBytes(folder + L"Vemo.exe") == m_newProgram);
    EXPECT_EQ(ReadFileBytes(folder + L"VemoHelper.exe"), "new helper");
    EXPECT_EQ(GetFileAttributesW((folder + L"Vemo.exe.vemo-old-5").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An editor that found an install cut short waits for the helper: every outcome is an answer it
// can act on, and whenever the folder is not whole the user is told what to do. No row leaves
// the user with nothing, and none leaves a journal that hands over on every start without a word.
TEST_F(UpdateInstallTest, HelperFinishingForAWaitingEditorAlwaysAnswers)
{
    const std::wstring folder = m_places.programFolder;
    const std::wstring journal = folder + helper::kInstallJournalName;
    enum Hold { Nothing, JobLock, Journal, UnknownEditor };
    struct Case {
        const char* what;
        const char* journalText;  // nullptr: no journal
        Hold hold;
        DWORD expected;
        bool told;
        bool journalStays;
    } cases[] = {
        {"nothing left to do", nullptr, Nothing, kFinishUpdateWhole, false, false},
        {"finished", "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\nD\n", Nothing,
         kFinishUpdateWhole, false, false},
        {"taken back", "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n", Nothing,
         kFinishUpdateTakenBack, true, false},
        {"an update job runs", "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n", JobLock,
         kFinishUpdateBusy, false, true},
        {"journal cannot be deleted", "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\nD\n", Journal,
         kFinishUpdateFailed, true, true},
        {"not a journal", "hello", Nothing, kFinishUpdateFailed, true, true},
        {"an editor of unknown folder", "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n",
         UnknownEditor, kFinishUpdateEditorsOpen, true, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe", std::string("new program"))) << c.what;
        ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe.vemo-old-5", std::string("old program"))) << c.what;
        DeleteFileW(journal.c_str());
        if (c.journalText) {
            ASSERT_TRUE(WriteFileBytes(journal, std::string(c.journalText))) << c.what;
        }
        HANDLE held = nullptr;
        if (c.hold == JobLock) {
            std::thread holder([&] { held = CreateMutexW(nullptr, TRUE, helper::kUpdateJobMutex); });
            holder.join();
            ASSERT_NE(held, nullptr) << c.what;
        }
        if (c.hold == Journal) {
            // A scanner or a backup reads the journal and lets nobody delete it meanwhile.
            held = CreateFileW(journal.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        }
        std::unique_ptr<EditorStandIn> editor;
        if (c.hold == UnknownEditor) {
            // Its program is another copy; the one in the folder stays as the case wrote it.
            ScratchFolder elsewhere;
            editor = std::make_unique<EditorStandIn>(L"answer", "", elsewhere / L"");
            ASSERT_TRUE(editor->Ready()) << c.what;
            g_unreadableEditor = editor->Window();
        }
        std::vector<std::wstring> told;
        bool lockedWhileTelling = false;
        const DWORD answer = helper::FinishUpdateForEditor(
            folder, 3000,
            [&](const std::wstring& text, UINT) {
                // The user reads the message at leisure: other starts must not find the folder
                // busy meanwhile.
                HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, helper::kUpdateJobMutex);
                lockedWhileTelling = lock != nullptr;
                if (lock)
                    CloseHandle(lock);
                told.push_back(text);
            },
            FolderHidingOneEditor);
        g_unreadableEditor = nullptr;
        if (c.hold == JobLock)
            CloseHandle(held);
        if (c.hold == Journal)
            CloseHandle(held);
        EXPECT_EQ(answer, c.expected) << c.what;
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.what;
        if (c.told) {
            EXPECT_NE(told[0].find(folder), std::wstring::npos) << c.what;
        }
        if (c.hold == Journal) {
            EXPECT_NE(told[0].find(journal), std::wstring::npos) << c.what;
        }
        if (c.hold == UnknownEditor) {
            wchar_t title[256] = L"";
            GetWindowTextW(editor->Window(), title, 256);
            DWORD process = 0;
            GetWindowThreadProcessId(editor->Window(), &process);
            EXPECT_NE(told[0].find(std::wstring(title) + L" (PID " + std::to_wstring(process) + L")"), std::wstring::npos)
                << c.what;
            EXPECT_TRUE(IsWindow(editor->Window())) << c.what;
            // No update was asked for, and the folder was changed: the update job's own words
            // ("nothing changed", "update again") do not fit.
            EXPECT_EQ(told[0].find(L"Vemo は変更していません"), std::wstring::npos) << c.what;
            EXPECT_EQ(told[0].find(L"もう一度アップデート"), std::wstring::npos) << c.what;
        }
        EXPECT_FALSE(lockedWhileTelling) << c.what;
        EXPECT_EQ(GetFileAttributesW(journal.c_str()) != INVALID_FILE_ATTRIBUTES, c.journalStays) << c.what;
        if (c.expected == kFinishUpdateTakenBack) {
            EXPECT_EQ(ReadFileBytes(folder + L"Vemo.exe"), "old program") << c.what;
        }
    }
}

// Any other helper command (an elevated save's move, the association pages, the settings) finds a
// cut-short install: it is put right only while no editor of the folder runs, and never closes
// one, however often the folder stays a mix.
TEST_F(UpdateInstallTest, OtherHelperCommandsCloseNoEditorForACutShortInstall)
{
    const std::wstring folder = m_places.programFolder;
    const std::wstring journal = folder + helper::kInstallJournalName;
    const char* takenBack = "VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n";
    enum Editor { NoEditor, OfTheFolder, OfUnknownFolder };
    struct Case {
        const char* what;
        const char* journalText;
        Editor editor;
        bool ran;
        bool journalStays;
    } cases[] = {
        {"not a journal, an editor runs", "hello", OfTheFolder, false, true},
        {"take-back, an editor runs", takenBack, OfTheFolder, false, true},
        {"take-back, an editor of unknown folder", takenBack, OfUnknownFolder, false, true},
        {"take-back, no editor", takenBack, NoEditor, true, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe", std::string("new program"))) << c.what;
        ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe.vemo-old-5", std::string("old program"))) << c.what;
        ASSERT_TRUE(WriteFileBytes(journal, std::string(c.journalText))) << c.what;
        std::unique_ptr<EditorStandIn> editor;
        ScratchFolder elsewhere;
        if (c.editor != NoEditor) {
            // The stand-in runs its own copy; the folder's program stays as the case wrote it.
            editor = std::make_unique<EditorStandIn>(L"answer", "", elsewhere / L"");
            ASSERT_TRUE(editor->Ready()) << c.what;
            g_unreadableEditor = c.editor == OfUnknownFolder ? editor->Window() : nullptr;
        }
        const helper::QV_PROGRAM_FOLDER_OF folderOf =
            c.editor == OfTheFolder ? +[](HWND) { return g_folderOfEveryEditor; } : FolderHidingOneEditor;
        g_folderOfEveryEditor = folder;
        std::vector<std::wstring> told;
        const auto tell = [&](const std::wstring& text, UINT) { told.push_back(text); };
        // A second command finds the folder as the first left it.
        for (int run = 0; run < 2; ++run) {
            const bool ran = helper::RecoverCutShortUpdate(folder, tell, folderOf);
            EXPECT_EQ(ran, c.ran && run == 0) << c.what << " run " << run;
        }
        g_unreadableEditor = nullptr;
        if (editor) {
            EXPECT_TRUE(IsWindow(editor->Window())) << c.what;
        }
        EXPECT_EQ(told.size(), c.ran ? 1u : 0u) << c.what;
        EXPECT_EQ(GetFileAttributesW(journal.c_str()) != INVALID_FILE_ATTRIBUTES, c.journalStays) << c.what;
        EXPECT_EQ(ReadFileBytes(folder + L"Vemo.exe"), c.ran ? "old program" : "new program") << c.what;
        DeleteFileW(journal.c_str());
        DeleteFileW((folder + L"Vemo.exe.vemo-old-5").c_str());
    }
}

// The editor that waits for a take-back runs the new program file: it is renamed aside (which
// Windows allows for a running program) so the old one can go back in its place.
TEST_F(UpdateInstallTest, TakeBackPutsTheOldProgramBackWhileTheNewOneRuns)
{
    const std::wstring folder = m_places.programFolder;
    EditorStandIn running(L"answer", "", folder);
    ASSERT_TRUE(running.Ready());
    ASSERT_TRUE(WriteFileBytes(folder + L"Vemo.exe.vemo-old-5", std::string("old program")));
    ASSERT_TRUE(WriteFileBytes(folder + helper::kInstallJournalName,
                               std::string("VemoUpdateJournal 1\nO 5\nS Vemo.exe\nA Vemo.exe\nP Vemo.exe\n")));
    EXPECT_EQ(helper::RecoverUnfinishedInstall(folder).what, helper::QV_RECOVERY::TakenBack);
    EXPECT_EQ(ReadFileBytes(folder + L"Vemo.exe"), "old program");
    EXPECT_TRUE(IsWindow(running.Window()));
    EXPECT_EQ(GetFileAttributesW((folder + helper::kInstallJournalName).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The helper's messages about an editor that stays busy and an install that could not be taken
// back, as the system shows them, for a person to look at (only when VEMO_VIEW_SHOTS names a
// folder).
TEST_F(UpdateInstallTest, PicturesOfTheMessagesAboutBusyEditorsAndUnfinishedInstalls)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    m_places.programFolder = L"C:\\Program Files\\Vemo\\";
    helper::QV_UPDATE_REPORT report;
    report.busyEditor = L"メモ.txt - Vemo (PID 4242)";
    report.notRestored = {L"C:\\Program Files\\Vemo\\Vemo.exe", L"C:\\Program Files\\Vemo\\VemoHelper.exe"};
    report.oldSuffix = L".vemo-old-1dd3a5c2b4e6f708";
    report.archive = L"D:\\ダウンロード\\Vemo-1.2.4.zip";
    const std::pair<std::wstring, const wchar_t*> shots[] = {
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::EditorBusy, false, m_places, report), L"update-editor-busy.bmp"},
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::TakeBackFailed, false, m_places, report),
         L"update-take-back-failed.bmp"},
        {helper::RecoveryEditorsOpenText(m_places.programFolder), L"update-recovery-editors-open.bmp"},
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::EditorUnknown, false, m_places, report), L"update-editor-unknown.bmp"},
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::BadSignature, false, m_places, report), L"update-bad-signature.bmp"},
        {[&] {
             helper::QV_UPDATE_REPORT server;
             server.archive = L"https://update.example/vemo/Vemo-1.2.4.zip";
             return helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::SignatureMissing, true, m_places, server);
         }(),
         L"update-signature-missing.bmp"},
        {[&] {
             helper::QV_UPDATE_REPORT repeated = report;
             repeated.repeatedEntry = L"Vemo/VemoHelper.exe";
             return helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::RepeatedEntry, false, m_places, repeated);
         }(),
         L"update-repeated-entry.bmp"},
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::TooManyEntries, false, m_places, report), L"update-too-many-entries.bmp"},
        {helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::ArchiveTooLarge, false, m_places, report), L"update-archive-too-large.bmp"},
        {[&] {
             helper::QV_UPDATE_REPORT left;
             left.journalLeft = m_places.programFolder + helper::kInstallJournalName;
             return helper::UpdateOutcomeText(QV_UPDATE_OUTCOME::TakeBackFailed, false, m_places, left);
         }(),
         L"update-journal-left.bmp"},
        {helper::RecoveryEditorsOpenText(m_places.programFolder) + L"\n\n" +
             FillPlaceholder(LoadResourceString(IDS_UPDATE_RECOVERY_EDITOR_NAMED), report.busyEditor),
         L"update-recovery-editor-named.bmp"},
    };
    for (const auto& [text, name] : shots) {
        // Looked for until the box's call returns, so that a box shown late is still closed.
        std::atomic<bool> returned{false};
        std::thread box([&] {
            MessageBoxW(nullptr, text.c_str(), L"Vemo アップデート", MB_OK | MB_ICONERROR);
            returned = true;
        });
        HWND window = nullptr;
        while (!window && !returned) {
            Sleep(50);
            window = FindWindowW(L"#32770", L"Vemo アップデート");
        }
        EXPECT_NE(window, nullptr);
        if (window) {
            Sleep(300);
            SaveWindowPicture(window, name);
            PostMessageW(window, WM_COMMAND, IDOK, 0);
        }
        box.join();
    }
}

TEST_F(UpdateInstallTest, ServerArchiveNeedsItsHash)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    ScratchFolder site;
    ASSERT_TRUE(WriteSignedZip(site / L"u.zip", Good()));
    const std::wstring hash = helper::FileSha256(site / L"u.zip");
    // A signature without its archive: the archive's own download fails.
    ASSERT_TRUE(CopyFileW((site / L"u.zip.sig").c_str(), (site / L"gone.zip.sig").c_str(), FALSE));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    m_places.server = server.Root();
    const std::string before = Program();
    struct Case {
        std::wstring argument;
        QV_UPDATE_OUTCOME outcome;
    } cases[] = {
        {MakeServerUpdateArgument(server.Url(L"/u.zip"), std::wstring(64, L'a')), QV_UPDATE_OUTCOME::WrongArchive},
        {MakeServerUpdateArgument(server.Url(L"/gone.zip"), hash), QV_UPDATE_OUTCOME::DownloadFailed},
        {server.Url(L"/u.zip"), QV_UPDATE_OUTCOME::BadArgument},
        {MakeServerUpdateArgument(L"https://elsewhere.example/u.zip", hash), QV_UPDATE_OUTCOME::BadArgument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunUpdateFromServer(m_places, c.argument, nullptr), c.outcome) << static_cast<int>(&c - cases);
        EXPECT_EQ(Program(), before) << static_cast<int>(&c - cases);
    }
    EXPECT_EQ(RunUpdateFromServer(m_places, MakeServerUpdateArgument(server.Url(L"/u.zip"), hash), nullptr),
              QV_UPDATE_OUTCOME::Installed);
    EXPECT_EQ(ReadFileBytes(m_places.programFolder + L"VemoHelper.exe"), "new helper");
    EXPECT_EQ(ReadFileBytes(m_places.settingsFolder + L"temp\\UpdateFile\\Update.zip"), ReadFileBytes(site / L"u.zip"));
}

// A server (or its account) taken over gives its own archive with that archive's true hash:
// without the release key's signature beside it, it is refused; a signature too long to be one
// is not read on; a signature left in the work folder by an earlier update is never reused.
TEST_F(UpdateInstallTest, ServerArchiveNeedsItsSignature)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    ScratchFolder site;
    ASSERT_TRUE(WriteSignedZip(site / L"u.zip", Good()));
    ASSERT_TRUE(WriteZip(site / L"evil.zip", {{"Vemo/Vemo.exe", "evil"}, {"Vemo/VemoHelper.exe", "evil helper"}}));
    ASSERT_TRUE(CopyFileW((site / L"evil.zip").c_str(), (site / L"swapped.zip").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((site / L"u.zip.sig").c_str(), (site / L"swapped.zip.sig").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((site / L"evil.zip").c_str(), (site / L"long.zip").c_str(), FALSE));
    std::string longSignature = ReadFileBytes(site / L"u.zip.sig");
    longSignature += std::string(1 << 20, 'x');
    ASSERT_TRUE(WriteFileBytes(site / L"long.zip.sig", longSignature));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    m_places.server = server.Root();
    ASSERT_EQ(RunUpdateFromServer(m_places, MakeServerUpdateArgument(server.Url(L"/u.zip"), helper::FileSha256(site / L"u.zip")),
                                  nullptr),
              QV_UPDATE_OUTCOME::Installed);
    const std::string before = Program();
    // A signature that cannot be fetched is told as such, before any editor closes and without
    // the archive fetched (the rows that get one come last: the archive is fetched, and checked,
    // once they closed). Nothing of a refused job stays in the work folder.
    EditorStandIn editor(L"answer", "", m_places.programFolder);
    ASSERT_TRUE(editor.Ready());
    const std::wstring work = m_places.settingsFolder + L"temp\\UpdateFile\\";
    const struct {
        const wchar_t* address;
        const wchar_t* file;
        QV_UPDATE_OUTCOME expected;
    } cases[] = {
        {L"/evil.zip", L"evil.zip", QV_UPDATE_OUTCOME::SignatureMissing},       // no signature on the server
        {L"/sig503/u.zip", L"u.zip", QV_UPDATE_OUTCOME::SignatureUnreadable},  // the server fails
        {L"/sigcut/u.zip", L"u.zip", QV_UPDATE_OUTCOME::SignatureUnreadable},  // the connection breaks
        // Anything but a signature's 64 bytes (a login page of a hotel's network, a proxy's error
        // page) is no signature from the server: not read as a forged one.
        {L"/long.zip", L"long.zip", QV_UPDATE_OUTCOME::SignatureUnreadable},
        {L"/swapped.zip", L"swapped.zip", QV_UPDATE_OUTCOME::BadSignature},
    };
    for (const auto& c : cases) {
        const std::wstring argument = MakeServerUpdateArgument(server.Url(c.address), helper::FileSha256(site / c.file));
        helper::QV_UPDATE_REPORT report;
        EXPECT_EQ(RunUpdateFromServer(m_places, argument, nullptr, &report), c.expected) << c.address;
        EXPECT_EQ(Program(), before) << c.address;
        for (const wchar_t* left : {L"Update.zip", L"Update.zip.sig", L"Update.zip.part"})
            EXPECT_EQ(GetFileAttributesW((work + left).c_str()), INVALID_FILE_ATTRIBUTES) << c.address << L" " << left;
        if (c.expected != QV_UPDATE_OUTCOME::BadSignature) {
            EXPECT_TRUE(IsWindow(editor.Window())) << c.address;
            // The message names the signature, and says the archive was not fetched.
            const std::wstring text = helper::UpdateOutcomeText(c.expected, true, m_places, report);
            EXPECT_NE(text.find(server.Url(c.address) + L".sig"), std::wstring::npos) << c.address;
            EXPECT_EQ(text.find(LoadResourceString(IDS_UPDATE_DOWNLOAD_FAILED)), std::wstring::npos) << c.address;
        }
    }
}

// The helper's window on the screen while a job runs is its progress window: a refusal is told in
// a message owned by it and brought to the front, so that the message cannot open unseen behind
// the editor's window that started the job.
TEST_F(UpdateInstallTest, TheRefusalIsOwnedByTheProgressWindow)
{
    const std::wstring archive = m_scratch / L"u.zip";
    ASSERT_TRUE(WriteZip(archive, Good()));  // no signature beside it
    const DWORD jobThread = GetCurrentThreadId();
    std::atomic<bool> done{false};
    HWND owner = nullptr;
    bool ownerShown = false;
    DWORD ownerThread = 0;
    wchar_t ownerTitle[64] = {};
    std::thread watcher([&] {
        // The message is the one window of the job's own thread that has an OK button.
        HWND box = nullptr;
        for (int i = 0; i < 400 && !box && !done; ++i) {
            Sleep(25);
            EnumThreadWindows(
                jobThread,
                [](HWND window, LPARAM found) {
                    if (!GetDlgItem(window, IDOK) || !IsWindowVisible(window))
                        return TRUE;
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
        }
        if (!box)
            return;
        owner = GetWindow(box, GW_OWNER);
        ownerShown = owner && IsWindowVisible(owner);
        ownerThread = owner ? GetWindowThreadProcessId(owner, nullptr) : 0;
        if (owner)
            GetWindowTextW(owner, ownerTitle, 64);
        wchar_t shots[MAX_PATH] = {};
        if (owner && GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH)) {
            Sleep(300);  // for a person to look at: the box has painted
            RECT a{}, b{}, both{};
            GetWindowRect(box, &a);
            GetWindowRect(owner, &b);
            UnionRect(&both, &a, &b);
            HBITMAP bitmap = CaptureScreen(both);
            SaveBitmap(bitmap, std::wstring(shots) + L"\\update-refusal-over-progress.bmp");
            DeleteObject(bitmap);
        }
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    helper::QV_UPDATE_REPORT report;
    EXPECT_EQ(helper::RunUpdateWithProgress(m_places, false, archive, &report), QV_UPDATE_OUTCOME::BadSignature);
    done = true;
    watcher.join();
    ASSERT_NE(owner, nullptr) << "the message has no owner";
    EXPECT_TRUE(ownerShown);
    EXPECT_NE(ownerThread, jobThread) << "the progress window runs on its own thread";
    EXPECT_STREQ(ownerTitle, L"Vemo アップデート");
    EXPECT_FALSE(IsWindow(owner)) << "the progress window closes once the message is answered";
}

// A chosen "archive" that is no file on a disk (a pipe whose server never writes) is refused at
// once, before its signature beside it is looked at.
TEST_F(UpdateInstallTest, ArchiveThatIsNoDiskFileIsRefusedAtOnce)
{
    const std::wstring name = L"\\\\.\\pipe\\vemo-test-archive-" + std::to_wstring(GetCurrentProcessId());
    HANDLE archive = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                      nullptr);
    ASSERT_NE(archive, INVALID_HANDLE_VALUE);
    HANDLE signature = CreateNamedPipeW((name + L".sig").c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                        64, 64, 0, nullptr);
    ASSERT_NE(signature, INVALID_HANDLE_VALUE);
    const std::string before = Program();
    EXPECT_EQ(RunUpdateFromLocal(m_places, name, nullptr), QV_UPDATE_OUTCOME::UnpackFailed);
    EXPECT_EQ(Program(), before);
    CloseHandle(signature);
    CloseHandle(archive);
}

}  // namespace
