// CQVWindowSelectDlg: the rows of the frame's document windows and what the buttons do to them.
#include "chrome/CQVWindowSelectDlg.h"

#include <commctrl.h>

#include <algorithm>

#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "platform/LocalRecord.h"
#include "settings/CQVProfile.h"

namespace {

// Fills a two-column list with the frame's document windows and activates, saves or closes the
// selected ones through window messages. Each row carries an index into m_windows, and the
// selection is turned back into window handles through it, so the rows and that vector must be
// rebuilt together, as FillList does. Saving and closing refill the list and leave the dialog
// open, while activating and ending it store its placement first. That placement, with the column
// widths, is read back from dlg.ini once the columns exist.
constexpr wchar_t kWindowSelectSection[] = L"WindowSelect";

// A missing key and a text that does not start with a number both give 0, which RestorePlacement
// takes as "nothing saved".
int ReadWindowSelectInt(const wchar_t* key)
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(kWindowSelectSection, key, CQVWindowSelectDlg::GetPlacementFile().c_str(),
                                               value))
        return 0;
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

void WriteWindowSelectInt(const wchar_t* key, int value)
{
    CQVProfile::GetInstance()->WriteInt(kWindowSelectSection, key, value, CQVWindowSelectDlg::GetPlacementFile().c_str());
}

// The path of the document a window shows; empty for an untitled one or no document.
std::wstring DocumentPathOf(HWND child)
{
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_DOCUMENT;
    // An answer counts only when the result is 0 and a document came back; otherwise the file
    // column stays empty.
    if (SendLocalRecord(child, WM_QV_QUERY, &query) != 0 || !query.pAnswer)
        return std::wstring();
    return static_cast<CQVDocument*>(query.pAnswer)->GetPathName();
}

}  // namespace

std::wstring CQVWindowSelectDlg::GetPlacementFile() { return GetSettingsFolder() + L"dlg.ini"; }

std::wstring CQVWindowSelectDlg::GetWindowName(const std::wstring& title)
{
    // "C:\docs\a.txt" is listed as "a.txt"; a title without a backslash is listed whole.
    const size_t slash = title.find_last_of(L'\\');
    return slash == std::wstring::npos ? title : title.substr(slash + 1);
}

LRESULT CQVWindowSelectDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The list is attached before anything else, because the messages below go to m_list's handle.
    if (HWND list = GetDlgItem(IDC_QV_WINDOW_LIST))
        m_list.SubclassWindow(list);
    ::SendMessageW(m_list.m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const UINT titles[] = {IDS_QV_WINDOW_NAME_COLUMN, IDS_QV_WINDOW_FILE_COLUMN};
    for (int column = 0; column < 2; ++column) {
        // A writable copy, since pszText is not const. It only has to live through the insert
        // message, as the control keeps its own text.
        std::wstring title = LoadResourceString(titles[column]);
        LVCOLUMNW info{};
        info.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        info.fmt = LVCFMT_LEFT;
        info.cx = 100;
        info.pszText = title.data();
        ::SendMessageW(m_list.m_hWnd, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
    }
    FillList();
    // Comes after the columns are inserted, because it sets their widths.
    RestorePlacement();
    return TRUE;
}

void CQVWindowSelectDlg::FillList()
{
    HWND list = m_list.m_hWnd;
    ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // The old rows are gone before the vector is replaced, so no row is left with an index into
    // the former one. Without a provider the list is simply empty.
    m_windows = m_listWindows ? m_listWindows() : std::vector<HWND>();
    HWND active = reinterpret_cast<HWND>(::SendMessageW(m_hMdiClient, WM_MDIGETACTIVE, 0, 0));
    for (size_t i = 0; i < m_windows.size(); ++i) {
        HWND child = m_windows[i];
        std::wstring name = GetWindowName(Window(child).GetWindowText());
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name.data();
        // The index travels with the row, so the window is still found when the row's position
        // differs from its place in m_windows.
        item.lParam = static_cast<LPARAM>(i);
        // The row number is taken from the control's answer and not from i, as the control decides
        // where the item ends up.
        const int row = static_cast<int>(::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A window whose row could not be added keeps its place in m_windows, so the indexes of
        // the later rows still fit.
        if (row < 0)
            continue;
        std::wstring path = DocumentPathOf(child);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = path.data();
        ::SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&sub));
        // The active document window starts out selected and focused, so the buttons have a target
        // at once.
        if (child == active) {
            LVITEMW state{};
            state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
        }
    }
}

