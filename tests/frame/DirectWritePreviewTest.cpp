// The DirectWrite page of the format dialog shows its values at once in the open documents: a
// frame's document follows the page's track bar, mode and check box while the dialog is open,
// Cancel puts it back as it was, a frame on another thread catches up without holding up the
// dialog's thread however busy it is, and moves made meanwhile wait as one post.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "FrameTestSupport.h"
#include "chrome/CQVSplitterWnd.h"
#include "frame/CChildFrame.h"
#include "frame/CQVDirectWritePreviewPost.h"
#include "options/CQVFormatConfigDlg.h"
#include "resources/FormatDialogIds.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVRenderDW.h"

namespace {

const std::string kText =
    "DirectWrite \xe3\x83\x97\xe3\x83\xac\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc\r\n"
    "The quick brown fox jumps over the lazy dog.\r\n"
    "0123456789 ({[<>]}) #include \"vemo.h\"\r\n";

// How a view draws: its back end and, for DirectWrite, the values it took.
struct Drawing {
    bool directWrite = false;
    QV_DW_PREVIEW_SETTINGS values;
};

Drawing DrawingOf(const CQVEditorView* view)
{
    Drawing drawing;
    if (const auto* render = dynamic_cast<const CQVRenderDW*>(view->GetRender())) {
        drawing.directWrite = true;
        drawing.values = render->GetRenderingValues();
    }
    return drawing;
}

bool SameDrawing(const Drawing& a, const Drawing& b)
{
    if (a.directWrite != b.directWrite)
        return false;
    if (!a.directWrite)
        return true;
    auto equal = [](float x, float y) { return std::fabs(x - y) < 0.001f; };
    return a.values.renderingMode == b.values.renderingMode && equal(a.values.gamma, b.values.gamma) &&
           equal(a.values.contrast, b.values.contrast) && equal(a.values.clearTypeLevel, b.values.clearTypeLevel);
}

std::vector<CQVEditorDocView*> PanesOf(HWND child)
{
    std::vector<CQVEditorDocView*> panes;
    CQVSplitterWnd& splitter = ChildFrameOf(child)->GetSplitter();
    for (int slot = 0; slot < CQVSplitterWnd::kSlots; ++slot)
        if (CQVEditorDocView* pane = splitter.GetPane(slot))
            panes.push_back(pane);
    return panes;
}

bool EveryPaneDraws(HWND child, const Drawing& expected)
{
    for (CQVEditorDocView* pane : PanesOf(child))
        if (!SameDrawing(DrawingOf(pane), expected))
            return false;
    return true;
}

// A control of a dialog or of one of its pages (child dialogs) by its id.
HWND FindControl(HWND dialog, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(param);
            if (GetDlgCtrlID(window) != s.id)
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// What the user sets on the page before moving the gamma track bar.
struct PageMove {
    const char* what;
    bool directWrite;  // the check box
    int mode;          // the rendering mode's list index
    int gamma;         // the track bar's position
};

// Sets the page's controls and moves the track bar, as the user's drag ends it.
void MovePage(HWND dialog, const PageMove& move)
{
    HWND track = FindControl(dialog, IDC_QV_TRACK_GAMMA);
    HWND page = GetParent(track);
    CheckDlgButton(page, IDC_QV_CHECK1, move.directWrite ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageW(page, IDC_QV_COMBO1, CB_SETCURSEL, static_cast<WPARAM>(move.mode), 0);
    SendMessageW(track, TBM_SETPOS, TRUE, move.gamma);
    SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(track));
}

Drawing Expected(const PageMove& move)
{
    Drawing drawing;
    drawing.directWrite = move.directWrite;
    drawing.values.renderingMode = move.mode;
    drawing.values.gamma = static_cast<float>(move.gamma) / 100.0f;
    return drawing;
}

}  // namespace

TEST(DirectWritePreviewTest, TheDocumentFollowsThePageAndCancelPutsItBack)
{
    AppModuleReady module;
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    frame->SetWindowPos(nullptr, 20, 20, 640, 420, SWP_NOZORDER | SWP_SHOWWINDOW);
    HWND child = OpenWrittenFile(frame.get(), folder / L"preview.txt", kText);
    ASSERT_NE(child, nullptr);
    // Every pane of the document shows the preview, not only the one with the caret.
    ChildFrameOf(child)->GetSplitter().ToggleRows();
    ASSERT_EQ(PanesOf(child).size(), 2u);
    const Drawing before = DrawingOf(PanesOf(child).front());
    ASSERT_TRUE(EveryPaneDraws(child, before));

    CQVFormatConfigDlg::SetRememberedCaption(L"DirectWrite");
    const PageMove moves[] = {
        {"gamma and the aliased mode", true, 1, 237},
        {"the check box cleared", false, 1, 120},
    };
    std::vector<std::string> shown;
    std::vector<DialogScript::Step> steps;
    steps.push_back([&] {
        HWND dialog = DialogScript::Find(L"書式設定");
        if (!dialog || !FindControl(dialog, IDC_QV_TRACK_GAMMA))
            return false;
        // Beside the frame, so that the pictures show the document whole.
        SetWindowPos(dialog, nullptr, 680, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SaveFrameShot(frame.hwnd(), L"directwrite-preview-before.bmp");
        return true;
    });
    for (const PageMove& move : moves) {
        steps.push_back([&] {
            MovePage(DialogScript::Find(L"書式設定"), move);
            return true;
        });
        // The frame takes its post in the dialog's loop: the step waits for it.
        steps.push_back([&] {
            // The other track bars stay where the format put them.
            const Drawing now = DrawingOf(PanesOf(child).front());
            Drawing expected = Expected(move);
            expected.values.contrast = now.values.contrast;
            expected.values.clearTypeLevel = now.values.clearTypeLevel;
            if (!EveryPaneDraws(child, expected))
                return false;
            shown.push_back(move.what);
            if (shown.size() == 1)
                SaveFrameShot(frame.hwnd(), L"directwrite-preview-after.bmp");
            return true;
        });
    }
    steps.push_back([&] {
        DialogScript::Click(DialogScript::Find(L"書式設定"), IDCANCEL);
        return true;
    });
    DialogScript script(steps);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_FORMAT_SETTINGS, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(shown, (std::vector<std::string>{moves[0].what, moves[1].what}));
    EXPECT_TRUE(PumpUntil([&] { return EveryPaneDraws(child, before); }, 10000))
        << "Cancel leaves the document drawn with the previewed values";
    CQVFormatConfigDlg::SetRememberedCaption(L"");
}

TEST(DirectWritePreviewTest, AFrameOnAnotherThreadCatchesUpWithoutHoldingUpTheDialog)
{
    AppModuleReady module;
    ScratchFolder folder;
    FrameThread other;
    HWND child = nullptr;
    Drawing before;
    other.Run([&] {
        child = OpenWrittenFile(other.Frame(), folder / L"other.txt", kText);
        if (child)
            before = DrawingOf(PanesOf(child).front());
    });
    ASSERT_NE(child, nullptr);
    auto drawingThere = [&] {
        Drawing now;
        other.Run([&] { now = DrawingOf(PanesOf(child).front()); });
        return now;
    };

    // The other frame's thread is busy while the user moves the track bar three times.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread busy([&] {
        other.Run([&] {
            SetEvent(entered);
            WaitForSingleObject(release, 60000);
        });
    });
    ASSERT_EQ(WaitForSingleObject(entered, 60000), WAIT_OBJECT_0);
    QV_DIRECTWRITE_PREVIEW values;
    values.enabled = 1;
    values.renderingMode = 2;
    values.contrast = 3.0f;
    values.clearTypeLevel = 0.25f;
    std::atomic<bool> moved{false};
    std::thread dialog([&] {
        for (float gamma : {1.1f, 1.8f, 2.5f}) {
            values.gamma = gamma;
            PreviewDirectWriteInEveryFrame(values);
        }
        moved = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return moved.load(); }, 10000)) << "the dialog's thread waited for a busy frame";
    SetEvent(release);
    dialog.join();
    busy.join();
    CloseHandle(entered);
    CloseHandle(release);

    Drawing last;
    last.directWrite = true;
    last.values.renderingMode = 2;
    last.values.gamma = 2.5f;
    last.values.contrast = 3.0f;
    last.values.clearTypeLevel = 0.25f;
    EXPECT_TRUE(PumpUntil([&] { return SameDrawing(drawingThere(), last); }, 10000));
    EndDirectWritePreviewInEveryFrame();
    EXPECT_TRUE(PumpUntil([&] { return SameDrawing(drawingThere(), before); }, 10000));
}

