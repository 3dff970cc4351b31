// CQVSelectListDlg: the modal list chooser (dialog 271): the user picks one of several texts,
// by OK or by a double click. The dialog can be resized; the list grows with it, and its size
// is kept in "dlg.ini".
#pragma once
#include <string>
#include <vector>

#include "platform/DialogImpl.h"
#include "resources/ChromeIds.h"
#include "widgets/CQVListBox.h"

// UI thread of its owner only.
class CQVSelectListDlg : public DialogImpl<CQVSelectListDlg> {
public:
    enum { IDD = IDD_QV_SELECT_LIST };

    explicit CQVSelectListDlg(std::vector<std::wstring> items) : m_items(std::move(items)) {}

    VM_BEGIN_MSG_MAP(CQVSelectListDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_QV_SELECT_LIST, LBN_DBLCLK, OnDoubleClick)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // The chosen entry, a position in the list given; -1 until OK.
    int GetChosen() const { return m_chosen; }

    // Where the dialog keeps its rectangle: "dlg.ini" in the settings folder.
    static std::wstring GetPlacementFile();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnDoubleClick(WORD, WORD, HWND, BOOL&);
    // Buttons 5 pixels inside the bottom-right corner, the list over the rest.
    void LayoutControls();
    // The saved rectangle's size (the dialog is centred afterwards), kept on a monitor.
    void RestorePlacement();
    void SavePlacement();

    CQVListBox m_list;
    std::vector<std::wstring> m_items;
    int m_chosen = -1;
};
