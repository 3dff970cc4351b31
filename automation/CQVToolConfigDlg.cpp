// CQVToolConfigDlg: the working copy of the tool list, its buttons, and putting it in place.
#include "automation/CQVToolConfigDlg.h"

#include <algorithm>

#include "base/ToolMacros.h"
#include "platform/FileDialog.h"
#include "platform/WideFormat.h"

namespace {

// The ready-made tools of the preset menu, by command.
struct ToolPreset {
    // Both the key AddPreset searches by and the menu command whose caption becomes the new tool's
    // title.
    UINT id;
    const wchar_t* program;  // null: the caption + " のパスを指定してください"
    const wchar_t* arguments;
    const wchar_t* folder;
};
// An id in the preset menu without a row here adds nothing. The $(...) macros are copied into the
// tool as they stand.
const ToolPreset kToolPresets[] = {
    {IDM_QV_TOOL_PRESET_FIRST + 0, nullptr, L"\"$(FilePath)\" \"$(SelFilePath)\"", L""},
    {IDM_QV_TOOL_PRESET_FIRST + 1, nullptr, L"\"$(FilePath)\" \"$(SelFilePath)\"", L""},
    {IDM_QV_TOOL_PRESET_FIRST + 2, nullptr, L"\"$(FilePath)\"", L""},
    {IDM_QV_TOOL_PRESET_FIRST + 3, nullptr, L"/j$(CurLine),$(CurColumn) \"$(FilePath)\"", L""},
    {IDM_QV_TOOL_PRESET_FIRST + 4, nullptr, L"-Y=$(CurLine) -X=$(CurColumn) \"$(FilePath)\"", L""},
    {IDM_QV_TOOL_PRESET_FIRST + 5, L"%WinDir%\\system32\\cmd.exe", L"", L"$(FileDir)"},
    {IDM_QV_TOOL_PRESET_FIRST + 6, L"$(FilePath)", L"", L"$(FileDir)"},
};

// The system's file dialog with nothing of its own below the file list.
class ProgramFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    VM_BEGIN_MSG_MAP(ProgramFileDialog)
    VM_END_MSG_MAP()
};

// The text of a menu item, by command.
std::wstring ToolMenuText(HMENU menu, UINT id)
{
    // Zeroed first, so a command the menu lacks gives an empty string; a caption of more than 259
    // characters is cut.
    wchar_t text[260] = {};
    GetMenuStringW(menu, id, text, 260, MF_BYCOMMAND);
    return text;
}

}  // namespace

// Moves the four edits into the members (save) or the members into the edits. The chain stops at
// the first edit that fails, leaving the later ones as they were.
BOOL CQVToolConfigDlg::DoDataExchange(BOOL save, UINT)
{
    // The first fill attaches the list box; later fills find m_hWnd set and must not subclass it a
    // second time.
    if (!save && !m_toolList.m_hWnd) {
        if (HWND list = GetDlgItem(IDC_QV_TOOL_LIST))
            m_toolList.SubclassWindow(list);
    }
    // Filling one edit must not read the others back before they are filled in turn.
    const bool loading = m_loading;
    // LoadFields calls in here with the flag already set, so the old value is put back afterwards
    // rather than false.
    m_loading = m_loading || !save;
    const BOOL done = DdxText(IDC_QV_TOOL_TITLE, m_title, save) && DdxText(IDC_QV_TOOL_COMMAND, m_command, save) &&
                      DdxText(IDC_QV_TOOL_ARGUMENTS, m_arguments, save) &&
                      DdxText(IDC_QV_TOOL_WORK_PATH, m_workPath, save);
    m_loading = loading;
    return done;
}

LRESULT CQVToolConfigDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    DoDataExchange(FALSE);
    CenterWindow(GetParent());
    LoadList();
    return TRUE;
}

LRESULT CQVToolConfigDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // A list that could not be written stays open for another try or キャンセル.
    if (ApplyList())
        EndDialog(IDOK);
    return 0;
}

