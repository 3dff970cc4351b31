// IQVScriptFrame: what the script objects need of the main frame whose script they serve. The
// main frame implements it; the names are the frame's own where it has the service already.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "search/CQVFindCondition.h"

class CQVCursor;
class CQVDocument;
class CQVEditorView;

// Every call comes on the UI thread of the frame.
class IQVScriptFrame {
public:
    // The frame's own window: owner of boxes and of the clipboard.
    virtual HWND GetScriptFrameWindow() = 0;
    // The active MDI child window, null without one.
    virtual HWND GetScriptActiveChild() = 0;
    // The document a child window of the frame shows (null for none or for a window that is no
    // child of the frame), and its current editor view (null for none).
    virtual CQVDocument* GetScriptChildDocument(HWND child) = 0;
    virtual CQVEditorView* GetScriptChildView(HWND child) = 0;
    // The distinct documents of the tabs, in tab order.
    virtual std::vector<CQVDocument*> GetOpenDocuments() const = 0;
    // The child showing the document: the active child first, then the tabs in order; null for none.
    virtual HWND FindChildByDocument(const CQVDocument* document) const = 0;
    virtual CQVCursor* GetDocumentCursor(const CQVDocument* document) const = 0;
    virtual void ActivateDocument(const CQVDocument* document) = 0;
    virtual void CloseDocument(const CQVDocument* document) = 0;
    virtual bool NewWindow(HWND child) = 0;
    virtual bool NewDocument() = 0;
    virtual bool OpenFile(const std::wstring& path) = 0;
    virtual void SaveAllDocuments() = 0;
    virtual void CloseAllTabs() = 0;
    virtual LRESULT CloseActiveChild() = 0;
    // The text of the status bar's message pane, and a message shown there for a while.
    virtual std::wstring GetStatusMessage() = 0;
    virtual void SetStatusMessage(const std::wstring& text) = 0;
    // A copy of the frame's find options, and the newest file pattern the user typed (empty for none).
    virtual CQVFindCondition GetFindCondition() = 0;
    virtual std::wstring GetRecentFileTypes() = 0;
    // What the find commands take from the active view: its selection on one line, else the
    // word at its caret; empty without a view.
    virtual std::wstring GetActiveViewFindText() = 0;
    // Starts a find (replacement null) or replace in folders with the options; a failure says the
    // search did not start.
    virtual HRESULT StartFolderSearch(const CQVFindCondition& condition, const std::wstring* replacement) = 0;
    // A popup menu through the frame's menu bar at a screen point; with TPM_RETURNCMD the chosen command.
    virtual UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y) = 0;
    // Opens or activates a file and moves to a line (an open request of the frame).
    virtual LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST& request) = 0;
    // A message box owned by the frame's window and centred on it; the button chosen.
    virtual int ShowScriptMessage(const std::wstring& text, const std::wstring& caption, UINT type) = 0;
    // The one-line input box over the active window; false when it was cancelled or could not be shown.
    virtual bool PromptScriptText(const std::wstring& message, const std::wstring& initial, std::wstring& answer) = 0;

protected:
    ~IQVScriptFrame() = default;
};
