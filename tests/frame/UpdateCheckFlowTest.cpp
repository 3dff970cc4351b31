// The update check's flow: the daily rule over a stored date with an injected day, the manual
// check's date, a check against a local server, and the helper's command lines.
#include <gtest/gtest.h>

#include "base/UpdateRules.h"
#include "frame/UpdateCheckFlow.h"
#include "settings/CQVProfile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScratchFolder.h"

namespace {

SYSTEMTIME FlowDay(WORD day, WORD hour = 9)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = day;
    t.wHour = hour;
    return t;
}

std::wstring StoredCheckDate(const std::wstring& ini)
{
    std::wstring date;
    CQVProfile::GetInstance()->GetString(L"UpdateCheck", L"Date", ini.c_str(), date);
    return date;
}

TEST(UpdateCheckFlow, DailyCheckOncePerDayAndProcess)
{
    ScratchFolder scratch;
    const std::wstring ini = scratch / L"Vemo.ini";
    ResetDailyCheckForTest();
    QV_UPDATE_CHECK_STATE state;
    EXPECT_FALSE(BeginDailyCheck(ini, QV_UPDATE_CHECK_ASK, FlowDay(9), &state));
    EXPECT_FALSE(BeginDailyCheck(ini, QV_UPDATE_CHECK_OFF, FlowDay(9), &state));
    EXPECT_EQ(StoredCheckDate(ini), L"");

    CQVProfile::GetInstance()->WriteString(L"UpdateCheck", L"Date", L"2026/03/08", ini.c_str());
    ASSERT_TRUE(BeginDailyCheck(ini, QV_UPDATE_CHECK_ON, FlowDay(9), &state));
    EXPECT_EQ(state.lastCheckDate, L"2026/03/08");
    EXPECT_EQ(StoredCheckDate(ini), L"2026/03/09");  // stored before the request
    // A second frame of the same process, even on another day, does not check again.
    EXPECT_FALSE(BeginDailyCheck(ini, QV_UPDATE_CHECK_ON, FlowDay(10), &state));
    // A new process the same day does not either; the next day it does.
    ResetDailyCheckForTest();
    EXPECT_FALSE(BeginDailyCheck(ini, QV_UPDATE_CHECK_ON, FlowDay(9, 23), &state));
    EXPECT_TRUE(BeginDailyCheck(ini, QV_UPDATE_CHECK_ON, FlowDay(10), &state));

    // The manual check runs whatever the date says, and stores today.
    QV_UPDATE_CHECK_STATE manual;
    BeginManualCheck(ini, FlowDay(11), &manual);
    EXPECT_EQ(manual.lastCheckDate, L"2026/03/10");
    EXPECT_EQ(StoredCheckDate(ini), L"2026/03/11");
    CQVProfile::GetInstance()->DiscardFile(ini.c_str());
    ResetDailyCheckForTest();
}

TEST(UpdateCheckFlow, CheckAgainstTheServer)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    ScratchFolder site;
    ASSERT_TRUE(CreateDirectoryW((site / L"Vemo").c_str(), nullptr));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());
    const std::string hash(64, 'a');
    const std::wstring root = server.Root();
    const std::string here(root.begin(), root.end());
    struct Case {
        std::string versionFile;  // empty: none on the server
        QV_UPDATE_CHECK_RESULT result;
    } cases[] = {
        {"1.2.3.5\r\n" + hash + "\r\n" + here + "/Vemo/u.zip\r\n", QV_UPDATE_CHECK_RESULT::Newer},
        {"1.2.3.4\r\n" + hash + "\r\n" + here + "/Vemo/u.zip\r\n", QV_UPDATE_CHECK_RESULT::Latest},
        {"1.2.3.5\r\n" + hash + "\r\nhttps://elsewhere.example/u.zip\r\n", QV_UPDATE_CHECK_RESULT::Failed},
        {"1.2.3.5\r\nno hash\r\n" + here + "/Vemo/u.zip\r\n", QV_UPDATE_CHECK_RESULT::Failed},
        {"1.2.3\r\n" + hash + "\r\n" + here + "/Vemo/u.zip\r\n", QV_UPDATE_CHECK_RESULT::Failed},
        {"", QV_UPDATE_CHECK_RESULT::Failed},
    };
    for (const auto& c : cases) {
        DeleteFileW((site / L"Vemo\\version.txt").c_str());
        if (!c.versionFile.empty()) {
            ASSERT_TRUE(WriteFileBytes(site / L"Vemo\\version.txt", c.versionFile));
        }
        QV_UPDATE_CHECK_STATE state;
        state.server = server.Root();
        state.runningVersion = L"1.2.3.4";
        RunUpdateCheck(FlowDay(9), &state);
        EXPECT_EQ(state.result, c.result) << static_cast<int>(&c - cases);
        if (c.result == QV_UPDATE_CHECK_RESULT::Newer) {
            EXPECT_EQ(state.offer.versionText, L"1.2.3e");
            EXPECT_EQ(ServerUpdateParameters(state.offer),
                      L"UpdateFromServer \"" + server.Root() + L"/Vemo/u.zip\" " + std::wstring(64, L'a'));
        }
    }
}

TEST(UpdateCheckFlow, ChosenArchiveIsQuoted)
{
    EXPECT_EQ(LocalUpdateParameters(L"C:\\my files\\u.zip"), L"UpdateFromLocal \"C:\\my files\\u.zip\"");
}

}  // namespace