// Drops the working copy only; what the apply button has already put in place stays.
LRESULT CQVToolConfigDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

// EN_CHANGE also comes when the program sets an edit's text, so m_loading tells typing from
// filling. Typing goes from the edits to the members, then to the selected tool, and the buttons
// come last because they compare the tools.
LRESULT CQVToolConfigDlg::OnEditChange(WORD code, WORD, HWND, BOOL& handled)
{
    if (code != EN_CHANGE) {
        handled = FALSE;
        return 0;
    }
    if (!m_loading) {
        DoDataExchange(TRUE);
        StoreFields();
        UpdateButtons();
    }
    return 0;
}

LRESULT CQVToolConfigDlg::OnButton(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case IDC_QV_TOOL_APPLY:
        ApplyList();
        break;
    case IDC_QV_TOOL_ADD:
        AddTool();
        break;
    case IDC_QV_TOOL_DELETE:
        DeleteTool();
        break;
    case IDC_QV_TOOL_UP:
        MoveUp();
        break;
    case IDC_QV_TOOL_DOWN:
        MoveDown();
        break;
    case IDC_QV_TOOL_BROWSE:
        BrowseProgram();
        break;
    case IDC_QV_TOOL_ARGUMENT_MACRO:
    case IDC_QV_TOOL_FOLDER_MACRO:
        // Popup 0 holds the macros and popup 1 the presets; 0 as the answer means nothing was
        // chosen.
        if (UINT chosen = TrackMenuBelow(0, id))
            InsertMacro(id == IDC_QV_TOOL_ARGUMENT_MACRO ? IDC_QV_TOOL_ARGUMENTS : IDC_QV_TOOL_WORK_PATH, chosen);
        break;
    case IDC_QV_TOOL_PRESET:
        DoDataExchange(TRUE);
        if (UINT chosen = TrackMenuBelow(1, id))
            AddPreset(chosen);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CQVToolConfigDlg::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    // Nothing needs saving from the tool left behind: OnEditChange stored each edit as it was
    // typed.
    const int selection = GetSelection();
    if (selection >= 0)
        LoadFields(selection);
    UpdateButtons();
    return 0;
}

// Answers -1 for no selection (LB_ERR) and for a row outside m_tools, so callers can index with
// any answer that is not negative.
int CQVToolConfigDlg::GetSelection() const
{
    const int selection = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_GETCURSEL, 0, 0));
    return selection >= 0 && selection < static_cast<int>(m_tools.size()) ? selection : -1;
}

void CQVToolConfigDlg::Select(int index)
{
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CQVToolConfigDlg::LoadList()
{
    // A copy: the dialog's edits reach the list in use only through ApplyList. Row i of the list
    // box must stay m_tools[i], since the selection is used as an index into both.
    m_tools = *List().GetItems();
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_RESETCONTENT, 0, 0);
    for (const CQVToolItem& tool : m_tools)
        ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tool.Title.c_str()));
    if (!m_tools.empty()) {
        Select(0);
        LoadFields(0);
    }
    UpdateButtons();
}

// An index outside the list empties the fields; DeleteTool relies on this with -1 once the last
// tool is gone.
void CQVToolConfigDlg::LoadFields(int index)
{
    m_loading = true;
    if (index < 0 || index >= static_cast<int>(m_tools.size())) {
        m_title.clear();
        m_command.clear();
        m_arguments.clear();
        m_workPath.clear();
    } else {
        const CQVToolItem& tool = m_tools[static_cast<size_t>(index)];
        m_title = tool.Title;
        m_command = tool.ToolPath;
        m_arguments = tool.CommandLine;
        m_workPath = tool.WorkPath;
    }
    DoDataExchange(FALSE);
    m_loading = false;
}

