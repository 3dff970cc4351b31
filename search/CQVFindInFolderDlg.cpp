// CQVFindInFolderDlg: the controls, the target list, the advanced panel, the start and the
// hand-over of the switches.
#include "search/CQVFindInFolderDlg.h"
#include <shlwapi.h>
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "settings/CQVHistoryData.h"
#include "search/FolderTargetChoice.h"
#include "resources/DocumentIds.h"

// Runs the find-in-folder dialog, whose members mirror its controls through DoDataExchange. A
// handler that changes members reads the controls first, so typed text is not lost, and writes the
// members back last. The target box lists either folders or the captions of earlier results;
// m_targetMode tells which list it holds, and UpdateButtons decides from the members whether a
// search may start. Starting passes the condition to the host, while cancelling passes back only
// the switches from the members.
const wchar_t* const kQVTargetActiveDocument = L"現在のドキュメント";
const wchar_t* const kQVTargetAllDocuments = L"すべての開かれているドキュメント";

BOOL CQVFindInFolderDlg::DoDataExchange(BOOL save, UINT)
{
    // Attaches the controls once, on the first write to the dialog; the text box's window handle
    // marks that it is done. A read never attaches them.
    if (!save && !m_textBox.m_hWnd) {
        m_textBox.Attach(m_hWnd, IDC_QV_FOLDER_TEXT);
        m_typesBox.Attach(m_hWnd, IDC_QV_FOLDER_TYPES);
        m_targetBox.Attach(m_hWnd, IDC_QV_FOLDER_TARGET);
        m_parentButton.SubclassWindow(GetDlgItem(IDC_QV_FOLDER_PARENT));
    }
    // The first exchange that fails ends the call, leaving the later texts and all switches as
    // they were.
    if (!DdxText(IDC_QV_FOLDER_TEXT, m_text, save) || !DdxText(IDC_QV_FOLDER_TYPES, m_types, save) ||
        !DdxText(IDC_QV_FOLDER_TARGET, m_target, save))
        return FALSE;
    const std::pair<int, int*> switches[] = {
        {IDC_QV_FOLDER_MATCH_CASE, &m_matchCase}, {IDC_QV_FOLDER_WHOLE_WORD, &m_wordLap},
        {IDC_QV_FOLDER_REGEXP, &m_regexp},        {IDC_QV_FOLDER_SUBFOLDER, &m_subFolder},
        {IDC_QV_FOLDER_REFINE, &m_refine},        {IDC_QV_FOLDER_FILE_NAMES, &m_fileNames},
        {IDC_QV_FOLDER_NAMES_ONLY, &m_namesOnly},
    };
    for (const auto& [id, value] : switches) {
        // The range matches the check box states 0, 1 and 2. A loaded 7 or -1 becomes 0 in the
        // member too, not just on screen.
        if (!save && (*value < 0 || *value > 2))
            *value = 0;
        DdxCheck(id, *value, save);
    }
    // Kept out of the range check above because ExistLineNo may be -1 for unset.
    DdxRadio(IDC_QV_FOLDER_NO_LINE_NUMBER, m_lineNumber, save);
    return TRUE;
}

// Compares the whole text, so these two strings are label and value at once: changing one also
// changes what counts as a fixed target.
bool CQVFindInFolderDlg::IsFixedTarget(const std::wstring& target) const
{
    return target == kQVTargetActiveDocument || target == kQVTargetAllDocuments;
}

