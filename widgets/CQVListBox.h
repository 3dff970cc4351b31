// CQVListBox: the owner-drawn list box of the clipboard pane, option pages and tools: white rows,
// the program's highlight on selected ones, and Enter reported to the parent as a run request.
#pragma once
#include <string>
#include "base/ProgramMessages.h"
#include "platform/MessageMap.h"
#include "platform/WindowImpl.h"

// The list box is LBS_OWNERDRAWFIXED with strings; its item data belongs to the owner, which also
// answers WM_DELETEITEM itself before it reflects the rest. The parent reflects the owner-draw
// messages (VM_REFLECT_NOTIFICATIONS). Enter, on its release, sends WM_NOTIFY QV_TVN_RUN with a bare
// NMHDR to the parent.
//
// Thread: the UI thread of the owning window only.
class CQVListBox : public WindowImpl<CQVListBox> {
public:
    // Subclasses the list box and lets it draw without flicker (WS_EX_COMPOSITED).
    BOOL SubclassWindow(HWND list);
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    // The text of a line; empty for a line that does not exist.
    std::wstring GetLineText(int index) const;

    VM_BEGIN_MSG_MAP(CQVListBox)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DELETEITEM, OnIgnoredItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_COMPAREITEM, OnIgnoredItem)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    // The part of the client area that no item covers (what an erase paints white); empty when
    // the items fill it.
    RECT GetUncoveredArea() const;

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnIgnoredItem(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnEraseBackground(UINT, WPARAM dc, LPARAM, BOOL&);
    LRESULT OnKeyUp(UINT, WPARAM key, LPARAM, BOOL& handled);
};
