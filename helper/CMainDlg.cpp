// CMainDlg: set-up, the separator line, and the settings jobs of its buttons.
#include "helper/CMainDlg.h"

#include "base/Utility.h"
#include "helper/CQVApplicationDlg.h"
#include "helper/CQVAssociationDlg.h"
#include "helper/HelperUi.h"
#include "helper/PortableConversion.h"
#include "helper/SettingsCreation.h"
#include "platform/AppModule.h"

namespace helper {

// Shows a modeless window whose buttons each run one settings job to its end before the handler
// returns. While the window exists it is registered as a message filter with the thread's message
// loop, and WM_DESTROY takes it out again. The handlers keep no state between clicks. Closing
// destroys the window first and posts the quit message after that, so the filter is gone before
// the loop ends.
LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOverOwner(m_hWnd, GetOwner());
    SetHelperIcons(m_hWnd);
    if (MessageLoop* loop = g_appModule.GetMessageLoop())
        loop->AddMessageFilter(this);
    return TRUE;
}

LRESULT CMainDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintDialogSeparator(m_hWnd, IDOK);
    return 0;
}

LRESULT CMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (MessageLoop* loop = g_appModule.GetMessageLoop())
        loop->RemoveMessageFilter(this);
    // Leaves the message marked as unhandled, so that default processing of WM_DESTROY still takes
    // place.
    handled = FALSE;
    return 0;
}

LRESULT CMainDlg::OnCloseCmd(WORD, WORD id, HWND, BOOL&)
{
    DestroyWindow();
    PostQuitMessage(id);
    return 0;
}

LRESULT CMainDlg::OnApplicationConfig(WORD, WORD, HWND, BOOL&)
{
    CQVApplicationDlg dialog(m_hWnd);
    // The active window becomes the modal owner; the m_hWnd given to the constructor only decides
    // where the dialog is centred.
    dialog.DoModal(::GetActiveWindow());
    return 0;
}

LRESULT CMainDlg::OnAssociationConfig(WORD, WORD, HWND, BOOL&)
{
    CQVAssociationDlg dialog(m_hWnd);
    dialog.DoModal(::GetActiveWindow());
    return 0;
}

LRESULT CMainDlg::OnCreateSetting(WORD, WORD, HWND, BOOL&)
{
    CreateSettingFolderAndTell(m_hWnd);
    return 0;
}

LRESULT CMainDlg::OnConvertPortable(WORD, WORD, HWND, BOOL&)
{
    const QV_CONVERT_OUTCOME outcome = ConvertPortableSettings(GetSettingsFolderInput(), IsEditorRunning());
    switch (outcome.result) {
    case QV_CONVERT_RESULT::Installed:
        helper::MessageBoxFromResource(m_hWnd, IDS_INSTALLED_COPY, IDS_HELPER_CONFIRM, MB_OK | MB_ICONERROR);
        break;
    case QV_CONVERT_RESULT::EditorRunning:
        helper::MessageBoxFromResource(m_hWnd, IDS_EDITOR_RUNNING, IDS_HELPER_CONFIRM, MB_OK | MB_ICONERROR);
        break;
    case QV_CONVERT_RESULT::ToPerUser:
        helper::MessageBoxFromResource(m_hWnd, IDS_CONVERTED_TO_USER, IDS_HELPER_CONFIRM, MB_OK | MB_ICONINFORMATION);
        break;
    case QV_CONVERT_RESULT::ToPortable:
        helper::MessageBoxFromResource(m_hWnd, IDS_CONVERTED_TO_PORTABLE, IDS_HELPER_CONFIRM, MB_OK | MB_ICONINFORMATION);
        break;
    // The one outcome with details: the folder and the system's text for the error code are filled
    // into the message.
    case QV_CONVERT_RESULT::Failed:
        ::MessageBoxWithResourceCaption(
            m_hWnd, FormatHelperString(IDS_CONVERT_FAILED, {outcome.folder, SystemErrorMessage(outcome.error)}).c_str(),
            IDS_HELPER_CONFIRM, MB_OK | MB_ICONERROR);
        break;
    }
    return 0;
}

}  // namespace helper