TEST(DirectWritePreviewTest, MovesMadeWhileAFrameIsBusyWaitAsOnePost)
{
    HWND window = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto waitingPosts = [&] {
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_QV_DIRECTWRITE_PREVIEW, WM_QV_DIRECTWRITE_PREVIEW, PM_REMOVE))
            ++count;
        return count;
    };
    CQVDirectWritePreviewPost post;
    QV_DIRECTWRITE_PREVIEW values;
    for (float gamma : {1.1f, 1.8f, 2.5f}) {
        values.gamma = gamma;
        post.Publish({window}, {true, values});
    }
    EXPECT_EQ(waitingPosts(), 1);
    const QV_DW_PREVIEW_STATE taken = post.Take(window);
    EXPECT_TRUE(taken.previewing);
    EXPECT_FLOAT_EQ(taken.values.gamma, 2.5f);

    // Taken, the frame is posted again; the end of the preview travels the same way.
    post.Publish({window}, {false, values});
    EXPECT_EQ(waitingPosts(), 1);
    EXPECT_FALSE(post.Take(window).previewing);

    // A window that went before taking its post: a new window with its handle is posted to.
    post.Publish({window}, {true, values});
    post.Forget(window);
    post.Publish({window}, {true, values});
    EXPECT_EQ(waitingPosts(), 2);
    DestroyWindow(window);
}