void CQVFindInFolderDlg::InitFromCondition()
{
    m_pHost->GetFindCondition(m_condition);
    FillFindTexts(*m_pHost, m_textBox);
    m_types = FillFileTypes(*m_pHost, m_typesBox);
    // The list follows the switches the dialog last held; the condition's come after it.
    RefreshTargetList(true);
    // The condition's FileTypes and Folder are not taken over: the types come from their list, and
    // the target from the list just filled.
    m_text = m_condition.Text;
    m_matchCase = m_condition.MatchCase;
    m_wordLap = m_condition.WordLap;
    m_regexp = m_condition.Regexp;
    m_subFolder = m_condition.SubFolder;
    m_advance = m_condition.AdvanceFind;
    m_refine = m_condition.Refine;
    m_fileNames = m_condition.FindtFileName;
    m_namesOnly = m_condition.FilenameList;
    m_lineNumber = m_condition.ExistLineNo;
    ShowAdvancedPanel(m_advance != 0);
    DoDataExchange(FALSE);
    ::SetFocus(GetDlgItem(IDC_QV_FOLDER_TEXT));
    UpdateButtons();
}

// Fields without a member here, such as Exclude, Loop and Reverse, keep what the caller's
// condition holds.
void CQVFindInFolderDlg::GetCondition(CQVFindCondition& condition)
{
    DoDataExchange(TRUE);
    condition.Text = m_text;
    condition.FileTypes = m_types;
    condition.Folder = m_target;
    condition.MatchCase = m_matchCase;
    condition.WordLap = m_wordLap;
    condition.Regexp = m_regexp;
    condition.SubFolder = m_subFolder;
    condition.AdvanceFind = m_advance;
    condition.Refine = m_refine;
    condition.FindtFileName = m_fileNames;
    condition.FilenameList = m_namesOnly;
    condition.ExistLineNo = m_lineNumber;
}

void CQVFindInFolderDlg::UpdateButtons()
{
    bool start;
    if (Refining()) {
        // When refining, the target has to equal one of the captions FillResultList last fetched;
        // a folder path does not count.
        start = !m_text.empty() && !m_target.empty() &&
                std::find(m_resultCaptions.begin(), m_resultCaptions.end(), m_target) != m_resultCaptions.end();
    } else {
        start = !m_target.empty() && !m_types.empty() && IsUsableFindText(m_text, m_regexp);
        // The fixed targets name no folder, so an open document window is asked for instead of a
        // folder check.
        if (start && IsFixedTarget(m_target)) {
            start = m_pHost->HasDocumentWindow();
        } else if (start) {
            if (!m_folderCheck)
                m_folderCheck = std::make_unique<CQVFolderCheck>(m_hWnd, WM_QV_FOLDER_CHECKED);
            bool isFolder = false;
            // The button stays off until there is an answer and it says folder.
            // WM_QV_FOLDER_CHECKED leads back here through OnFolderChecked.
            start = m_folderCheck->Answer(m_target, isFolder) && isFolder;
        }
    }
    ::EnableWindow(GetDlgItem(IDOK), start);
    ::EnableWindow(GetDlgItem(IDC_QV_FOLDER_TYPES), !IsFixedTarget(m_target) && !Refining());
}

// Without force the list is refilled only when its kind changes, so a target the user typed
// survives a click on an option that keeps the kind.
void CQVFindInFolderDlg::RefreshTargetList(bool force)
{
    if (Refining()) {
        if (force || m_targetMode != kResultTargets)
            FillResultList();
    } else if (force || m_targetMode != kFolderTargets) {
        FillFolderList();
    }
    SetDlgItemText(IDC_QV_FOLDER_CURRENT,
                   LoadResourceString(m_refine ? IDS_QV_CURRENT_RESULT : IDS_QV_CURRENT_FOLDER).c_str());
}

void CQVFindInFolderDlg::FillFolderList()
{
    m_targetMode = kFolderTargets;
    m_target = FillFolderTargets(*m_pHost, m_targetBox);
}

