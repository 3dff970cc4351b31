// The main frames' side of the options dialog.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/CQVFrameOptionHost.h"
#include "panes/CQVTabHistory.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/ScratchFolder.h"

// The store is the process's: the history page empties it whether or not a frame shows its pane.
TEST(CQVFrameOptionHostTest, ClearsTheTabHistoryWithNoPaneShown)
{
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    ASSERT_TRUE(store->AddCurrentTabs(L"kept", {L"C:\\memo\\option-host.txt"}));
    ASSERT_GT(store->GetCount(), 0u);
    CQVFrameOptionHost().ClearTabHistory();
    EXPECT_EQ(store->GetCount(), 0u);
}

// A cleared list is on the disk when its button returns, not at a later flush; a file that
// cannot be written stays byte for byte, and the dialog is given its name.
TEST(CQVFrameOptionHostTest, ClearsReachTheirFilesAtOnceOrNameTheFile)
{
    AppModuleReady module;
    ScopedFrame<CRecordingFrame> frame;
    CQVFrameOptionHost host;
    CQVHistoryData& histories = frame->GetHistoryData();
    CQVTabHistory* tabs = CQVTabHistory::GetInstance();
    const struct {
        const char* name;
        std::function<void()> fill;
        std::function<std::wstring()> clear;
        std::wstring path;
        std::string mark;  // in the file while the list is full
        // The tab history is emptied only once its file is written: what it still holds (null
        // for a list emptied first and told as such).
        std::function<size_t()> kept;
    } cases[] = {
        {"find texts",
         [&] {
             histories.AddItem(QV_HISTORY_FIND, L"host-needle");
             histories.SaveHistory(QV_HISTORY_FIND, true);
         },
         [&] { return host.ClearInputHistory(frame.hwnd(), QV_HISTORY_FIND); }, histories.GetIniPath(), "host-needle",
         nullptr},
        {"tab history",
         [&] {
             tabs->AddCurrentTabs(L"kept", {L"C:\\memo\\host-clear.txt"});
             tabs->Save(-1);
         },
         [&] { return host.ClearTabHistory(); }, tabs->GetFilePath(), "host-clear", [&] { return tabs->GetCount(); }},
    };
    for (bool writable : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (writable ? "" : ", read-only"));
            c.fill();
            ASSERT_TRUE(CQVProfile::GetInstance()->SaveFile(c.path.c_str()));
            const std::string before = ReadBytes(c.path);
            ASSERT_NE(before.find(c.mark), std::string::npos);
            if (!writable)
                SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_READONLY);
            const size_t held = c.kept ? c.kept() : 0;
            const std::wstring unwritten = c.clear();
            const std::string after = ReadBytes(c.path);
            SetFileAttributesW(c.path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (writable) {
                EXPECT_EQ(L"", unwritten);
                EXPECT_EQ(std::string::npos, after.find(c.mark));
            } else {
                EXPECT_EQ(c.path, unwritten);
                EXPECT_EQ(before, after);
            }
            if (c.kept) {
                EXPECT_EQ(c.kept(), writable ? 0u : held);
            }
            EXPECT_TRUE(CQVProfile::GetInstance()->SaveFile(c.path.c_str()));
        }
    }
}