// Writes the members, not the edits, to the selected tool, so they must be up to date first. A
// list box cannot change a row's text, so the row is deleted and inserted again at the same index,
// which loses the selection until Select restores it.
void CQVToolConfigDlg::StoreFields()
{
    const int selection = GetSelection();
    if (selection < 0)
        return;
    CQVToolItem& tool = m_tools[static_cast<size_t>(selection)];
    tool = {m_title, m_command, m_arguments, m_workPath};
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_INSERTSTRING, static_cast<WPARAM>(selection),
                          reinterpret_cast<LPARAM>(m_title.c_str()));
    Select(selection);
}

// Has to run after every change of the selection, the working copy or the list in place. With
// three tools and row 2 selected, up is enabled (2 > 0) and down is not (2 + 1 < 3 fails). Apply
// is enabled only while the copy differs from the list in place, so typing a change back disables
// it again.
void CQVToolConfigDlg::UpdateButtons()
{
    const int selection = GetSelection();
    const bool room = m_tools.size() < CQVToolList::kMaxTools;
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_ADD), room);
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_PRESET), room);
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_DELETE), selection >= 0);
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_UP), selection > 0);
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_DOWN), selection >= 0 && selection + 1 < static_cast<int>(m_tools.size()));
    ::EnableWindow(GetDlgItem(IDC_QV_TOOL_APPLY), m_tools != *List().GetItems());
}

void CQVToolConfigDlg::AppendTool(const CQVToolItem& tool)
{
    // Holds the limit for both callers, whatever state the buttons are in.
    if (m_tools.size() >= CQVToolList::kMaxTools)
        return;
    m_tools.push_back(tool);
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tool.Title.c_str()));
    const int last = static_cast<int>(m_tools.size()) - 1;
    Select(last);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so OnSelChange does not run after Select and the fields
    // are loaded here.
    LoadFields(last);
    UpdateButtons();
}

void CQVToolConfigDlg::AddTool()
{
    std::wstring title = L"新しいツール";
    // Takes the first free number: with 新しいツール1 and 新しいツール2 present the new tool is 新しいツール3. When
    // all ten are taken the title stays without a number, even if another tool has it already.
    for (int n = 1; n <= 10; ++n) {
        const std::wstring candidate = FormatText(L"新しいツール%d", n);
        const bool taken = std::any_of(m_tools.begin(), m_tools.end(), [&](const CQVToolItem& tool) {
            return CompareStringOrdinal(tool.Title.c_str(), -1, candidate.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
        if (!taken) {
            title = candidate;
            break;
        }
    }
    AppendTool({title, L"", L"", L""});
    ::SetFocus(GetDlgItem(IDC_QV_TOOL_TITLE));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_TITLE, EM_SETSEL, 0, -1);
}

// A preset with a program gets it as its command. One without gets the caption followed by a
// request for the path, and the whole field is selected so that typing or pasting replaces it.
void CQVToolConfigDlg::AddPreset(UINT id)
{
    const auto preset = std::find_if(std::begin(kToolPresets), std::end(kToolPresets),
                                     [id](const ToolPreset& p) { return p.id == id; });
    if (preset == std::end(kToolPresets))
        return;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_QV_TOOL_MENUS));
    // The lookup by command also searches the popups below the menu bar. If the menu cannot be
    // loaded the tool is still added, with an empty title.
    const std::wstring caption = menu ? ToolMenuText(menu, id) : std::wstring();
    if (menu)
        DestroyMenu(menu);
    AppendTool({caption, preset->program ? preset->program : caption + L" のパスを指定してください", preset->arguments,
                preset->folder});
    ::SetFocus(GetDlgItem(IDC_QV_TOOL_COMMAND));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_COMMAND, EM_SETSEL, 0, -1);
}

void CQVToolConfigDlg::DeleteTool()
{
    const int selection = GetSelection();
    if (selection < 0)
        return;
    m_tools.erase(m_tools.begin() + selection);
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_DELETESTRING, static_cast<WPARAM>(selection), 0);
    // The tool that moves into the gap is selected, or the new last one. Deleting row 2 of three
    // gives min(2, 1) = 1; deleting the only tool gives min(0, -1) = -1, which selects nothing and
    // clears the fields.
    const int next = std::min(selection, static_cast<int>(m_tools.size()) - 1);
    if (next >= 0)
        Select(next);
    LoadFields(next);
    UpdateButtons();
}

