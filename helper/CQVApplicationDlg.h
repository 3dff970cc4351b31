// CQVApplicationDlg: the application integration dialog. It shows five pieces of shell
// integration as the system has them now (view-source editor, HTML editor entry, the Explorer
// items "Vemoで開く" and "Vemoで検索", the Send To shortcut) and on "完了" switches only the
// pieces whose check box differs from the system; a piece that did not end up as asked is named
// to the user. The folder item needs the file item: it is greyed while the file item is
// unchecked, and switched off with it.
// Modal, on the helper's main thread.
#pragma once
#include <windows.h>
#include <array>
#include "helper/ShellIntegration.h"
#include "platform/CQVStatic.h"
#include "platform/DialogImpl.h"
#include "resources/HelperIds.h"

namespace helper {

class CQVApplicationDlg : public DialogImpl<CQVApplicationDlg> {
public:
    enum { IDD = IDD_APPLICATION };

    // centreOn: the window the dialog is centred over.
    explicit CQVApplicationDlg(HWND centreOn, QV_INTEGRATION_SETUP setup = GetIntegrationSetup());

    VM_BEGIN_MSG_MAP(CQVApplicationDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_COMMAND_ID_HANDLER(IDOK, OnOK)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_APPLICATION_FILE_MENU, BN_CLICKED, OnContextMenuCheck)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOK(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnContextMenuCheck(WORD, WORD, HWND, BOOL&);
    bool IsChecked(int id) const;

    HWND m_centreOn;
    QV_INTEGRATION_SETUP m_setup;
    CQVStatic m_browserCaption;
    CQVStatic m_menuCaption;
};

}  // namespace helper