std::vector<HWND> CQVWindowSelectDlg::GetSelectedWindows() const
{
    std::vector<HWND> selected;
    HWND list = m_list.m_hWnd;
    // The search starts before the first row with -1 and goes on after each hit until the control
    // answers -1. As the step is in the condition, a row skipped by continue cannot hold up the
    // loop.
    for (int row = -1; (row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (!::SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
            continue;
        // The index is checked against the vector before use, negative values first because the
        // cast would turn them into huge ones.
        if (item.lParam >= 0 && static_cast<size_t>(item.lParam) < m_windows.size())
            selected.push_back(m_windows[static_cast<size_t>(item.lParam)]);
    }
    return selected;
}

void CQVWindowSelectDlg::ActivateSelected()
{
    const std::vector<HWND> selected = GetSelectedWindows();
    // With nothing selected the dialog stays open and nothing is stored.
    if (selected.empty())
        return;
    ::SendMessageW(m_hMdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(selected.front()), 0);
    // Of several selected windows only the first in row order is activated. The placement is
    // stored while the dialog and its list still exist to be measured.
    SavePlacement();
    EndDialog(IDOK);
}

void CQVWindowSelectDlg::SaveSelected()
{
    // The handles are copied up front, because refilling the list loses the selection and replaces
    // m_windows. Each is tested again just before its command, as it may have gone by its turn.
    const std::vector<HWND> saved = GetSelectedWindows();
    for (HWND child : saved)
        if (::IsWindow(child))
            ::SendMessageW(child, WM_COMMAND, kSaveCommand, 0);
    // Saving may give a document a new name or path, so the rows are read afresh.
    FillList();
    // The same windows selected again, the active one only if it was among them.
    HWND list = m_list.m_hWnd;
    // Item -1 stands for all rows. The state is 0 under a mask of LVIS_SELECTED, so this removes
    // the selection FillList gave the active window but leaves its focus.
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    for (size_t i = 0; i < m_windows.size(); ++i) {
        // Windows are compared by handle, since their indexes may have changed with the refill. If
        // the saved window was at index 2 and is now at 1, the row carrying 1 is selected.
        if (std::find(saved.begin(), saved.end(), m_windows[i]) == saved.end())
            continue;
        LVFINDINFOW find{};
        find.flags = LVFI_PARAM;
        find.lParam = static_cast<LPARAM>(i);
        // The row is looked up by its stored index, with -1 to search from the start. A window
        // that got no row is not found and is passed over.
        const int row = static_cast<int>(::SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
        LVITEMW state{};
        state.stateMask = state.state = LVIS_SELECTED;
        if (row >= 0)
            ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&state));
    }
}

void CQVWindowSelectDlg::CloseSelected()
{
    // A changed document asks its own question; a window whose closing was cancelled stays.
    for (HWND child : GetSelectedWindows())
        if (::IsWindow(child))
            ::SendMessageW(child, WM_CLOSE, 0, 0);
    // The rows are rebuilt from the windows that exist now, so nothing here needs to know which
    // closings went through.
    FillList();
}

LRESULT CQVWindowSelectDlg::OnActivate(WORD, WORD, HWND, BOOL&)
{
    ActivateSelected();
    return 0;
}

LRESULT CQVWindowSelectDlg::OnDoubleClick(int, LPNMHDR, BOOL&)
{
    ActivateSelected();
    return 0;
}

LRESULT CQVWindowSelectDlg::OnSave(WORD, WORD, HWND, BOOL&)
{
    SaveSelected();
    return 0;
}

LRESULT CQVWindowSelectDlg::OnCloseWindows(WORD, WORD, HWND, BOOL&)
{
    CloseSelected();
    return 0;
}

LRESULT CQVWindowSelectDlg::OnEnd(WORD, WORD id, HWND, BOOL&)
{
    // Stored before the dialog ends, while its size and columns can still be read. The id of the
    // command becomes the dialog's result.
    SavePlacement();
    EndDialog(id);
    return 0;
}

LRESULT CQVWindowSelectDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutControls();
    return 0;
}

