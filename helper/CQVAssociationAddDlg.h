// CQVAssociationAddDlg: asks for one or more extensions to associate ("txt", or "txt;ini" for
// several), offering the usual ones in its combo box. OK ends it only when every piece is a plain
// extension; otherwise it says which is not and stays open with the text as typed. It touches
// neither the registry nor a file. Modal, on the association dialog's thread.
#pragma once
#include <string>
#include "platform/DialogImpl.h"
#include "resources/HelperIds.h"

namespace helper {

class CQVAssociationAddDlg : public DialogImpl<CQVAssociationAddDlg> {
public:
    enum { IDD = IDD_ASSOCIATION_ADD };

    VM_BEGIN_MSG_MAP(CQVAssociationAddDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnOK)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    VM_END_MSG_MAP()

    // After OK: the text with every period removed and A-Z made lower case.
    const std::wstring& GetText() const { return m_text; }
    // The same cleaning on any text.
    static std::wstring CleanText(const std::wstring& text);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    std::wstring m_text;
};

}  // namespace helper
