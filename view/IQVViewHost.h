// IQVViewHost: what an editor view asks of the main frame it lives in: the status-bar panes it
// writes, which view is the frame's active one, whether a macro records or runs, and the frame's
// way of showing a pop-up menu. The main frame implements it; tests give a view a double.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class CQVCursor;
class CQVDocument;
class CQVEditorView;
class IQVCompletionPopup;
struct CQVFindCondition;

class IQVViewHost {
public:
    // Writes the pane with that id (the string id that sized it; 0 is the message pane); nothing
    // when the frame has no status bar or no such pane.
    virtual void SetStatusPaneText(int paneId, const std::wstring& text) = 0;
    // The view window that last had the focus in the frame; null when none.
    virtual HWND GetActiveView() = 0;
    virtual void SetActiveView(HWND view) = 0;
    // Set while a repeated command or a key macro runs: the views leave the message pane alone.
    virtual bool IsStatusSuppressed() = 0;
    virtual void SetStatusSuppressed(bool suppressed) = 0;
    // Puts the frame's idle text back into the message pane.
    virtual void ResetStatusMessage() = 0;
    // A file the user saved under a new name joins the frame's recent files.
    virtual void AddRecentFile(const std::wstring& path) = 0;
    // The folder of the file the user last opened or saved in the frame; empty when none.
    virtual std::wstring GetRecentFolder() { return std::wstring(); }
    // Whether key strokes are being recorded as a macro.
    virtual bool IsRecordingKeyMacro() = 0;
    // Shows a pop-up menu at a screen point the way the frame shows its menus; with
    // TPM_RETURNCMD answers the chosen command, else the command goes to the frame as WM_COMMAND.
    virtual UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y) = 0;
    // The frame's completion popup, made on first use; null when the frame offers none.
    virtual IQVCompletionPopup* GetCompletionPopup() { return nullptr; }
    // The frame's find condition (a copy, SelectOnly cleared), and setting it (SelectOnly
    // cleared); a frame without one keeps nothing.
    virtual void GetFindCondition(CQVFindCondition&) {}
    virtual void SetFindCondition(const CQVFindCondition&) {}
    // The active view's caret or selection moved: the frame's search bar may take the selected
    // text.
    virtual void ReflectViewSelection(CQVDocument*, const CQVCursor&) {}
    // A searched text joins the frame's find history.
    virtual void AddFindHistory(const std::wstring&) {}
    // The tag files' dialog for the folder, run modally; with closeAfterCreate it ends itself
    // after a run that was not stopped. False when the frame has none.
    virtual bool ShowTagsFileDlg(const std::wstring&, bool) { return false; }
    // The message pane shows the text for a while, then the idle text again.
    virtual void SetStatusMessage(const std::wstring& text) { SetStatusPaneText(0, text); }
    // The frame's preview beside a view: the pointer rests over the view's scroll bar at that line
    // of the document; a null document lets the preview fade out: with a view, only a preview
    // beside that view, so a late leave of one view's bar keeps the preview another view shows.
    virtual void ShowQuickView(CQVEditorView*, CQVDocument*, int32_t) {}
    // The view's window goes: a preview of its document is taken down at once, before the
    // document may go with it.
    virtual void ForgetQuickView(const CQVDocument*) {}
    // The view's marks (the searched text, the word at the caret and the caret's line) changed:
    // a preview showing beside the view shows them at once.
    virtual void ViewMarksChanged(CQVEditorView*) {}

protected:
    ~IQVViewHost() = default;
};

// The frame finds the host of a view window (the frame at the root of its parent chain). Until a
// finder is installed views find none.
using QV_VIEW_HOST_FINDER = IQVViewHost* (*)(HWND view);
void SetViewHostFinder(QV_VIEW_HOST_FINDER finder);
IQVViewHost* FindViewHost(HWND view);
