// The program's diagnostic answers: every source is given, the frame count follows the frame
// list, and a linked text file goes to the frame as an open request, with the user told when
// nothing opened it.
#include <gtest/gtest.h>
#include "base/Utility.h"
#include "frame/CQVMainFrameList.h"
#include "frame/DiagnosticSetup.h"
#include "settings/LinkOpening.h"
#include "tests/frame/FrameTestSupport.h"

namespace {

std::vector<std::wstring> g_told;
void Tell(HWND, const std::wstring& path) { g_told.push_back(path); }

}  // namespace

TEST(DiagnosticSetup, SourcesAnswerFromTheProgramAndItsFrameList)
{
    InitTestAppModule();
    SetUpDiagnostics();
    const QV_DIAGNOSTIC_SOURCES& s = GetDiagnosticSources();
    ASSERT_TRUE(s.programVersion && s.specialBuild && s.osDisplayName && s.browserVersion && s.frameCount &&
                s.framePanes);
    EXPECT_FALSE(s.osDisplayName().empty());
    const int before = s.frameCount();
    {
        ScopedFrame<> frame;
        EXPECT_EQ(s.frameCount(), before + 1);
        EXPECT_EQ(s.framePanes(before), 0u);  // no frame docks a pane yet
    }
    EXPECT_EQ(s.frameCount(), before);
    SetDiagnosticSources(QV_DIAGNOSTIC_SOURCES());
    SetLinkHooks(QV_LINK_HOOKS());
}

TEST(DiagnosticSetup, LinkedTextFileGoesToTheFrameOrTheUserIsTold)
{
    InitTestAppModule();
    ScopedFrame<CRecordingFrame> recording;
    ScopedFrame<> plain;  // the file is not there: the frame answers E_FAIL
    struct Case {
        HWND window;
        bool opened;
    };
    const Case cases[] = {
        {nullptr, false},
        {plain.hwnd(), false},
        {recording.hwnd(), true},
    };
    const std::wstring path = L"C:\\docs\\readme.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        g_told.clear();
        recording->opened.clear();
        EXPECT_EQ(OpenTextFileInFrame(c.window, path, &Tell), c.opened);
        EXPECT_EQ(g_told.size(), c.opened ? 0u : 1u);
        ASSERT_EQ(recording->opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(recording->opened[0].path, path);
            EXPECT_EQ(recording->opened[0].line, 0);
        }
    }
}
