// CMainDlg: the helper's main window when it is started without a command word: one button per
// job a user may want to run by hand. Closing it ends the program. An 8-bit dialog, owned by
// the helper's main thread.
#pragma once
#include "platform/DialogImpl.h"
#include "platform/MessageLoop.h"
#include "resources/HelperIds.h"

namespace helper {

class CMainDlg : public DialogImpl<CMainDlg>, public CMessageFilter {
public:
    enum { IDD = IDD_HELPER_MAIN };

    CMainDlg() : DialogImpl(platform::CharSet::Ansi) {}

    // Tab, Enter and Esc in the modeless window.
    BOOL PreTranslateMessage(MSG* msg) override { return IsDialogMessage(msg); }

    VM_BEGIN_MSG_MAP(CMainDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_COMMAND_ID_HANDLER(IDOK, OnCloseCmd)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCloseCmd)
        VM_COMMAND_HANDLER(IDC_ASSOCIATION_CONFIG, BN_CLICKED, OnAssociationConfig)
        VM_COMMAND_HANDLER(IDC_APPLICATION_CONFIG, BN_CLICKED, OnApplicationConfig)
        VM_COMMAND_HANDLER(IDC_CREATE_SETTING, BN_CLICKED, OnCreateSetting)
        VM_COMMAND_HANDLER(IDC_CONVERT_PORTABLE, BN_CLICKED, OnConvertPortable)
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    // Destroys the window and ends the loop with the button's id as the program's exit code.
    LRESULT OnCloseCmd(WORD, WORD id, HWND, BOOL&);
    LRESULT OnAssociationConfig(WORD, WORD, HWND, BOOL&);
    LRESULT OnApplicationConfig(WORD, WORD, HWND, BOOL&);
    LRESULT OnCreateSetting(WORD, WORD, HWND, BOOL&);
    LRESULT OnConvertPortable(WORD, WORD, HWND, BOOL&);
};

}  // namespace helper
