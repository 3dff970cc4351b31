// CQVTagsListDlg: filling the list, the first row, the layout and the kept size.
#include "search/CQVTagsListDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "search/CQVTags.h"
#include "settings/CQVProfile.h"

namespace {

constexpr wchar_t kTagsListSection[] = L"Tags";
constexpr wchar_t kListPosKey[] = L"ListPos";

std::wstring TagFileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring TagNameToDot(const std::wstring& name)
{
    const size_t dot = name.find(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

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

int CQVTagsListDlg::ChooseInitialRow(const GapBuffer<CQVTagsItem*>& candidates, const std::wstring& documentPath)
{
    const std::wstring name = TagFileNameOf(documentPath);
    if (name.empty())
        return 0;
    const uint32_t count = candidates.GetSize();
    for (uint32_t i = 0; i < count; ++i)
        if (candidates[i] && SameTagFileName(TagFileNameOf(candidates[i]->GetFilePath()), name))
            return static_cast<int>(i);
    const std::wstring base = TagNameToDot(name);
    for (uint32_t i = 0; i < count; ++i)
        if (candidates[i] && SameTagFileName(TagNameToDot(TagFileNameOf(candidates[i]->GetFilePath())), base))
            return static_cast<int>(i);
    return 0;
}

LRESULT CQVTagsListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    LoadPosition();
    CenterWindowOverOwner(m_hWnd, GetParent());
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    caption.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, caption.data(), length + 1)));
    ::SetWindowTextW(m_hWnd, (caption + L" ( " + m_title + L" )").c_str());
    FillList();
    HWND list = GetDlgItem(IDC_QV_TAGS_LIST);
    const int row = ChooseInitialRow(m_candidates, m_documentPath);
    if (list && m_candidates.GetSize() > 0) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
        ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    Layout();
    if (list)
        ::SetFocus(list);
    return FALSE;
}

void CQVTagsListDlg::FillList()
{
    HWND list = GetDlgItem(IDC_QV_TAGS_LIST);
    if (!list)
        return;
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* headings[] = {L"ファイル", L"行番号", L"種類", L"備考"};
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = 50;
        column.pszText = const_cast<wchar_t*>(headings[i]);
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    for (uint32_t i = 0; i < m_candidates.GetSize(); ++i) {
        const CQVTagsItem* item = m_candidates[i];
        if (!item)
            continue;
        const std::wstring texts[] = {item->GetRelativePath(), std::to_wstring(item->GetLineNumber()),
                                      item->GetKind().GetString(), item->GetExtension().GetString()};
        LVITEMW row{};
        row.mask = LVIF_TEXT;
        row.iItem = static_cast<int>(i);
        row.pszText = const_cast<wchar_t*>(texts[0].c_str());
        const int at = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row)));
        for (int sub = 1; sub < 4; ++sub) {
            LVITEMW cell{};
            cell.iSubItem = sub;
            cell.pszText = const_cast<wchar_t*>(texts[sub].c_str());
            ::SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&cell));
        }
    }
}

void CQVTagsListDlg::Layout()
{
    HWND list = GetDlgItem(IDC_QV_TAGS_LIST);
    HWND jump = GetDlgItem(IDOK);
    HWND cancel = GetDlgItem(IDCANCEL);
    if (!list || !jump || !cancel)
        return;
    RECT client, button;
    ::GetClientRect(m_hWnd, &client);
    ::GetWindowRect(cancel, &button);
    const int w = button.right - button.left, h = button.bottom - button.top;
    const int top = client.bottom - 5 - h;
    ::SetWindowPos(cancel, nullptr, client.right - 5 - w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(jump, nullptr, client.right - 10 - 2 * w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, 5, 5, std::max<int>(client.right - 10, 0), std::max<int>(top - 10, 0),
                   SWP_NOZORDER | SWP_NOACTIVATE);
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

void CQVTagsListDlg::LoadPosition()
{
    RECT saved{0, 0, 0, 0};
    if (!CQVProfile::GetInstance()->GetBinary(kTagsListSection, kListPosKey, &saved, sizeof saved, GetPlacementFile().c_str()))
        return;
    KeepRectOnScreen(saved);
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return;
    ::SetWindowPos(m_hWnd, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQVTagsListDlg::SavePosition()
{
    RECT window;
    if (::GetWindowRect(m_hWnd, &window))
        CQVProfile::GetInstance()->WriteBinary(kTagsListSection, kListPosKey, &window, sizeof window, GetPlacementFile().c_str());
}

LRESULT CQVTagsListDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SavePosition();
    handled = FALSE;
    return 0;
}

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

LRESULT CQVTagsListDlg::OnDoubleClick(int, LPNMHDR, BOOL&)
{
    ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
    return 0;
}
