// The find condition: defaults, equality, and its keys in an ini file.
#include <gtest/gtest.h>

#include "search/CQVFindCondition.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A condition with every field away from its default.
CQVFindCondition Everything()
{
    CQVFindCondition c;
    c.Text = L"検索 [a-z]+";
    c.MatchCase = 1;
    c.WordLap = 1;
    c.Reverse = 1;
    c.Regexp = 1;
    c.Folder = L"C:\\src";
    c.FileTypes = L"*.cpp;*.h";
    c.SubFolder = 1;
    c.Hilight = 0;
    c.Loop = 0;
    c.SelectOnly = 1;
    c.AutoClose = 1;
    c.Incremental = 1;
    c.AdvanceFind = 1;
    c.Refine = 1;
    c.FindtFileName = 1;
    c.FilenameList = 1;
    c.ExistLineNo = -1;
    c.Exclude = L"*.obj";
    return c;
}

}  // namespace

// Equality goes field by field and is exact about case: one changed switch is enough to differ,
// and so is one letter in Folder ("src" against "Src") or in Text ("a-z" against "A-z").
TEST(CQVFindCondition, FreshRecordsAreEqualAndEveryFieldCounts)
{
    EXPECT_EQ(CQVFindCondition(), CQVFindCondition());
    const CQVFindCondition base = Everything();
    CQVFindCondition other = base;
    EXPECT_EQ(other, base);
    other.Refine = 0;
    EXPECT_NE(other, base);
    other = base;
    other.Folder = L"C:\\Src";
    EXPECT_NE(other, base);
    other = base;
    other.Text = L"検索 [A-z]+";
    EXPECT_NE(other, base);
}

TEST(CQVFindCondition, SaveThenLoadKeepsTheStoredFieldsOnly)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    const CQVFindCondition saved = Everything();
    saved.Save(nullptr, nullptr, path.c_str());
    CQVProfile::GetInstance()->CloseFile(path.c_str());  // read back from the disk

    CQVFindCondition loaded;
    loaded.Load(nullptr, nullptr, path.c_str());
    CQVFindCondition expected = saved;
    // Save writes no key for these three fields, so after Load the fresh record still holds its
    // own empty strings and 0, not the values of the saved one.
    expected.Folder.clear();
    expected.FileTypes.clear();
    expected.Refine = 0;
    EXPECT_EQ(loaded, expected);
}

TEST(CQVFindCondition, MissingKeysGiveTheFileDefaultsAndLeaveTheUnstoredFields)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    // The file exists but has no [Find] section. Its Text key sits under [Other], so a loader that
    // ignored sections would bring in "x".
    ASSERT_TRUE(WriteBytes(path, "[Other]\r\nText=x\r\n"));
    // Starting from a full record shows that a missing key overwrites: MatchCase goes from 1 to 0
    // and Exclude from "*.obj" to the default list.
    CQVFindCondition c = Everything();
    c.Load(nullptr, nullptr, path.c_str());

    CQVFindCondition expected;
    expected.Hilight = 1;
    expected.Loop = 1;
    expected.Incremental = 1;
    expected.Exclude = L"*.zip;*.exe;*.dll;*.bmp;*.png;.svn;.hg;.git";
    // Load has no keys for Folder, FileTypes and Refine, so these keep what Everything() put
    // there.
    expected.Folder = L"C:\\src";
    expected.FileTypes = L"*.cpp;*.h";
    expected.Refine = 1;
    EXPECT_EQ(c, expected);
    // Built in code, the two differ from the file defaults.
    EXPECT_EQ(CQVFindCondition().Incremental, 0);
    EXPECT_EQ(CQVFindCondition().Exclude, L"");
    CQVProfile::GetInstance()->CloseFile(path.c_str());
}

TEST(CQVFindCondition, SwitchesReadTheirLeadingNumber)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Vemo.ini";
    // Leading blanks and a minus sign are accepted and the first other character ends the number:
    // " 7abc" gives 7 and "yes" gives 0. The value is not reduced to 0 or 1, so 2 stays 2.
    ASSERT_TRUE(WriteBytes(path, "[Find]\r\nMatchCase=2\r\nWordLap=yes\r\nReverse= 7abc\r\nRegexp=-1\r\n"
                                 "Hilight=\r\nText=\r\n"));
    CQVFindCondition c;
    // A text set beforehand shows that a key that is present but empty clears the field.
    c.Text = L"old";
    c.Load(nullptr, nullptr, path.c_str());
    EXPECT_EQ(c.MatchCase, 2);
    EXPECT_EQ(c.WordLap, 0);
    EXPECT_EQ(c.Reverse, 7);
    EXPECT_EQ(c.Regexp, -1);
    EXPECT_EQ(c.Hilight, 0);  // present but empty: no digits
    EXPECT_EQ(c.Text, L"");
    CQVProfile::GetInstance()->CloseFile(path.c_str());
}

TEST(CQVFindCondition, APrefixAndSectionPlaceEveryKey)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"format.ini";
    CQVFindCondition marker;
    marker.Text = L"TODO";
    marker.WordLap = 1;
    // The prefix is joined to the key as it stands, giving "Marker05-Text" in section [Marker].
    marker.Save(L"Marker", L"Marker05-", path.c_str());
    CQVProfile& profile = *CQVProfile::GetInstance();
    const wchar_t* keys[] = {L"Text", L"MatchCase", L"WordLap", L"Reverse", L"Regexp", L"SubFolder", L"Hilight",
                             L"Loop", L"SelectOnly", L"AutoClose", L"AdvanceFind", L"FindtFileName",
                             L"FilenameList", L"ExistLineNo", L"Incremental", L"Exclude"};
    for (const wchar_t* key : keys) {
        // GetString gives null only for an absent key here. The marker's Exclude is empty, so this
        // also shows that Save writes keys whose value is empty.
        EXPECT_NE(profile.GetString(L"Marker", (std::wstring(L"Marker05-") + key).c_str(), path.c_str()), nullptr)
            << key;
        EXPECT_EQ(profile.GetString(L"Marker", key, path.c_str()), nullptr) << key;
    }
    EXPECT_EQ(profile.GetString(L"Find", L"Marker05-Text", path.c_str()), nullptr);

    CQVFindCondition back;
    back.Load(L"Marker", L"Marker05-", path.c_str());
    // The marker has Incremental 0 and an empty Exclude, both unlike the file defaults, so
    // equality holds only if stored keys win over those defaults.
    EXPECT_EQ(back, marker);
    profile.CloseFile(path.c_str());
}

TEST(CQVFindCondition, KeysAlreadyReadFollowTheSameRules)
{
    CQVFindCondition c;
    c.Folder = L"kept";
    // Keys left out of the list get the same defaults as keys missing from a file. Folder is not a
    // stored key and stays as it was.
    c.LoadKeys({{L"Text", L"todo"}, {L"MatchCase", L" 7x"}, {L"Regexp", L"abc"}});
    EXPECT_EQ(c.Text, L"todo");
    EXPECT_EQ(c.MatchCase, 7);
    EXPECT_EQ(c.Regexp, 0);
    EXPECT_EQ(c.Hilight, 1);
    EXPECT_EQ(c.Loop, 1);
    EXPECT_EQ(c.Incremental, 1);
    EXPECT_EQ(c.Exclude, CQVFindCondition::kDefaultExclude);
    EXPECT_EQ(c.Folder, L"kept");
}
