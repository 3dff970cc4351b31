// CQVDirectWritePreviewPost: hands the DirectWrite values the format dialog previews, and the end
// of the preview, from the dialog's thread to every main frame without waiting for any of them.
// Each frame window has at most one WM_QV_DIRECTWRITE_PREVIEW waiting; moves made meanwhile only
// change the values it will find, so a busy frame catches up with one redraw, not one per move.
#pragma once
#include <windows.h>

#include <mutex>
#include <vector>

#include "options/OptionsUi.h"

struct QV_DW_PREVIEW_STATE {
    bool previewing = false;  // false: every view goes back to its format
    QV_DIRECTWRITE_PREVIEW values;
};

// Threads: Publish runs on the thread of the dialog, Take and Forget on each frame's own UI
// thread; m_lock guards the state and the list of frames with a post waiting, and is never held
// while a window is asked anything.
class CQVDirectWritePreviewPost {
public:
    static CQVDirectWritePreviewPost& GetInstance();

    // The state every frame is to show; posts WM_QV_DIRECTWRITE_PREVIEW to each frame window
    // that has none waiting. Returns at once.
    void Publish(const std::vector<HWND>& frames, const QV_DW_PREVIEW_STATE& state);
    // On the frame's thread, for its post: the latest state. The next Publish posts again.
    QV_DW_PREVIEW_STATE Take(HWND frame);
    // The frame window is going: a window made later with its handle must get its posts.
    void Forget(HWND frame);

private:
    std::mutex m_lock;
    QV_DW_PREVIEW_STATE m_state;
    std::vector<HWND> m_waiting;  // frames with a post not yet taken
};

// What the DirectWrite page asks of the main frames: every open frame shows its active document
// with the values, or (End) shows every document it previewed by its format again.
void PreviewDirectWriteInEveryFrame(const QV_DIRECTWRITE_PREVIEW& values);
void EndDirectWritePreviewInEveryFrame();
