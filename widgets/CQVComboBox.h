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
    // Brings the text to the position and selects it: an item found further down (letter case
    // aside) is moved up; one found above the position is only selected; a text at the position
    // already is left alone. Answers the found index in that last case, else CB_SETCURSEL's answer.
    int PromoteItem(const std::wstring& text, int position);
    // The item with exactly that text, letter case aside, searched after start (wrapping; -1:
    // the whole list); an empty text finds the first empty item. -1 when none.
    int FindText(int start, const std::wstring& text);
    CQVComboBoxEdit& GetEdit() { return m_edit; }

private:
    CQVComboBoxEdit m_edit;
};