void CQVToolConfigDlg::MoveUp()
{
    const int selection = GetSelection();
    if (selection <= 0)
        return;
    std::swap(m_tools[static_cast<size_t>(selection)], m_tools[static_cast<size_t>(selection - 1)]);
    // The tools are swapped already, so each of the two rows is rewritten from its new owner.
    // Deleting and inserting in the same pass keeps the row count right for the next one.
    for (int i : {selection - 1, selection}) {
        ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
        ::SendDlgItemMessageW(m_hWnd, IDC_QV_TOOL_LIST, LB_INSERTSTRING, static_cast<WPARAM>(i),
                              reinterpret_cast<LPARAM>(m_tools[static_cast<size_t>(i)].Title.c_str()));
    }
    Select(selection - 1);
    UpdateButtons();
}

// Done as moving the next tool up past this one. From row 1: row 2 is selected, MoveUp swaps 2 and
// 1 and selects row 1, then row 2 is selected again to follow the moved tool. The fields show that
// tool throughout, and the buttons are set again because MoveUp set them for row 1.
void CQVToolConfigDlg::MoveDown()
{
    const int selection = GetSelection();
    if (selection < 0 || selection + 1 >= static_cast<int>(m_tools.size()))
        return;
    Select(selection + 1);
    MoveUp();
    Select(selection + 1);
    UpdateButtons();
}

// Answers the chosen command, or 0 when the menu was dismissed or could not be loaded.
// TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND to the dialog.
UINT CQVToolConfigDlg::TrackMenuBelow(int popup, int buttonId)
{
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_QV_TOOL_MENUS));
    if (!menu)
        return 0;
    RECT button = {};
    ::GetWindowRect(GetDlgItem(buttonId), &button);
    // Kept on the monitor of the button: the menu opens to the left when it would leave it.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(GetSubMenu(menu, popup),
                                                         TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                                         button.left, button.bottom, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    return chosen;
}

void CQVToolConfigDlg::InsertMacro(int editId, UINT id)
{
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_QV_TOOL_MENUS));
    if (!menu)
        return;
    std::wstring text = ToolMenuText(menu, id);
    DestroyMenu(menu);
    // Only the part before the tab is inserted; without a tab, find answers npos and substr keeps
    // the whole text.
    text = text.substr(0, text.find(L'\t'));
    if (text.empty())
        return;
    ::SendDlgItemMessageW(m_hWnd, editId, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    ::SetFocus(GetDlgItem(editId));
}

void CQVToolConfigDlg::BrowseProgram()
{
    DoDataExchange(TRUE);
    // Only the dialog's starting name is derived this way; m_command keeps its text unless a file
    // is picked.
    const std::wstring initial = StripFileMacros(ExpandEnvironmentFolders(m_command));
    ProgramFileDialog dialog(true, L"exe", initial.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST);
    dialog.SetFilter(L"実行ファイル (*.exe)|*.exe|すべてのファイル (*.*)|*.*");
    if (dialog.DoModal(m_hWnd) != IDOK)
        return;
    m_command = dialog.GetFileName();
    DoDataExchange(FALSE);
    // Filling the edits runs with m_loading set, so OnEditChange skips it and the picked path must
    // be stored here.
    StoreFields();
    UpdateButtons();
}

// The buttons are updated after Replace because apply compares with the list in place. m_onApplied
// is called whatever Replace answered; the answer decides only whether OnOk closes the dialog.
bool CQVToolConfigDlg::ApplyList()
{
    const bool written = List().Replace(m_tools);
    UpdateButtons();
    if (m_onApplied)
        m_onApplied();
    return written;
}
