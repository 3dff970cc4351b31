// CQVFileCharCodeConvertDlg: the dialog's start values, its buttons and the values it gives.
#include "search/CQVFileCharCodeConvertDlg.h"
#include <shlobj.h>
#include <cwctype>
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocumentFileDialog.h"
#include "settings/IQVDocumentFormat.h"
#include "widgets/CQVFolderDialog.h"
#include "widgets/CQVInputDlg.h"

// Lets the user set up a folder conversion and turns the choices into a request. The frame sets
// the history, current and start members before the dialog runs; OnInitDialog picks the first
// texts from them and fills the controls. Button handlers that change the folder read the controls
// into the members, change the member and write it back. OnClose takes the last values, after
// which MakeRequest needs the members alone and no window.
CQVFileCharCodeConvertDlg::CQVFileCharCodeConvertDlg(HWND frame) : m_hFrame(frame) {}

std::wstring CQVFileCharCodeConvertDlg::InitialFolder() const
{
    if (!m_folderCurrent.empty())
        return m_folderCurrent;
    // Only the newest entry is looked at: when it is empty, the proposed folder comes next, not
    // the second entry.
    if (!m_folderHistory.empty() && !m_folderHistory.front().empty())
        return m_folderHistory.front();
    if (!m_proposedFolder.empty())
        return m_proposedFolder;
    return GetSpecialFolder(CSIDL_PERSONAL);
}

namespace {

// A folder named from a drive's root or a share: a relative name would be looked for in the
// process's current folder, the program's own.
bool IsFullFolderPath(const std::wstring& folder)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // "C:\" passes; "C:" and "C:work" do not, because Windows resolves them against the current
    // folder of that drive.
    if (folder.size() >= 3 && iswalpha(folder[0]) && folder[1] == L':' && separator(folder[2]))
        return true;
    // "\\server\share" passes and "\work" does not, as its second character is no separator. Only
    // the start of the text is tested, not whether the folder exists.
    return folder.size() >= 3 && separator(folder[0]) && separator(folder[1]) && !separator(folder[2]);
}

}  // namespace

bool CQVFileCharCodeConvertDlg::RefuseRun()
{
    // Blanks around a folder name are no part of it (Windows keeps none at a name's end).
    const size_t first = m_folder.find_first_not_of(L" \t");
    // "  C:\work " has first = 2 and its last other character at 8, so 7 characters are kept. A
    // blank name must not reach substr, which throws for a start of npos.
    m_folder = first == std::wstring::npos ? std::wstring()
                                           : m_folder.substr(first, m_folder.find_last_not_of(L" \t") - first + 1);
    int control = 0;
    const wchar_t* text = nullptr;
    if (SplitTrimmed(m_fileTypes, L';').empty()) {
        // An empty list takes no file: the run would end at once having done nothing.
        control = IDC_QV_CONVERT_TYPES;
        text = L"変更するファイルの種類を指定してください。\nすべてのファイルを変更するときは「*.*」と指定します。";
    } else if (m_folder.empty()) {
        control = IDC_QV_CONVERT_FOLDER;
        text = L"文字コードを変更するフォルダを指定してください。";
    } else if (!IsFullFolderPath(m_folder)) {
        control = IDC_QV_CONVERT_FOLDER;
        text = L"フォルダは「C:\\フォルダ」のように、ドライブから始まる完全なパスで指定してください。";
    } else {
        return false;
    }
    CenteredMessageBox(m_hWnd, text, GetWindowText().c_str(), MB_OK | MB_ICONEXCLAMATION);
    // WM_NEXTDLGCTL moves the focus through the dialog manager, so the default button stays right,
    // which a bare SetFocus does not ensure.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(control)), TRUE);
    return true;
}

// The chain stops at the first exchange that fails, and the members after it keep their values.
// The code and line-end lists are not exchanged here; OnClose reads them.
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
    // The current text wins, then the newest entry; with neither, the field starts empty and
    // RefuseRun asks for it.
    m_fileTypes = !m_typeCurrent.empty() || m_typeHistory.empty() ? m_typeCurrent : m_typeHistory.front();
    m_folders.SyncItems(m_folderHistory);
    m_folder = InitialFolder();

    CQVDocumentFileDialog::FillCharCodeCombo(
        m_charCodes, false,
        m_charCode ? m_charCode : GetBuiltinDocumentFormat(0)->GetDocumentSettings()->DefaultCharCode);
    CQVDocumentFileDialog::FillLineEndCombo(m_lineEnds, m_lineEnd);
    DoDataExchange(FALSE);
    ::EnableWindow(GetDlgItem(IDC_QV_BOM), TRUE);
    return TRUE;
}

LRESULT CQVFileCharCodeConvertDlg::OnCharCodeChange(WORD, WORD, HWND, BOOL&)
{
    // Windows sends no CBN_SELCHANGE for a selection made by code, so this follows a choice of the
    // user.
    CQVDocumentFileDialog::UpdateMarkCheck(m_charCodes, GetDlgItem(IDC_QV_BOM), true);
    return 0;
}

LRESULT CQVFileCharCodeConvertDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    // Read first, or the write-back below would undo what the user has typed since the last
    // exchange.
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
    // Cancel takes the values over as well; only OK is checked, and a refusal returns before
    // EndDialog.
    DoDataExchange(TRUE);
    if (id == IDOK && RefuseRun())
        return 0;
    m_charCode = CQVDocumentFileDialog::GetSelectedData(m_charCodes);
    m_lineEnd = CQVDocumentFileDialog::GetSelectedData(m_lineEnds);
    EndDialog(id);
    return 0;
}

QV_CHARCODE_CONVERT_REQUEST CQVFileCharCodeConvertDlg::MakeRequest(const CQVFindCondition& frameCondition) const
{
    QV_CHARCODE_CONVERT_REQUEST request;
    // Search settings not overwritten below stay as the frame has them.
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
