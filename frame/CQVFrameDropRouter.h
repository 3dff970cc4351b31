// CQVFrameDropRouter: what a drag over a main frame does. The frame's one drop target covers the
// whole frame window, its bars, tab strip and document windows included: dragged text goes to the
// split pane under the mouse (which shows where it would land), files dragged anywhere are opened
// by the frame, and anything else is refused, the source keeping its data.
//
// Thread: the frame's UI thread only; the system's drag loop calls the target on it. The router
// keeps no pointer into a document window between calls, only its window handle, so a window
// closed during the drag is simply forgotten.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <cstdint>

#include "editing/CQVDropTargetEventer.h"

class CQVSplitterWnd;

// What the router asks of its frame.
class IQVFrameDropHost {
public:
    // The frame's document window under the screen point; null when none.
    virtual HWND DocumentWindowAt(POINT screen) = 0;
    // The split window of one of the frame's document windows; null when it is gone.
    virtual CQVSplitterWnd* SplitterOf(HWND documentWindow) = 0;
    // Queues the files the data offers (CF_HDROP) and opens them; false when it offers none or
    // none of them can be opened (a folder, a name that cannot be used: the user is told).
    virtual bool OpenDroppedFiles(IDataObject* data) = 0;

protected:
    ~IQVFrameDropHost() = default;
};

class CQVFrameDropRouter final : public CQVDropTargetEventer {
public:
    CQVFrameDropRouter(HWND frame, IQVFrameDropHost& host) : m_frame(frame), m_host(host) {}

    int32_t OnDragLeave() override;
    int32_t OnDragOverData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled) override;
    int32_t OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect) override;
    int32_t OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled) override;

    // The document window whose pane shows the drop place now; null when none.
    HWND GetDragTarget() const { return m_target; }

private:
    POINT ToScreen(POINT client) const;
    // The pane of the window that showed the drop place stops showing it.
    void ForgetTarget();

    HWND m_frame;
    IQVFrameDropHost& m_host;
    HWND m_target = nullptr;
};
