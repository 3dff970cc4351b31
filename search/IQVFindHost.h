// IQVFindHost: what the find and replace dialogs ask of the main frame that owns them: its find
// condition, the view that searches, the replace, its histories, its shortcut keys and where the
// dialogs of a pair were last left. The main frame implements it; tests give the dialogs a double.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

struct CQVFindCondition;
struct QV_REPLACE_REQUEST;
class CQVHistoryData;

// The pairs of dialogs that share one place on the screen.
enum QV_FIND_DIALOG_PAIR : int { QV_FIND_PAIR_DOCUMENT = 0, QV_FIND_PAIR_FOLDER = 1 };

// Called on the frame's UI thread only.
class IQVFindHost {
public:
    // The frame's window (the dialogs' owner).
    virtual HWND GetFindHostWindow() = 0;
    // A copy of the frame's condition, its SelectOnly cleared; the frame's condition becomes a
    // copy of the argument, its SelectOnly cleared.
    virtual void GetFindCondition(CQVFindCondition& condition) = 0;
    virtual void SetFindCondition(const CQVFindCondition& condition) = 0;
    // Whether the selection of the frame's last active editor view spans more than one line.
    virtual bool IsMultiLineSelection() = 0;
    // The editor view that last had the keyboard focus in the frame; null when none.
    virtual HWND GetFocusViewWindow() = 0;
    // One replace or a replace-all in the active document, with the status texts: 1 when
    // something was found or replaced, else 0.
    virtual int32_t Replace(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request) = 0;
    virtual CQVHistoryData& GetHistories() = 0;
    // The display text of the first shortcut of a command; empty when it has none.
    virtual std::wstring GetShortcutText(UINT command) = 0;
    // The frame's find-command shortcuts for a key message inside a dialog; TRUE when one ran.
    virtual BOOL TranslateFindAccelerator(MSG* msg) = 0;
    // A dialog of the pair was hidden with its top-left corner there (screen coordinates).
    virtual void RememberDialogPlace(QV_FIND_DIALOG_PAIR pair, POINT topLeft) = 0;

protected:
    ~IQVFindHost() = default;
};
