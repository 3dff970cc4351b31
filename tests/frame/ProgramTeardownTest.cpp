// The program's objects that outlive frames (the macro recorder and the macro library's record
// buffer) are deleted by the teardown once the frames are gone, and a frame started after that in
// the same process works with new ones: nothing records into an object that was deleted.
#include <gtest/gtest.h>
#include <windows.h>

#include "FrameTestSupport.h"
#include "base/Singletons.h"
#include "resources/MainFrameIds.h"
#include "view/CQVMacroManager.h"
#include "view/CQVMacroMsgBuffer.h"
#include "view/QVKeyMacroRecord.h"

TEST(ProgramTeardown, AFrameStartsAndEndsTwiceAroundTheTeardownOfTheMacroObjects)
{
    InitTestAppModule();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            ScopedFrame<> frame;
            CQVMacroManager& manager = CQVMacroManager::GetInstance();
            EXPECT_EQ(GetKeyMacroRecorder(), &manager);
            ::SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
            EXPECT_TRUE(manager.IsRecording());
            ::SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
            EXPECT_FALSE(manager.IsRecording());
            // The library's record messages reach the buffer through the frame.
            (void)CQVMacroMsgBuffer::GetInstance();
        }
        // What the program's teardown runs for the two, in its order; the views record nowhere
        // once the recorder is gone. A second teardown finds nothing to delete.
        CQVMacroManager::DestroyInstance();
        CQVMacroMsgBuffer::DestroyInstance();
        EXPECT_EQ(GetKeyMacroRecorder(), nullptr);
        CQVMacroManager::DestroyInstance();
        CQVMacroMsgBuffer::DestroyInstance();
    }
}
