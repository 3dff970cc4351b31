// The Help menu's check for updates through a frame: the check runs on a worker and its answer
// comes back as a message box; a server that does not answer is told apart from an up-to-date
// program. The check at a frame's start: asked about first, then silent unless newer. The
// settings name a local server.
#include <gtest/gtest.h>

#include <string>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "base/UpdateRules.h"
#include "frame/UpdateCheckFlow.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScratchFolder.h"

namespace {

bool UpdateCommandEnabled(CMainFrame* frame, UINT id)
{
    CPreCmdUI probe;
    probe.m_nID = id;
    frame->ProcessUpdateCmdUI(id, &probe);
    return probe.IsEnabled() != FALSE;
}

std::wstring StoredCheckDate()
{
    std::wstring date;
    CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Date", GetSettingsIniPath().c_str(), date);
    return date;
}

void SetUpdateCheckOption(int option)
{
    CQVSettings::GetInstance()->ChangeOptions([option](CQVOptionSet& o) { o.updateCheck = option; });
}

TEST(CMainFrameUpdateTest, CheckNowAnswersWithTheServersWord)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    InitTestAppModule();
    ScratchFolder site;
    ASSERT_TRUE(CreateDirectoryW((site / L"Vemo").c_str(), nullptr));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    const std::wstring ini = GetSettingsIniPath();
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", server.Root().c_str(), GetDefaultSettingsPath(ini).c_str());

    ScopedFrame<> frame;
    ScopedFrame<> other;
    struct Case {
        std::string versionFile;  // empty: none
        const wchar_t* text;
    } cases[] = {
        {"", L"アップデートの確認に失敗しました。\nインターネットへの接続を確認して、もう一度行ってください。"},
        // This test program has no version block, so no version is newer than it.
        {"1.2.3.4\r\n\r\nhttp://127.0.0.1/u.zip\r\n",
         L"アップデートファイルが見つかりませんでした。\n現在ご利用の Vemo は最新バージョンです。"},
    };
    for (const auto& c : cases) {
        DeleteFileW((site / L"Vemo\\version.txt").c_str());
        if (!c.versionFile.empty()) {
            ASSERT_TRUE(WriteFileBytes(site / L"Vemo\\version.txt", c.versionFile));
        }
        std::wstring shown;
        bool checkGreyed = false;
        DialogScript script({[&] {
            HWND box = DialogScript::Find(L"確認");
            if (!box)
                return false;
            shown = DialogScript::BoxText(box);
            // While the answer is open no second check can start, from this frame or another.
            checkGreyed = !UpdateCommandEnabled(frame.get(), ID_HELP_CHECK_UPDATE) &&
                          !UpdateCommandEnabled(other.get(), ID_HELP_CHECK_UPDATE);
            DialogScript::Click(box, IDOK);
            return true;
        }});
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_HELP_CHECK_UPDATE, 0);
        EXPECT_TRUE(PumpUntil([&] { return script.Finished(); }, 30000));
        EXPECT_EQ(shown, c.text);
        EXPECT_TRUE(checkGreyed);
        EXPECT_TRUE(UpdateCommandEnabled(frame.get(), ID_HELP_CHECK_UPDATE));
        SYSTEMTIME today;
        GetLocalTime(&today);
        std::wstring date;
        CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Date", ini.c_str(), date);
        EXPECT_EQ(date, FormatCheckDate(today));  // so the daily check leaves today alone
    }
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", L"", GetDefaultSettingsPath(ini).c_str());
}

// While the settings have no answer the first frame asks, with No as the default: the program
// then stays off the network. Yes checks at once in the background and, finding no newer
// version, says nothing; a later frame of the same process checks no more.
TEST(CMainFrameUpdateTest, StartAsksFirstAndChecksSilently)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    InitTestAppModule();
    ScratchFolder site;
    ASSERT_TRUE(CreateDirectoryW((site / L"Vemo").c_str(), nullptr));
    // This test program has no version block, so no version is newer than it.
    ASSERT_TRUE(WriteFileBytes(site / L"Vemo\\version.txt", std::string("1.2.3.4\r\n\r\nhttp://127.0.0.1/u.zip\r\n")));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    const std::wstring ini = GetSettingsIniPath();
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", server.Root().c_str(), GetDefaultSettingsPath(ini).c_str());
    // The frames of the tests after this one must not ask or check, whatever fails here.
    struct CheckOffAtEnd {
        ~CheckOffAtEnd()
        {
            SetUpdateCheckOption(QV_UPDATE_CHECK_OFF);
            CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", L"", GetDefaultSettingsPath(GetSettingsIniPath()).c_str());
        }
    } checkOffAtEnd;
    SYSTEMTIME today;
    GetLocalTime(&today);

    struct Case {
        int answer;
        int option;  // afterwards
        bool checked;
    } cases[] = {
        {IDNO, QV_UPDATE_CHECK_OFF, false},
        {IDYES, QV_UPDATE_CHECK_ON, true},
    };
    for (const auto& c : cases) {
        SetUpdateCheckOption(QV_UPDATE_CHECK_ASK);
        CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Date", L"", ini.c_str());
        ResetDailyCheckForTest();
        std::wstring asked;
        bool noIsDefault = false;
        std::wstring unexpected;
        DialogScript script({[&] {
                                 HWND box = DialogScript::Find(L"確認");
                                 if (!box)
                                     return false;
                                 asked = DialogScript::BoxText(box);
                                 DialogScript::Picture(box, L"update-check-question.bmp");
                                 noIsDefault = (GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE) & 0xF) ==
                                               BS_DEFPUSHBUTTON;
                                 DialogScript::Click(box, c.answer);
                                 return true;
                             },
                             [&] {
                                 HWND box = DialogScript::Find(L"確認");
                                 if (!box)
                                     return false;
                                 unexpected = DialogScript::BoxText(box);
                                 PostMessageW(box, WM_COMMAND, IDOK, 0);
                                 return true;
                             }});
        ScopedFrame<> frame;
        EXPECT_TRUE(PumpUntil([&] { return script.StepsDone() >= 1; }, 30000)) << c.answer;
        EXPECT_EQ(asked, L"アップデート通知を有効にしますか？");
        EXPECT_TRUE(noIsDefault);
        EXPECT_EQ(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::updateCheck), c.option);
        // A running check greys the command; once it is free again the answer has been handled.
        EXPECT_TRUE(PumpUntil([&] { return UpdateCommandEnabled(frame.get(), ID_HELP_CHECK_UPDATE); }, 30000));
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(unexpected, L"") << c.answer;
        EXPECT_EQ(StoredCheckDate(), c.checked ? FormatCheckDate(today) : L"") << c.answer;
    }
    // The yes above checked for this process: a later frame with a date that is not today does
    // not check again.
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Date", L"", ini.c_str());
    {
        ScopedFrame<> later;
        PumpUntil([] { return false; }, 500);
        EXPECT_TRUE(UpdateCommandEnabled(later.get(), ID_HELP_CHECK_UPDATE));
    }
    EXPECT_EQ(StoredCheckDate(), L"");
}

}  // namespace