void CQVWindowSelectDlg::LayoutControls()
{
    HWND ok = GetDlgItem(IDOK);
    HWND list = GetDlgItem(IDC_QV_WINDOW_LIST);
    // Without the OK button there is no size to lay out by, and without the list nothing to fill
    // the rest.
    if (!ok || !list)
        return;
    RECT client, button;
    ::GetClientRect(m_hWnd, &client);
    ::GetWindowRect(ok, &button);
    const int w = button.right - button.left, h = button.bottom - button.top;
    // All gaps are 5 pixels and all buttons take OK's size. In a 400 x 300 client with a 75 x 23
    // button, x is 320, the stack starts at 5, 33 and 61, and OK sits at 272. The list gets 310 x
    // 290, ending 5 pixels before the buttons.
    const int x = client.right - w - 5;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    const int stack[] = {IDC_QV_WINDOW_ACTIVATE, IDC_QV_WINDOW_SAVE, IDC_QV_WINDOW_CLOSE};
    for (int k = 0; k < 3; ++k)
        ::SetWindowPos(GetDlgItem(stack[k]), nullptr, x, client.top + 5 + k * (h + 5), w, h, flags);
    ::SetWindowPos(ok, nullptr, x, client.bottom - 5 - h, w, h, flags);
    ::SetWindowPos(list, nullptr, client.left + 5, client.top + 5, std::max<int>(x - 5 - (client.left + 5), 0),
                   std::max<int>(client.bottom - 5 - (client.top + 5), 0), flags);
}

LRESULT CQVWindowSelectDlg::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    // A pure move has no size to limit and leaves the columns alone.
    if (!pos || (pos->flags & SWP_NOSIZE))
        return 0;
    // Raised to the minimum first, so that the column below follows the width the window will
    // really get.
    pos->cx = std::max(pos->cx, kMinWidth);
    pos->cy = std::max(pos->cy, kMinHeight);
    // The file column takes what the window gains or loses; the name column keeps its width.
    RECT window;
    if (m_list.m_hWnd && ::GetWindowRect(m_hWnd, &window)) {
        // The message comes before the change, so GetWindowRect still gives the old width. Going
        // from 500 to 560 widens a file column of 150 to 210; when shrinking, it stops at 0.
        const int change = pos->cx - (window.right - window.left);
        if (change != 0) {
            const int width = static_cast<int>(::SendMessageW(m_list.m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0));
            ::SendMessageW(m_list.m_hWnd, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(std::max(width + change, 0), 0));
        }
    }
    return 0;
}

void CQVWindowSelectDlg::RestorePlacement()
{
    RECT saved{ReadWindowSelectInt(L"X"), ReadWindowSelectInt(L"Y"), 0, 0};
    const int cx = ReadWindowSelectInt(L"CX"), cy = ReadWindowSelectInt(L"CY");
    // A zero in any of the four values counts as no saved place, and the dialog is centred.
    // Negative positions are accepted, as a monitor left of or above the main one has them.
    if (saved.left && saved.top && cx && cy) {
        saved.right = saved.left + cx;
        saved.bottom = saved.top + cy;
        // A place from another screen setup comes back on a monitor that exists now.
        KeepRectOnScreen(saved);
        ::SetWindowPos(m_hWnd, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top, 0);
    } else {
        CenterWindowOverOwner(m_hWnd, GetParent());
    }
    LayoutControls();
    // The widths are set after the window has its size, because the resize above goes through
    // OnWindowPosChanging and changes the file column as well.
    const int first = ReadWindowSelectInt(L"Column1"), second = ReadWindowSelectInt(L"Column2");
    HWND list = m_list.m_hWnd;
    if (first || second) {
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(first, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(second, 0));
    } else {
        // Without saved widths the name column takes half of the list. Sizing the last column by
        // its header makes it fill the remaining width.
        RECT inside;
        ::GetClientRect(list, &inside);
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM((inside.right - inside.left) / 2, 0));
        ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
    }
}

void CQVWindowSelectDlg::SavePlacement()
{
    RECT window;
    if (!::GetWindowRect(m_hWnd, &window))
        return;
    // Position and size are those of the whole window, borders included, matching what
    // RestorePlacement hands to SetWindowPos.
    WriteWindowSelectInt(L"X", window.left);
    WriteWindowSelectInt(L"Y", window.top);
    WriteWindowSelectInt(L"CX", window.right - window.left);
    WriteWindowSelectInt(L"CY", window.bottom - window.top);
    // The widths are asked from the control, so columns dragged by the user come back as they were
    // left.
    WriteWindowSelectInt(L"Column1", static_cast<int>(::SendMessageW(m_list.m_hWnd, LVM_GETCOLUMNWIDTH, 0, 0)));
    WriteWindowSelectInt(L"Column2", static_cast<int>(::SendMessageW(m_list.m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0)));
}
