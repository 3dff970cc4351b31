// The input histories: growing at the front without duplicates, the limit of entries, the
// default file filters, and what saving writes or leaves as it was.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring ReadKey(const std::wstring& ini, const wchar_t* section, const wchar_t* key)
{
    std::wstring value = L"<none>";
    CQVProfile::GetInstance()->GetString(section, key, ini.c_str(), value);
    return value;
}

}  // namespace

TEST(CQVHistoryData, GrowsAtTheFrontWithoutDuplicates)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    CQVHistoryData histories(ini.c_str());
    for (const wchar_t* text : {L"a", L"b", L"A", L"b", L"a", L"a"})
        histories.AddItem(QV_HISTORY_FIND, text);
    EXPECT_EQ(histories.GetItems(QV_HISTORY_FIND), (std::vector<std::wstring>{L"a", L"b", L"A"}));
    for (int i = 0; i < 45; ++i)
        histories.AddItem(QV_HISTORY_REPLACE, std::to_wstring(i));
    ASSERT_EQ(histories.GetItems(QV_HISTORY_REPLACE).size(), CQVHistoryData::kMaxItems);
    EXPECT_EQ(histories.GetItems(QV_HISTORY_REPLACE).front(), L"44");
    EXPECT_EQ(histories.GetItems(QV_HISTORY_REPLACE).back(), L"5");
    histories.Load(QV_HISTORY_FILEEXT);
    EXPECT_EQ(histories.GetItems(QV_HISTORY_FILEEXT).size(), 4u);
    histories.Clear(QV_HISTORY_FILEEXT);
    EXPECT_EQ(histories.GetItems(QV_HISTORY_FILEEXT), (std::vector<std::wstring>{L"*.*"}));
}

TEST(CQVHistoryData, SavesWhatTheOptionsAllowAndReadsItBack)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    CQVProfile::GetInstance()->WriteString(L"HistoryFind", L"Count", L"1", ini.c_str());
    CQVProfile::GetInstance()->WriteString(L"HistoryFind", L"Item00", L"old", ini.c_str());
    const int saved = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::historyFlag);
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.historyFlag = 0x100000; });
    {
        CQVHistoryData histories(ini.c_str());
        histories.AddItem(QV_HISTORY_FIND, L"new");
        histories.AddItem(QV_HISTORY_REPLACE, L"by");
        histories.SetCurrent(QV_HISTORY_TAGS, L"C:\\src");
        histories.Save();
    }
    // Find texts may not be saved: the section stays as it was; the others are written.
    EXPECT_EQ(ReadKey(ini, L"HistoryFind", L"Item00"), L"old");
    EXPECT_EQ(ReadKey(ini, L"HistoryReplace", L"Count"), L"1");
    EXPECT_EQ(ReadKey(ini, L"HistoryReplace", L"Item00"), L"by");
    EXPECT_EQ(ReadKey(ini, L"HistoryTags", L"Current"), L"C:\\src");
    EXPECT_EQ(ReadKey(ini, L"HistoryTags", L"Count"), L"<none>");
    {
        CQVHistoryData histories(ini.c_str());
        histories.AddItem(QV_HISTORY_FIND, L"newer");
        EXPECT_EQ(histories.GetItems(QV_HISTORY_FIND), (std::vector<std::wstring>{L"newer", L"old"}));
        // Saving with force writes even what the options keep back.
        histories.SaveHistory(QV_HISTORY_FIND, true);
    }
    EXPECT_EQ(ReadKey(ini, L"HistoryFind", L"Item01"), L"old");
    CQVSettings::GetInstance()->ChangeOptions([saved](CQVOptionSet& o) { o.historyFlag = saved; });
}
