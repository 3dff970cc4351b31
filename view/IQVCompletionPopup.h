// IQVCompletionPopup: the completion popup as the editor view drives it. One popup serves every
// view of a main frame; the frame owns it and hands it out through IQVViewHost.
#pragma once
#include <windows.h>

#include <string>

#include "document/QVTextPos.h"

class CQVEditorView;

class IQVCompletionPopup {
public:
    // Whether the popup is up.
    virtual bool IsShown() = 0;
    // The text position of the word start it completes.
    virtual QV_TEXT_POS GetStartPosition() = 0;
    // Opens the list for the view at a screen point: the prefix typed so far, the request's kind
    // (0 after typing, 3 after "." or "->", 7 after "::", 1 or 2 when asked for), and the class
    // whose members to offer (null for plain words) with its kind.
    virtual void Start(CQVEditorView* view, const QV_TEXT_POS& start, const std::wstring& prefix, POINT screen,
                       int kind, const std::wstring* context, int contextKind) = 0;
    virtual void UpdatePrefix(const std::wstring& prefix) = 0;
    // Moves the popup without sizing or activating it.
    virtual void MoveTo(POINT screen) = 0;
    // Removes its keyboard hooks, hides it and clears its shown flag; nothing when not shown.
    virtual void Hide() = 0;
    // Whether the window is the popup or one of its children (the focus may go there).
    virtual bool IsPopupWindow(HWND) { return false; }
    // The view is going: the popup hides and lets go of it.
    virtual void ForgetView(CQVEditorView*) {}

protected:
    ~IQVCompletionPopup() = default;
};
