// CQVAssociationPropertyDlg: the edits, the picker and the icon file's browse button.
#include "helper/CQVAssociationPropertyDlg.h"

#include "base/Utility.h"
#include "platform/FileDialog.h"

namespace helper {

namespace {

// The system's open dialog as it is: nothing of its own in it.
class IconFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;

    VM_BEGIN_MSG_MAP(IconFileDialog)
    VM_END_MSG_MAP()
};

}  // namespace

LRESULT CQVAssociationPropertyDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_picker.SubclassWindow(GetDlgItem(IDC_PROPERTY_ICONS));
    // The picker remembers no file yet, so these two texts load nothing on their own.
    SetDlgItemText(IDC_PROPERTY_TYPE_NAME, m_info.typeName.c_str());
    // Set after the type name, because the change handler this triggers copies both edits into
    // m_info; in the other order the stored type name would be overwritten with whatever its edit
    // held before.
    SetDlgItemText(IDC_PROPERTY_ICON_FILE, m_info.iconFile.c_str());
    CenterWindowOverOwner(m_hWnd, GetParent());
    // A cell is 36 pixels each way: DrawItem puts a 32-pixel icon 2 pixels in, which leaves 2 more
    // on the far side.
    m_picker.SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(36, 0));
    m_picker.SendMessage(LB_SETCOLUMNWIDTH, 36);
    m_picker.LoadIcons(m_info.iconFile, m_info.iconIndex);
    // m_fileHasIcons is still true here, so a file without icons greys OK through the missing
    // selection.
    UpdateOk();
    return TRUE;
}

LRESULT CQVAssociationPropertyDlg::OnIconChosen(WORD, WORD, HWND, BOOL&)
{
    // A selection set by LB_SETCURSEL sends no LBN_SELCHANGE, so code that reloads the picker has
    // to call UpdateOk itself.
    UpdateOk();
    return 0;
}

void CQVAssociationPropertyDlg::UpdateOk()
{
    const bool enable = m_fileHasIcons && m_picker.SendMessage(LB_GETCURSEL) != LB_ERR;
    HWND ok = GetDlgItem(IDOK);
    // The focus moves to the picker before OK is disabled; a disabled button that kept it would
    // leave the keyboard without effect.
    if (!enable && ::GetFocus() == ok)
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_picker.m_hWnd), TRUE);
    ::EnableWindow(ok, enable);
}

LRESULT CQVAssociationPropertyDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    const LRESULT selected = m_picker.SendMessage(LB_GETCURSEL);
    if (selected == LB_ERR)
        return 0;
    m_info.typeName = GetDlgItemText(IDC_PROPERTY_TYPE_NAME);
    m_info.iconFile = GetDlgItemText(IDC_PROPERTY_ICON_FILE);
    m_info.iconIndex = static_cast<int>(selected);
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVAssociationPropertyDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CQVAssociationPropertyDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    const std::wstring current = GetDlgItemText(IDC_PROPERTY_ICON_FILE);
    IconFileDialog dialog(true, nullptr, current.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                      L"アイコンファイル(*.ico;*.exe;*.dll)|*.ico;*.exe;*.dll|全て(*.*)|*.*");
    if (dialog.DoModal(::GetActiveWindow()) != IDOK)
        return 0;
    m_info.typeName = GetDlgItemText(IDC_PROPERTY_TYPE_NAME);
    m_info.iconFile = dialog.GetFileName();
    m_info.iconIndex = 0;
    const int icons = CQVBigIconListBox::CountIcons(m_info.iconFile);
    // Loaded before the edit is set, so that the change handler finds the picker on this file
    // already and does not load the icons twice.
    m_picker.LoadIcons(m_info.iconFile, 0);
    SetDlgItemText(IDC_PROPERTY_TYPE_NAME, m_info.typeName.c_str());
    SetDlgItemText(IDC_PROPERTY_ICON_FILE, m_info.iconFile.c_str());
    m_fileHasIcons = icons > 0;
    UpdateOk();
    return 0;
}

LRESULT CQVAssociationPropertyDlg::OnIconFileChange(WORD, WORD, HWND, BOOL&)
{
    m_info.typeName = GetDlgItemText(IDC_PROPERTY_TYPE_NAME);
    m_info.iconFile = GetDlgItemText(IDC_PROPERTY_ICON_FILE);
    if (m_picker.GetIconFile().empty())
        return 0;
    // Without icons the picker keeps the last file that had them.
    m_fileHasIcons = CQVBigIconListBox::CountIcons(m_info.iconFile) > 0;
    // With a.dll shown, deleting the last letter leaves a.dl, which does not exist: OK greys and
    // the picker stays. Typing the letter again names the picker's own file, so the earlier choice
    // survives and OK returns.
    if (m_fileHasIcons && m_info.iconFile != m_picker.GetIconFile()) {
        m_info.iconIndex = 0;
        ShowIcons();
    }
    UpdateOk();
    return 0;
}

void CQVAssociationPropertyDlg::ShowIcons()
{
    m_picker.LoadIcons(m_info.iconFile, m_info.iconIndex);
}

}  // namespace helper
