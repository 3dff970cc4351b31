// CQVApplicationDlg: probing the pieces, and switching the ones the user changed.
#include "helper/CQVApplicationDlg.h"

#include "base/Utility.h"
#include "helper/HelperUi.h"
#include "platform/WaitCursor.h"

namespace helper {

namespace {

// The check boxes in the order their pieces are applied.
struct IntegrationBox {
    int id;
    QV_INTEGRATION_PIECE piece;
};
// OnInitDialog and OnOK both walk this table, so a row is all a piece needs to be shown and
// applied. FileMenu stands before FolderMenu, so the file item is switched before the folder item
// that depends on it.
constexpr IntegrationBox kIntegrationBoxes[] = {
    {IDC_APPLICATION_VIEW_SOURCE, QV_INTEGRATION_PIECE::ViewSource},
    {IDC_APPLICATION_HTML_EDITOR, QV_INTEGRATION_PIECE::HtmlEditor},
    {IDC_APPLICATION_FILE_MENU, QV_INTEGRATION_PIECE::FileMenu},
    {IDC_APPLICATION_FOLDER_MENU, QV_INTEGRATION_PIECE::FolderMenu},
    {IDC_APPLICATION_SEND_TO, QV_INTEGRATION_PIECE::SendTo},
};

// A check box's text as the user reads it: without the access-key mark.
std::wstring BoxCaption(HWND dialog, int id)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, static_cast<int>(std::size(text)));
    std::wstring caption = text;
    // Cuts from "(&" through the next ")": in "Send(&S)" open is 4 and close is 7, so four
    // characters go and "Send" is left. Without a "(&", or without a ")" after it, close is npos
    // and the text stays whole.
    const size_t open = caption.find(L"(&");
    const size_t close = open == std::wstring::npos ? open : caption.find(L')', open);
    if (close != std::wstring::npos)
        caption.erase(open, close - open + 1);
    return caption;
}

}  // namespace

CQVApplicationDlg::CQVApplicationDlg(HWND centreOn, QV_INTEGRATION_SETUP setup)
    : m_centreOn(centreOn), m_setup(std::move(setup))
{
}

LRESULT CQVApplicationDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetHelperIcons(m_hWnd);
    CenterWindowOverOwner(m_hWnd, m_centreOn);
    // The boxes are set before the folder item is enabled or greyed, because that step reads the
    // file item's box back.
    for (const IntegrationBox& box : kIntegrationBoxes)
        CheckDlgButton(m_hWnd, box.id, IsIntegrated(box.piece, m_setup) ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(GetDlgItem(IDC_APPLICATION_FOLDER_MENU), IsChecked(IDC_APPLICATION_FILE_MENU));
    m_browserCaption.SubclassCaption(GetDlgItem(IDC_APPLICATION_BROWSER_CAPTION));
    m_menuCaption.SubclassCaption(GetDlgItem(IDC_APPLICATION_MENU_CAPTION));
    return TRUE;
}

LRESULT CQVApplicationDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintDialogSeparator(m_hWnd, IDCANCEL);
    return 0;
}

bool CQVApplicationDlg::IsChecked(int id) const
{
    return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
}

LRESULT CQVApplicationDlg::OnContextMenuCheck(WORD, WORD, HWND, BOOL&)
{
    // A greyed folder item keeps its mark; it is applied as unchecked.
    ::EnableWindow(GetDlgItem(IDC_APPLICATION_FOLDER_MENU), IsChecked(IDC_APPLICATION_FILE_MENU));
    return 0;
}

LRESULT CQVApplicationDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    std::wstring failed;
    // Read once for the folder piece, which is wanted only when both boxes are checked. With the
    // file box clear and the greyed folder box still ticked, wanted becomes false and an installed
    // folder item is switched off.
    const bool fileMenu = IsChecked(IDC_APPLICATION_FILE_MENU);
    {
        // The inner block limits the wait cursor to the switching, so it is over before a message
        // box appears.
        WaitCursor wait;
        for (const IntegrationBox& box : kIntegrationBoxes) {
            bool wanted = IsChecked(box.id);
            if (box.piece == QV_INTEGRATION_PIECE::FolderMenu)
                wanted = wanted && fileMenu;
            // Compares with a fresh probe, not with what the dialog showed at the start, so a
            // piece that has meanwhile reached the wanted state is left alone.
            if (wanted == IsIntegrated(box.piece, m_setup))
                continue;
            // A failure is only noted here and the loop goes on, so one bad piece does not hold
            // back the others. All failed captions then appear in one message, and the dialog
            // still ends with IDOK.
            if (!SetIntegrated(box.piece, wanted, m_setup))
                failed += L"\n・" + BoxCaption(m_hWnd, box.id);
        }
    }
    if (!failed.empty()) {
        CenteredMessageBox(m_hWnd, FormatHelperString(IDS_INTEGRATION_FAILED, {failed}).c_str(),
                           ::LoadResourceString(IDS_HELPER_CONFIRM).c_str(), MB_OK | MB_ICONERROR);
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVApplicationDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

}  // namespace helper
