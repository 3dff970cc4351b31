// IQVPaneHost: what a pane asks of the main frame that docks it, so that panes need not know the
// frame: the active document window and its active view.
#pragma once
#include <windows.h>

class CQVEditorView;

// Thread: called on the UI thread of the main frame; the answers belong to that thread.
class IQVPaneHost {
public:
    // The active MDI child window, or null when no document window is open.
    virtual HWND GetActiveDocumentWindow() const = 0;
    // The active view of the active document window, or null.
    virtual CQVEditorView* GetActiveEditorView() const = 0;

protected:
    ~IQVPaneHost() = default;
};
