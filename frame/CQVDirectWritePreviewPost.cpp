// CQVDirectWritePreviewPost: the latest preview state, and one post a frame.
#include "frame/CQVDirectWritePreviewPost.h"

#include <algorithm>

#include "base/ProgramMessages.h"
#include "frame/CQVMainFrameList.h"

CQVDirectWritePreviewPost& CQVDirectWritePreviewPost::GetInstance()
{
    // Made on first use; the frame threads have all ended when it goes at the program's exit.
    static CQVDirectWritePreviewPost post;
    return post;
}

void CQVDirectWritePreviewPost::Publish(const std::vector<HWND>& frames, const QV_DW_PREVIEW_STATE& state)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The state is replaced before any post is made, so a frame skipped below because its post is
    // still waiting finds these values when it calls Take.
    m_state = state;
    for (HWND frame : frames) {
        if (!frame || std::find(m_waiting.begin(), m_waiting.end(), frame) != m_waiting.end())
            continue;
        // Only a frame whose post was accepted is listed; after a failed post the next Publish
        // tries again. The lock is still held here, so a frame that handles the post at once waits
        // in Take until it is listed. Otherwise its removal could come first and the frame would
        // stay listed with no post.
        if (::PostMessageW(frame, WM_QV_DIRECTWRITE_PREVIEW, 0, 0))
            m_waiting.push_back(frame);
    }
}

QV_DW_PREVIEW_STATE CQVDirectWritePreviewPost::Take(HWND frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Unlisting and reading the state under one lock means a later Publish posts again, so no
    // change is missed.
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), frame), m_waiting.end());
    return m_state;
}

void CQVDirectWritePreviewPost::Forget(HWND frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), frame), m_waiting.end());
}

namespace {

void PublishToEveryFrame(const QV_DW_PREVIEW_STATE& state)
{
    std::vector<HWND> frames;
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
        frames.push_back(entry.window);
    CQVDirectWritePreviewPost::GetInstance().Publish(frames, state);
}

}  // namespace

void PreviewDirectWriteInEveryFrame(const QV_DIRECTWRITE_PREVIEW& values)
{
    PublishToEveryFrame({true, values});
}

void EndDirectWritePreviewInEveryFrame()
{
    PublishToEveryFrame({false, QV_DIRECTWRITE_PREVIEW()});
}
