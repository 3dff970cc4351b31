// CQVFileCharCodeConvertDlg: the dialog's start values, its buttons and the values it gives.
#include "search/CQVFileCharCodeConvertDlg.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocumentFileDialog.h"
#include "settings/IQVDocumentFormat.h"
#include "widgets/CQVFolderDialog.h"
#include "widgets/CQVInputDlg.h"

CQVFileCharCodeConvertDlg::CQVFileCharCodeConvertDlg(HWND frame) : m_hFrame(frame) {}

std::wstring CQVFileCharCodeConvertDlg::InitialFolder() const
{
    if (!m_folderCurrent.empty())
        return m_folderCurrent;
    if (!m_folderHistory.empty() && !m_folderHistory.front().empty())
        return m_folderHistory.front();
    if (!m_activeFolder.empty())
        return m_activeFolder;
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring current(n, L'\0');
    n = n ? GetCurrentDirectoryW(n, current.data()) : 0;
    current.resize(n < current.size() ? n : 0);
    return current;
}

BOOL CQVFileCharCodeConvertDlg::DoDataExchange(BOOL save, UINT)
{
    return DdxText(IDC_QV_CONVERT_TYPES, m_fileTypes, save) && DdxText(IDC_QV_CONVERT_FOLDER, m_folder, save) &&
           DdxCheck(IDC_QV_CONVERT_SUBFOLDER, m_subFolder, save) && DdxCheck(IDC_QV_BOM, m_mark, save);
}

LRESULT CQVFileCharCodeConvertDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOverOwner(m_hWnd, GetParent());
    m_types.Attach(m_hWnd, IDC_QV_CONVERT_TYPES);
    m_folders.Attach(m_hWnd, IDC_QV_CONVERT_FOLDER);
    m_charCodes.Attach(m_hWnd, IDC_QV_CONVERT_CHARCODE);
    m_lineEnds.Attach(m_hWnd, IDC_QV_CONVERT_LINEEND);
    m_parent.SubclassWindow(GetDlgItem(IDC_QV_CONVERT_PARENT));

    m_types.SyncItems(m_typeHistory);
    m_fileTypes = !m_typeCurrent.empty() || m_typeHistory.empty() ? m_typeCurrent : m_typeHistory.front();
    m_folders.SyncItems(m_folderHistory);
    m_folder = InitialFolder();

    CQVDocumentFileDialog::FillCharCodeCombo(m_charCodes, false,
                                             GetBuiltinDocumentFormat(0)->GetDocumentSettings()->DefaultCharCode);
    CQVDocumentFileDialog::FillLineEndCombo(m_lineEnds, 0);
    m_mark = 0;
    DoDataExchange(FALSE);
    ::EnableWindow(GetDlgItem(IDC_QV_BOM), TRUE);
    return TRUE;
}

LRESULT CQVFileCharCodeConvertDlg::OnCharCodeChange(WORD, WORD, HWND, BOOL&)
{
    CQVDocumentFileDialog::UpdateMarkCheck(m_charCodes, GetDlgItem(IDC_QV_BOM), true);
    return 0;
}

LRESULT CQVFileCharCodeConvertDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    // The browser is modal to this dialog only: the frame is kept from starting anything else.
    if (m_hFrame)
        ::EnableWindow(m_hFrame, FALSE);
    CQVFolderDialog browser;
    browser.SetInitialFolder(m_folder);
    if (browser.DoModal(m_hWnd) == IDOK)
        m_folder = browser.GetFolderPath();
    if (m_hFrame)
        ::EnableWindow(m_hFrame, TRUE);
    DoDataExchange(FALSE);
    return 0;
}

LRESULT CQVFileCharCodeConvertDlg::OnParentFolder(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    m_folder = GetParentFolder(m_folder);
    DoDataExchange(FALSE);
    return 0;
}

LRESULT CQVFileCharCodeConvertDlg::OnExclude(WORD, WORD, HWND, BOOL&)
{
    CQVInputDlg input(IDS_QV_EXCLUDE_TITLE, IDS_QV_EXCLUDE_PROMPT, m_exclude);
    if (input.DoModal(m_hWnd) == IDOK)
        m_exclude = input.m_text;
    return 0;
}

LRESULT CQVFileCharCodeConvertDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    m_charCode = CQVDocumentFileDialog::GetSelectedData(m_charCodes);
    m_lineEnd = CQVDocumentFileDialog::GetSelectedData(m_lineEnds);
    EndDialog(id);
    return 0;
}

QV_CHARCODE_CONVERT_REQUEST CQVFileCharCodeConvertDlg::MakeRequest(const CQVFindCondition& frameCondition) const
{
    QV_CHARCODE_CONVERT_REQUEST request;
    request.condition = frameCondition;
    request.condition.FileTypes = m_fileTypes;
    request.condition.Folder = m_folder;
    request.condition.SubFolder = m_subFolder;
    request.condition.Exclude = m_exclude;
    request.charCode = m_charCode;
    request.lineEnd = m_lineEnd;
    request.withMark = m_mark;
    return request;
}
