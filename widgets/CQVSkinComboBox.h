// CQVSkinComboBox and CQVSkinComboBoxEdit: the search text box of the bars, drawn over the
// rebar's skin picture, with a delete button (a small cross) that appears while the box holds
// text and asks the parent to clear it.
#pragma once
#include <windows.h>

#include "widgets/CQVComboBox.h"
#include "widgets/CQVSkinImage.h"

// WM_QV_COMBO_DELETE_BUTTON is posted to the combo box's parent when the cross is clicked:
// wParam 0, lParam 0.

// UI thread of its bar only.
class CQVSkinComboBoxEdit : public CQVComboBoxEdit {
public:
    VM_BEGIN_MSG_MAP(CQVSkinComboBoxEdit)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        VM_CHAIN_MSG_MAP(CQVComboBoxEdit)
    VM_END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetText(UINT, WPARAM, LPARAM, BOOL& handled);
};

// UI thread of its bar only. The skin's pictures are used under the skin manager's lock.
class CQVSkinComboBox : public CQVComboBox {
public:
    // The child id a combo box gives its edit part.
    static constexpr int kEditId = 1001;
    // The delete button's size; the edit gives up as much room to it.
    static constexpr int kButtonSize = 12;

    VM_BEGIN_MSG_MAP(CQVSkinComboBox)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_PARENTNOTIFY, OnParentNotify)
        VM_CHAIN_MSG_MAP(CQVComboBox)
    VM_END_MSG_MAP()

    // A drop-down combo box (CBS_DROPDOWN is added) as a child of the bar.
    HWND Create(HWND parent, const RECT& rect, DWORD style, UINT id);
    CQVSkinComboBoxEdit& GetSkinEdit() { return m_skinEdit; }
    // The delete button's rectangle in client coordinates: right of the edit, as high as it.
    RECT GetDeleteButtonRect() const;
    bool IsDeleteButtonShown() const { return m_textLength > 0; }

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnParentNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // The edit takes the button's room while there is text and gives it back when there is none.
    void UpdateEditWidth();
    // The whole box (the edit paints itself), with the cross while there is text.
    void PaintCombo(HDC dc);
    void DrawDeleteButton(HDC dc);
    void PaintOverReBar(HDC dc);
    bool LoadDeleteButtonImage();
    void AttachEdit(HWND edit);
    RECT GetEditRect() const;

    CQVSkinComboBoxEdit m_skinEdit;
    int m_textLength = 0;
    CQVSkinImage m_deleteButton;  // decoded on first need
};
