// CQVFormatListPageT: a page of the format settings dialog that edits a list with the buttons
// beside it: add, edit, delete and, where the page has them, up and down.
#pragma once
#include <windows.h>

#include "options/CQVFormatConfigPage.h"

// T is the page. It names its buttons' ids in kAddButton, kEditButton, kDeleteButton, kUpButton and
// kDownButton (the last two 0 when the list keeps its own order) and does what they ask in
// AddItem(), EditSelected(), DeleteSelected() and MoveSelected(step) (step -1 up, 1 down).
// Thread: the dialog's UI thread only.
template <class T>
class CQVFormatListPageT : public CQVFormatConfigPageT<T> {
public:
    VM_BEGIN_MSG_MAP(CQVFormatListPageT)
        VM_COMMAND_ID_HANDLER(T::kAddButton, OnAdd)
        VM_COMMAND_ID_HANDLER(T::kEditButton, OnEdit)
        VM_COMMAND_ID_HANDLER(T::kDeleteButton, OnDelete)
        if constexpr (T::kUpButton != 0) {
            VM_COMMAND_ID_HANDLER(T::kUpButton, OnMove)
            VM_COMMAND_ID_HANDLER(T::kDownButton, OnMove)
        }
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<T>)
    VM_END_MSG_MAP()

protected:
    // Edit and delete need a selected item; up and down a place to move it to.
    void UpdateListButtons(bool selected, bool canMoveUp, bool canMoveDown)
    {
        ::EnableWindow(this->GetDlgItem(T::kEditButton), selected);
        ::EnableWindow(this->GetDlgItem(T::kDeleteButton), selected);
        if constexpr (T::kUpButton != 0) {
            ::EnableWindow(this->GetDlgItem(T::kUpButton), selected && canMoveUp);
            ::EnableWindow(this->GetDlgItem(T::kDownButton), selected && canMoveDown);
        }
    }

private:
    T& Page() { return static_cast<T&>(*this); }
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&)
    {
        Page().AddItem();
        return 0;
    }
    LRESULT OnEdit(WORD, WORD, HWND, BOOL&)
    {
        Page().EditSelected();
        return 0;
    }
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&)
    {
        Page().DeleteSelected();
        return 0;
    }
    LRESULT OnMove(WORD, WORD id, HWND, BOOL&)
    {
        Page().MoveSelected(id == T::kUpButton ? -1 : 1);
        return 0;
    }
};
