// The hand-over of "Vemo.ini" with running editors: an editor of the same settings lets go of
// the file before the helper writes and reads it again after; one that refuses stops the
// write; editors of other settings are not asked.
#include <gtest/gtest.h>

#include "helper/RelationList.h"
#include "helper/SettingsHandOver.h"
#include "tests/helper/EditorStandIn.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

using helper::CQVSettingsHandOver;

TEST(SettingsHandOver, AnEditorOfTheSettingsLetsGoBeforeTheWriteAndReloadsAfter)
{
    const std::string original = SampleSettingsFile();
    EditorStandIn editor(L"answer", original);
    ASSERT_TRUE(editor.Ready());
    {
        CQVSettingsHandOver handOver(editor.SettingsFolder());
        ASSERT_TRUE(handOver.Begin());
        EXPECT_EQ(editor.Requests(), "release\n");
        ASSERT_TRUE(helper::SaveRelationList(editor.IniPath(), {L"ini"}));
    }
    EXPECT_EQ(editor.Requests(), "release\nreload\n");
    EXPECT_EQ(editor.SeenAt(L"release"), original);
    const std::string written = ReadBytes(editor.IniPath());
    EXPECT_NE(written, original);
    EXPECT_EQ(editor.SeenAt(L"reload"), written);
}

TEST(SettingsHandOver, AnEditorThatDoesNotLetGoStopsTheWrite)
{
    EditorStandIn editor(L"refuse", SampleSettingsFile());
    ASSERT_TRUE(editor.Ready());
    CQVSettingsHandOver handOver(editor.SettingsFolder());
    EXPECT_FALSE(handOver.Begin());
    handOver.Finish();
    EXPECT_EQ(editor.Requests(), "release\n");
}

TEST(SettingsHandOver, EditorsOfOtherSettingsAreNotAsked)
{
    EditorStandIn editor(L"refuse", SampleSettingsFile());
    ASSERT_TRUE(editor.Ready());
    ScratchFolder other;
    EXPECT_TRUE(helper::FindEditorsOfSettings(other.Path()).empty());
    const std::vector<HWND> mine = helper::FindEditorsOfSettings(editor.SettingsFolder());
    EXPECT_EQ(mine.size(), 1u);
    CQVSettingsHandOver handOver(other.Path());
    EXPECT_TRUE(handOver.Begin());
    EXPECT_EQ(editor.Requests(), "");
}

}  // namespace
