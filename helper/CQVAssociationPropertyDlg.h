// CQVAssociationPropertyDlg: edits the file-type name and the icon of one associated extension;
// the icon is chosen in the picker from the icons of a file typed or browsed for. OK is
// enabled only while the typed file holds icons and an icon is chosen.
// It touches neither the registry nor a file. Modal, on the association dialog's thread.
#pragma once
#include <string>
#include "helper/AssociationInfo.h"
#include "helper/CQVBigIconListBox.h"
#include "platform/DialogImpl.h"
#include "resources/HelperIds.h"

namespace helper {

class CQVAssociationPropertyDlg : public DialogImpl<CQVAssociationPropertyDlg> {
public:
    enum { IDD = IDD_ASSOCIATION_PROPERTY };

    explicit CQVAssociationPropertyDlg(const QV_ASSOCIATION_INFO& info) : m_info(info) {}

    VM_BEGIN_MSG_MAP(CQVAssociationPropertyDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnOK)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_PROPERTY_BROWSE, BN_CLICKED, OnBrowse)
        VM_COMMAND_HANDLER(IDC_PROPERTY_ICON_FILE, EN_CHANGE, OnIconFileChange)
        VM_COMMAND_HANDLER(IDC_PROPERTY_ICONS, LBN_SELCHANGE, OnIconChosen)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // The type name, icon file and icon index, as edited after OK.
    const QV_ASSOCIATION_INFO& GetInfo() const { return m_info; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    // Every change of the icon file's text, also one the dialog makes itself.
    LRESULT OnIconFileChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnIconChosen(WORD, WORD, HWND, BOOL&);
    // Reloads the picker from the current icon file and index.
    void ShowIcons();
    // OK works only with icons in the typed file and one of them chosen; greyed otherwise.
    void UpdateOk();

    QV_ASSOCIATION_INFO m_info;
    bool m_fileHasIcons = true;  // the typed file holds icons (the file the dialog opens with counts as such)
    CQVBigIconListBox m_picker;
};

}  // namespace helper
