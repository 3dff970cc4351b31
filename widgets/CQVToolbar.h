// CQVToolbar: every tool bar of the program: made with tool tips inside its rebar band (the panes'
// bars), or a subclassed one (the frame's); it destroys its image list with its window and tells
// the top-level window of a right click. The frame's bar also keeps the buttons a user may place,
// a default layout, drop-down buttons and the layout saved in the settings.
#pragma once
#include <commctrl.h>

#include <string>
#include <vector>

#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

// Thread: the UI thread of the owning pane.
class CQVToolbar : public WindowImpl<CQVToolbar> {
public:
    static constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS
                                    | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;

    // Makes the tool bar with the buttons and the image list (which the tool bar then owns);
    // null when the window could not be made (the image list is destroyed then too).
    HWND Create(HWND parent, UINT id, HIMAGELIST images, const TBBUTTON* buttons, int count, DWORD extendedStyle = 0);

    // The buttons now on the bar (separators too) become the ones a user may place.
    void StoreButtons();
    const std::vector<TBBUTTON>& GetAvailableButtons() const { return m_available; }
    // The default layout (separators as -1); ids that are not available are skipped.
    static const std::vector<int>& GetDefaultLayout();
    void SetDefaultButtons();
    void SetDropDownButtons();
    // The order of the buttons, left to right, separators as -1.
    std::vector<int> GetLayout() const;
    // Key "Toolbar<control id>" of section [Toolbar] of the ini file.
    void SaveLayout(const std::wstring& iniPath);
    // E_FAIL, the bar untouched, when nothing is saved; otherwise the saved order (an unknown id
    // is skipped, an empty or non-numeric entry takes one of the available separators).
    HRESULT LoadLayout(const std::wstring& iniPath);
    // The system's customise dialog; the layout is saved to the ini file as soon as it closes.
    void Customize(const std::wstring& iniPath);
    // The command the customise dialog's help button gives the top-level window. The button is
    // shown only while that window has the command enabled (none is set: never).
    void SetHelpCommand(UINT id) { m_helpCommand = id; }

    VM_BEGIN_MSG_MAP(CQVToolbar)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
        VM_MESSAGE_HANDLER(kReflectBase + WM_NOTIFY, OnReflectedNotify)
    VM_END_MSG_MAP()

private:
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnRButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        ::PostMessageW(GetTopLevelParent(), WM_QV_TOOLBAR_RCLICK, 0, 0);
        handled = FALSE;
        return 0;
    }
    LRESULT OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    // Removes every button.
    void Clear();
    // Appends the available button with the id (the last one that has it); false when none has.
    bool AppendAvailable(int id);
    bool HasAvailable(int id) const;
    bool IsHelpAvailable() const;

    std::vector<TBBUTTON> m_available;
    UINT m_helpCommand = 0;
};
