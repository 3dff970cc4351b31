// CMainFrameTabs: the document tabs of a main frame: the tabbed MDI client that keeps one tab per
// child, the commands the user gave to clicks on the strip, the same-folder and same-name marks,
// and a tab dragged out of the strip, which goes to the frame it was dropped on or to a new
// frame, and a tab's icon dragged out as the document's file. The main frame derives from it; its
// message map hands the strip's notices to it.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <vector>
#include "platform/CTabbedMDIClient.h"
#include "platform/TabStripTypes.h"

class CQVDocument;
class CQVOptionSet;

// Thread: everything here belongs to the frame's UI thread.
class CMainFrameTabs {
public:
    CMainFrameTabs() = default;
    virtual ~CMainFrameTabs() = default;
    CMainFrameTabs(const CMainFrameTabs&) = delete;
    CMainFrameTabs& operator=(const CMainFrameTabs&) = delete;

    // Subclasses the frame's MDI client, which then shows its tab strip; false when it could not.
    bool AttachTabs(HWND mdiClient);
    // Gives the MDI client its own window procedure back (the frame closes).
    void DetachTabs();
    // The strip's shape, closing rule and texts from the Tab options; the strip is repainted.
    void ApplyTabSettings(const CQVOptionSet& options);

    CTabbedMDIClient& GetTabbedClient() { return m_tabbedClient; }
    int GetTabCount() const { return m_tabbedClient.m_hWnd ? m_tabbedClient.GetTabCount() : 0; }
    HWND GetTabWindow(int index) const { return m_tabbedClient.m_hWnd ? m_tabbedClient.GetTabWindow(index) : nullptr; }
    int FindTabIndex(HWND child) const { return m_tabbedClient.m_hWnd ? m_tabbedClient.FindTab(child) : -1; }
    // Appends the windows of the tabs marked with Ctrl-click, in tab order.
    void GetSelectedTabWindows(std::vector<HWND>& windows) const;

    // The frame's map chains here: the strip's clicks, its tab dragged out (both handled) and its
    // selection-changing notice (seen for the marks and passed on).
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0);

    // WMDF2_TAB_OPERATION_MSG: a click of a kind on tab index (negative beside the tabs) runs the
    // command the options give it. Returns 0.
    LRESULT OnTabOperation(int kind, int index);
    // Marks every tab whose document lies in the folder of tab index's document, or has its
    // base name (-1: no reference tab). The index is kept for RemarkRelatedTabs.
    void MarkRelatedTabs(int index);
    // The options changed: the marks again, for the tab last marked against.
    void RemarkRelatedTabs() { MarkRelatedTabs(m_markedIndex); }

    // The selected tab's icon pressed (the strip offers it only while the option allows it and
    // the tab's document has a file): the file is dragged out, to be dropped into another
    // program as from Explorer, copied only. An untitled document drags nothing. Returns 0.
    LRESULT OnTabIconDrag(int index);

    // A tab dropped outside the strip: on another frame of this process that frame adopts its
    // document; elsewhere a new frame is asked for at the drop rectangle. Returns 0.
    LRESULT OnTabDropOutside(const QV_TAB_DRAG_OUT& drop);
    // Hands a child's document to another frame (which opens a window on it), closes the child
    // when asked, and closes this frame when that left it without tabs.
    void HandOverChild(HWND child, HWND target, bool close);
    // The new frame asked for by a drop exists: it adopts the dragged tab's document.
    void HandOverToNewFrame(HWND newFrame);
    bool HasHandOver() const { return m_handOverChild != nullptr; }

protected:
    virtual HWND GetFrameHandle() const = 0;
    // Makes the child the active MDI child of the frame.
    virtual void ActivateChild(HWND child) = 0;
    // Asks the program for a new frame at rect, which reports back with WM_QV_FRAME_CREATED and
    // cookie 0 (the frame then calls HandOverToNewFrame).
    virtual void RequestNewFrame(const RECT& rect) = 0;
    // The document a child shows, or null.
    virtual CQVDocument* GetTabDocument(HWND child) const;
    // Runs the system's drag of the data, which offers copying only; the effect the drop chose.
    virtual DWORD DragFileOut(IDataObject* data);

private:
    // The target opens a window on the child's document; the child closes when asked, and this
    // frame when it has no tab left.
    void GiveAway(HWND child, HWND target, bool close);
    bool IsOwnStrip(HWND window) const;

    CTabbedMDIClient m_tabbedClient;
    int m_markedIndex = -1;
    // A tab on its way to a new frame.
    HWND m_handOverChild = nullptr;
    bool m_handOverClose = false;
};
