// CQVTagsListDlg: filling the list, the first row, the layout and the kept size.
#include "search/CQVTagsListDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "platform/ListViewCtrl.h"
#include "search/CQVTags.h"
#include "widgets/ListDialogLayout.h"

namespace {

constexpr wchar_t kTagsListSection[] = L"Tags";
constexpr wchar_t kListPosKey[] = L"ListPos";

// Cuts at the first dot, not the last: "foo.tab.cpp" gives "foo". A name that starts with a dot
// gives an empty string.
std::wstring TagNameToDot(const std::wstring& name)
{
    const size_t dot = name.find(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// Compares ordinally and without regard to case, as Windows file names are matched, so the user's
// locale has no influence.
bool SameTagFileName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

CQVTagsListDlg::CQVTagsListDlg(std::wstring title, const GapBuffer<CQVTagsItem*>& candidates, std::wstring documentPath)
    : m_title(std::move(title)), m_candidates(candidates), m_documentPath(std::move(documentPath))
{
}

std::wstring CQVTagsListDlg::GetPlacementFile() { return GetSettingsFolder() + L"dlg.ini"; }

// Prefers a candidate in the document's own file, then one whose name agrees up to the first dot,
// and otherwise takes the first row. For foo.cpp with candidates bar.h and foo.h, the first pass
// finds nothing and the second returns 1, the header that belongs to the source.
int CQVTagsListDlg::ChooseInitialRow(const GapBuffer<CQVTagsItem*>& candidates, const std::wstring& documentPath)
{
    const std::wstring name = FileNameOf(documentPath);
    if (name.empty())
        return 0;
    // The exact match needs a full pass of its own. In a single loop, a foo.h early in the list
    // would win over foo.cpp itself.
    const uint32_t count = candidates.GetSize();
    for (uint32_t i = 0; i < count; ++i)
        if (candidates[i] && SameTagFileName(FileNameOf(candidates[i]->GetFilePath()), name))
            return static_cast<int>(i);
    const std::wstring base = TagNameToDot(name);
    for (uint32_t i = 0; i < count; ++i)
        if (candidates[i] && SameTagFileName(TagNameToDot(FileNameOf(candidates[i]->GetFilePath())), base))
            return static_cast<int>(i);
    return 0;
}

LRESULT CQVTagsListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The stored rectangle is restored first and the window centred afterwards, so in effect the
    // kept size is used while the position follows the owner.
    LoadPosition();
    CenterWindowOverOwner(m_hWnd, GetParent());
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One extra character leaves room for the terminating null. The resize then cuts the string to
    // the characters actually copied, so that no null ends up in the middle of the new caption.
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, caption.data(), length + 1)));
    ::SetWindowTextW(m_hWnd, (caption + L" ( " + m_title + L" )").c_str());
    FillList();
    HWND list = GetDlgItem(IDC_QV_TAGS_LIST);
    const int row = ChooseInitialRow(m_candidates, m_documentPath);
    if (list && m_candidates.GetSize() > 0) {
        LVITEMW state{};
        // An item index of -1 addresses all items, so this clears any selection and focus before
        // the chosen row gets both.
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    // Has to follow FillList: column widths can only be set once the columns exist, so a WM_SIZE
    // handled earlier could not have set them.
    Layout();
    if (list)
        ::SetFocus(list);
    // FALSE tells the dialog manager that the focus has been set here. With TRUE it would move the
    // focus to its default control.
    return FALSE;
}

void CQVTagsListDlg::FillList()
{
    const ListViewCtrl list(GetDlgItem(IDC_QV_TAGS_LIST));
    if (!list.m_hWnd)
        return;
    list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* headings[] = {L"ファイル", L"行番号", L"種類", L"備考"};
    // The width of 50 is provisional, as Layout sets the real ones.
    for (int i = 0; i < 4; ++i)
        list.InsertColumn(i, headings[i], 50);
    for (uint32_t i = 0; i < m_candidates.GetSize(); ++i) {
        const CQVTagsItem* item = m_candidates[i];
        if (!item)
            continue;
        const std::wstring texts[] = {item->GetRelativePath(), std::to_wstring(item->GetLineNumber()),
                                      item->GetKind().GetString(), item->GetExtension().GetString()};
        const int at = list.InsertItem(static_cast<int>(i), texts[0].c_str());
        for (int sub = 1; sub < 4; ++sub)
            list.SetItemText(at, sub, texts[sub].c_str());
    }
}

void CQVTagsListDlg::Layout()
{
    HWND list = GetDlgItem(IDC_QV_TAGS_LIST);
    if (!list)
        return;
    LayoutListOverButtons(m_hWnd, list, GetDlgItem(IDOK), GetDlgItem(IDCANCEL));
    RECT inside;
    ::GetClientRect(list, &inside);
    const int width = inside.right - inside.left;
    // The remark column keeps a usable width in a narrow list.
    const int widths[] = {width / 2, 50, 50, std::max(width / 2 - 100, 60)};
    for (int i = 0; i < 4; ++i)
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), widths[i]);
}

LRESULT CQVTagsListDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

void CQVTagsListDlg::LoadPosition() { RestoreDialogRect(m_hWnd, kTagsListSection, kListPosKey, GetPlacementFile()); }

void CQVTagsListDlg::SavePosition() { SaveDialogRect(m_hWnd, kTagsListSection, kListPosKey, GetPlacementFile()); }

// Saving here covers each way the dialog can end, while the window still exists and has its
// rectangle. Clearing handled lets the default processing of WM_DESTROY go on.
LRESULT CQVTagsListDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SavePosition();
    handled = FALSE;
    return 0;
}

// Stores the selected row in m_result, or -1 when no row is selected or the row lies beyond the
// candidates. The dialog ends with IDOK even then, so IDOK alone does not prove that there is a
// choice.
LRESULT CQVTagsListDlg::OnJump(WORD, WORD, HWND, BOOL&)
{
    m_result = static_cast<int>(::SendMessageW(GetDlgItem(IDC_QV_TAGS_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                               LVNI_SELECTED));
    if (m_result >= static_cast<int>(m_candidates.GetSize()))
        m_result = -1;
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVTagsListDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

// Takes the same path as the OK button, through OnJump. Posting lets the list finish its
// notification before the dialog is closed.
LRESULT CQVTagsListDlg::OnDoubleClick(int, LPNMHDR, BOOL&)
{
    ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
    return 0;
}