void CQVFindInFolderDlg::FillResultList()
{
    m_targetMode = kResultTargets;
    m_targetBox.SendMessage(CB_RESETCONTENT);
    // Kept as a member because UpdateButtons checks the target against it.
    m_resultCaptions = m_pHost->GetGrepViewTitles();
    // Each caption goes to the top: the newest result comes first.
    for (const std::wstring& caption : m_resultCaptions) {
        m_targetBox.SendMessage(CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
        m_targetBox.SendMessage(CB_SETCURSEL, 0);
    }
    m_target = m_pHost->GetActiveGrepViewTitle();
    // The captions keep the host's order while the box shows them reversed: A, B, C are listed as
    // C, B, A, and without an active result the target is C, the last one fetched.
    if (m_target.empty() && !m_resultCaptions.empty())
        m_target = m_resultCaptions.back();
}

// Gives the control's rectangle in client coordinates, or all zeros when the dialog has no such
// control.
RECT CQVFindInFolderDlg::ItemRect(int id) const
{
    RECT r{0, 0, 0, 0};
    HWND item = GetDlgItem(id);
    if (item) {
        ::GetWindowRect(item, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

// Halfway between the last basic row and the first advanced one: a bottom of 120 and a top of 140
// give 130. Both the painted line and the closed height depend on it.
int CQVFindInFolderDlg::SeparatorY() const
{
    return (ItemRect(IDC_QV_FOLDER_REGEXP).bottom + ItemRect(IDC_QV_FOLDER_REFINE).top) / 2;
}

// Closing only shortens the window, so the advanced controls are cut off rather than hidden and
// their members keep their values.
void CQVFindInFolderDlg::ShowAdvancedPanel(bool open)
{
    RECT window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const int bottom = open ? ItemRect(IDC_QV_FOLDER_FILE_NAMES).bottom + 10 : SeparatorY() + 3;
    // Caption and borders, as the outer height less the client height. A window of 300 with a
    // client area of 270 gives 30; closed with the separator at 130, the new height is 133 + 30 =
    // 163.
    const int frame = (window.bottom - window.top) - client.bottom;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, bottom + frame,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDlgItemText(IDC_QV_FOLDER_ADVANCED, LoadResourceString(open ? IDS_QV_ADVANCED_OPEN : IDS_QV_ADVANCED_CLOSED).c_str());
}

void CQVFindInFolderDlg::OnOptionClicked(int id)
{
    DoDataExchange(TRUE);
    // Refine, file names and names only exclude each other. The exchange above has read the new
    // state, so switching one on clears the other two, and switching one off changes neither.
    if (id == IDC_QV_FOLDER_REFINE && m_refine)
        m_fileNames = m_namesOnly = 0;
    else if (id == IDC_QV_FOLDER_FILE_NAMES && m_fileNames)
        m_refine = m_namesOnly = 0;
    else if (id == IDC_QV_FOLDER_NAMES_ONLY && m_namesOnly)
        m_refine = m_fileNames = 0;
    // The order matters: the refresh may replace m_target, the buttons are judged by it, and the
    // last exchange shows the result.
    RefreshTargetList(false);
    UpdateButtons();
    DoDataExchange(FALSE);
}

LRESULT CQVFindInFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AddMessageFilter();
    ShowRegexEngineVersion(IDC_QV_FOLDER_REGEXP);
    // This exchange attaches the combo boxes, which InitFromCondition fills before its own
    // exchange.
    DoDataExchange(FALSE);
    return TRUE;
}

LRESULT CQVFindInFolderDlg::OnFolderChecked(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateButtons();
    return 0;
}

LRESULT CQVFindInFolderDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    RemoveMessageFilter();
    m_folderCheck.reset();  // a check still on its way posts nothing to the next window
    handled = FALSE;
    return 0;
}

LRESULT CQVFindInFolderDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    const int y = SeparatorY();
    // A dark line at y and a light one at y + 1 make an etched separator. The closed panel ends at
    // y + 3, so both remain visible.
    RECT shadow{ItemRect(IDC_QV_FOLDER_REFINE).left, y, ItemRect(IDCANCEL).right, y + 1};
    ::FillRect(dc, &shadow, ::GetSysColorBrush(COLOR_BTNSHADOW));
    RECT light = shadow;
    ::OffsetRect(&light, 0, 1);
    ::FillRect(dc, &light, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // On hiding, this brings the members up to date for the code that keeps them; on showing,
    // InitFromCondition then sets them anew.
    DoDataExchange(TRUE);
    if (shown) {
        CentreOverMovedOwner();
        InitFromCondition();
        return 0;
    }
    // With Refine set the target is a result caption, not a folder, so only the dialog's position
    // is remembered.
    if (!m_refine) {
        KeepFolderChoice(*m_pHost, m_hWnd, m_target, m_types);
    } else {
        RECT place;
        GetWindowRect(&place);
        m_pHost->RememberDialogPlace(QV_FIND_PAIR_FOLDER, POINT{place.left, place.top});
    }
    return 0;
}

LRESULT CQVFindInFolderDlg::OnStart(WORD, WORD, HWND, BOOL&)
{
    if (!::IsWindowEnabled(GetDlgItem(IDOK)))
        return 0;
    // Hiding sends WM_SHOWWINDOW before this returns, so OnShowWindow has dealt with the target
    // and types before the search starts.
    ShowWindow(SW_HIDE);
    GetCondition(m_condition);
    m_pHost->FindInFolder(m_condition);
    m_textBox.PromoteItem(m_text, 0);
    m_typesBox.PromoteItem(m_types, 0);
    m_targetBox.PromoteItem(m_target, 2);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // The switches as the last exchange left them; the texts stay the frame's.
    m_condition.MatchCase = m_matchCase;
    m_condition.WordLap = m_wordLap;
    m_condition.Regexp = m_regexp;
    m_condition.SubFolder = m_subFolder;
    m_condition.AdvanceFind = m_advance;
    m_condition.Refine = m_refine;
    m_condition.FindtFileName = m_fileNames;
    m_condition.FilenameList = m_namesOnly;
    m_condition.ExistLineNo = m_lineNumber;
    m_pHost->SetFindCondition(m_condition);
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    ChangeFolderTarget(*this, [this] { BrowseFolderTarget(*m_pHost, m_hWnd, m_target); });
    return 0;
}

LRESULT CQVFindInFolderDlg::OnCurrent(WORD, WORD, HWND, BOOL&)
{
    ChangeFolderTarget(*this, [this] {
        // Refilling fetches the captions again, so results that came up since the last fill are
        // listed too.
        if (m_refine)
            FillResultList();
        else
            m_target = ProposeFolderTarget(*m_pHost);
    });
    return 0;
}

LRESULT CQVFindInFolderDlg::OnParent(WORD, WORD, HWND, BOOL&)
{
    ChangeFolderTarget(*this, [this] { m_target = GetParentFolder(m_target); });
    return 0;
}

LRESULT CQVFindInFolderDlg::OnAdvanced(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    // No control holds this state, so DoDataExchange does not carry it and it changes only here
    // and in InitFromCondition.
    m_advance = !m_advance;
    ShowAdvancedPanel(m_advance != 0);
    RefreshTargetList(false);
    UpdateButtons();
    DoDataExchange(FALSE);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnExclude(WORD, WORD, HWND, BOOL&)
{
    // Gets m_condition itself, as the exclude patterns have no member or control in this dialog.
    EditExcludeList(m_hWnd, m_condition);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnSwitchClicked(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    UpdateButtons();
    return 0;
}

LRESULT CQVFindInFolderDlg::OnOption(WORD, WORD id, HWND, BOOL&)
{
    OnOptionClicked(id);
    return 0;
}

LRESULT CQVFindInFolderDlg::OnSelChange(WORD, WORD id, HWND control, BOOL&)
{
    // During a selection change the edit part still has the old text, so the exchange reads that
    // and the item picked in the list then replaces it. Without the second step the buttons would
    // be judged by the previous choice.
    DoDataExchange(TRUE);
    if (id == IDC_QV_FOLDER_TEXT)
        m_text = GetSelectedComboText(control);
    else if (id == IDC_QV_FOLDER_TYPES)
        m_types = GetSelectedComboText(control);
    else if (id == IDC_QV_FOLDER_TARGET)
        m_target = GetSelectedComboText(control);
    UpdateButtons();
    return 0;
}
