// The Help menu's check for updates through a frame: the check runs on a worker and its answer
// comes back as a message box; a server that does not answer is told apart from an up-to-date
// program. The settings name a local server.
#include <gtest/gtest.h>

#include <string>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "base/UpdateRules.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScratchFolder.h"

namespace {

TEST(CMainFrameUpdateTest, CheckNowAnswersWithTheServersWord)
{
    if (!LocalHttpServer::Available())
        GTEST_SKIP() << "python3 is not installed";
    InitTestAppModule();
    ScratchFolder site;
    ASSERT_TRUE(CreateDirectoryW((site / L"Vemo").c_str(), nullptr));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    const std::wstring ini = GetSettingsIniPath();
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", server.Root().c_str(), ini.c_str());

    ScopedFrame<> frame;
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
        DialogScript script({[&] {
            HWND box = DialogScript::Find(L"確認");
            if (!box)
                return false;
            shown = DialogScript::BoxText(box);
            DialogScript::Click(box, IDOK);
            return true;
        }});
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_HELP_CHECK_UPDATE, 0);
        EXPECT_TRUE(PumpUntil([&] { return script.Finished(); }, 30000));
        EXPECT_EQ(shown, c.text);
        SYSTEMTIME today;
        GetLocalTime(&today);
        std::wstring date;
        CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Date", ini.c_str(), date);
        EXPECT_EQ(date, FormatCheckDate(today));  // so the daily check leaves today alone
    }
    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Server", L"", ini.c_str());
}

}  // namespace
