// CQVComboBox and CQVComboBoxEdit: the program's history combo box, attached to a combo box of a
// dialog template, and its edit part, which gives the keyboard a dialog-friendly behaviour.
#pragma once
#include <string>
#include <vector>
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

// WM_QV_COMBO_KEY is sent by a CQVComboBoxEdit to the combo box's parent before Enter or Escape
// act on the dialog: wParam the key (13 or 27), lParam the combo box's control id.

// UI thread of the owning dialog only.
class CQVComboBoxEdit : public WindowImpl<CQVComboBoxEdit> {
public:
    VM_BEGIN_MSG_MAP(CQVComboBoxEdit)
        VM_MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        VM_MESSAGE_HANDLER(WM_CHAR, OnChar)
    VM_END_MSG_MAP()

private:
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTALLKEYS; }
    LRESULT OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled);
    LRESULT OnChar(UINT, WPARAM key, LPARAM, BOOL& handled);
    HWND Combo() const { return GetParent(); }
    bool IsDropped() const;
};

class CQVComboBox : public WindowImpl<CQVComboBox> {
public:
    VM_BEGIN_MSG_MAP(CQVComboBox)
    VM_END_MSG_MAP()

    // Subclasses the dialog's combo box with the id and, when it has one, its edit part.
    BOOL Attach(HWND dialog, int id);
    // Makes the list equal to the items, touching as few items as possible; an empty list gets
    // one empty item, so that the list is never empty.
    void SyncItems(const std::vector<std::wstring>& items);
    // Brings the text to the position and selects it. A text already there is left alone (not
    // selected); one found above the position is only selected where it is. Returns the found
    // index when nothing moved, else what CB_SETCURSEL answered.
    int PromoteItem(const std::wstring& text, int position);
    // The index of the item with the text after start (-1: the whole list), or -1. A non-empty
    // text is found as the combo box finds it (ignoring case, wrapping); an empty text finds the
    // first empty item from the top. A null text finds nothing.
    int FindText(int start, const wchar_t* text) const;
    // Deletes every item whose text is empty (or cannot be read).
    void RemoveEmptyItems();
    CQVComboBoxEdit& GetEdit() { return m_edit; }

private:
    CQVComboBoxEdit m_edit;
};
