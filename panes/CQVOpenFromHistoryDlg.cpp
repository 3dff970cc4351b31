// CQVOpenFromHistoryDlg: the filter, the list, its sort orders and the dialog's remembered place.
#include "panes/CQVOpenFromHistoryDlg.h"
#include <algorithm>
#include <ctime>
#include <cwctype>
#include "base/Folders.h"
#include "platform/ModuleInstance.h"
#include "platform/WideFormat.h"
#include "search/FindText.h"
#include "settings/CQVProfile.h"

namespace {
constexpr wchar_t kHistorySection[] = L"OpenFromHistory";
constexpr UINT_PTR kFilterTimer = 0;

time_t HistoryCalendarTime(const SYSTEMTIME& t)
{
    // tm_year counts from 1900, so earlier years, including an all-zero time, become 0 and sort as
    // the oldest.
    if (t.wYear < 1900)
        return 0;
    struct tm fields {};
    fields.tm_year = t.wYear - 1900;
    // Months count from 0 in tm and from 1 in SYSTEMTIME: March 2024 becomes tm_mon 2 and tm_year
    // 124.
    fields.tm_mon = t.wMonth - 1;
    fields.tm_mday = t.wDay;
    fields.tm_hour = t.wHour;
    fields.tm_min = t.wMinute;
    fields.tm_sec = t.wSecond;
    // -1 lets mktime work out whether daylight saving time applied on that date.
    fields.tm_isdst = -1;
    return mktime(&fields);
}

std::wstring HistoryText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One more character than the text leaves room for the terminating null; the resize below then
    // cuts the string to what was really copied.
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

int CALLBACK CompareHistoryRows(LPARAM a, LPARAM b, LPARAM self)
{
    const auto* dialog = reinterpret_cast<const int*>(self);  // {column, direction}
    const auto& left = *reinterpret_cast<const QV_HISTORY_ROW*>(a);
    const auto& right = *reinterpret_cast<const QV_HISTORY_ROW*>(b);
    // Asking RowBefore in both directions turns its yes or no into the three results the list
    // needs: rows of which neither comes first compare as 0.
    if (CQVOpenFromHistoryDlg::RowBefore(left, right, dialog[0], dialog[1]))
        return -1;
    return CQVOpenFromHistoryDlg::RowBefore(right, left, dialog[0], dialog[1]) ? 1 : 0;
}
}  // namespace

CQVOpenFromHistoryDlg::CQVOpenFromHistoryDlg(CQVFileLastData* store, std::wstring dlgIni, HWND frame)
    : m_store(store), m_dlgIni(dlgIni.empty() ? GetSettingsFolder() + L"dlg.ini" : std::move(dlgIni)), m_frame(frame)
{
}

CQVOpenFromHistoryDlg::~CQVOpenFromHistoryDlg()
{
    if (m_icon)
        ::DestroyIcon(m_icon);
}

bool CQVOpenFromHistoryDlg::Matches(int kind, const std::wstring& text, const std::wstring& path)
{
    if (text.empty())
        return true;
    if (kind == kRegex) {
        size_t length = 0;
        return FindRegexForward(path.c_str(), path.size(), 0, text.c_str(), text.size(), 0, 0, &length) != QV_NOT_FOUND;
    }
    // The added stars let the text match anywhere in the path: "foo" becomes "*foo*" and finds
    // "C:\x\foo.txt". The regular expression needs none, since it is searched for from the start
    // of the path onwards.
    return MatchWildcard((L"*" + text + L"*").c_str(), path.c_str());
}

bool CQVOpenFromHistoryDlg::RowBefore(const QV_HISTORY_ROW& a, const QV_HISTORY_ROW& b, int column, int direction)
{
    if (column == 0)
        return direction == 0 ? a.lowerPath < b.lowerPath : b.lowerPath < a.lowerPath;
    if (column == 1) {
        const time_t left = HistoryCalendarTime(a.accessTime), right = HistoryCalendarTime(b.accessTime);
        // Direction 0 puts the latest time first, whereas for the names above it means ascending
        // order.
        return direction == 0 ? left > right : left < right;
    }
    return a.order < b.order;
}

std::wstring CQVOpenFromHistoryDlg::FormatTime(const SYSTEMTIME& t)
{
    // The hour is not padded, so five past nine shows as "9:05".
    return FormatText(L"%04d/%02d/%02d %d:%02d", static_cast<int>(t.wYear), static_cast<int>(t.wMonth),
                      static_cast<int>(t.wDay), static_cast<int>(t.wHour), static_cast<int>(t.wMinute));
}

LRESULT CQVOpenFromHistoryDlg::CEditEx::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    // Posted rather than sent, so the edit control finishes with the key before the focus moves to
    // the list.
    if (key == VK_DOWN)
        ::PostMessageW(GetParent(), WM_QV_HISTORY_FILTER_KEY, 0, 0);
    // The edit control still gets every key, or nothing could be typed or moved in it.
    handled = FALSE;
    return 0;
}

BOOL CQVOpenFromHistoryDlg::CListViewCtrlEx::ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                                                  LRESULT& result, DWORD mapId)
{
    if (message == WM_KEYDOWN && wParam == VK_UP && mapId == 0) {
        const int count = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
        // The focused row is read before the base class acts on the key. From row 1, Up therefore
        // only moves to row 0, and it takes another Up there to reach the filter box. An empty
        // list leaves at once.
        const int focused = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (count == 0 || focused == 0)
            ::PostMessageW(GetParent(), WM_QV_HISTORY_LIST_KEY, 0, 0);
    }
    return CQVListViewCtrl::ProcessWindowMessage(hWnd, message, wParam, lParam, result, mapId);
}

LRESULT CQVOpenFromHistoryDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Subclassed before PlaceWindow, because moving the dialog can bring a WM_SIZE, and Layout
    // does nothing until m_list has its window.
    m_list.SubclassWindow(GetDlgItem(IDC_OPEN_HISTORY_LIST));
    m_edit.SubclassWindow(GetDlgItem(IDC_OPEN_HISTORY_FILTER));
    PlaceWindow();
    // Loaded without LR_SHARED, so the icon belongs to the dialog; the destructor destroys it.
    m_icon = static_cast<HICON>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(129), IMAGE_ICON, 16, 16, 0));
    if (m_icon)
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    ListView_SetExtendedListViewStyle(m_list, LVS_EX_FULLROWSELECT);
    const wchar_t* titles[] = {L"ファイル名", L"参照日時"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = i == 0 ? 300 : 110;
        column.pszText = const_cast<wchar_t*>(titles[i]);
        ListView_InsertColumn(m_list, i, &column);
    }
    // The position in the box is used directly as the kind, by Fill as well as in the settings, so
    // the strings must be added in the order of kWildcard and kRegex.
    HWND kind = GetDlgItem(IDC_OPEN_HISTORY_KIND);
    ::SendMessageW(kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"ワイルドカード"));
    ::SendMessageW(kind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"正規表現"));
    std::wstring stored;
    // A missing or unreadable value gives 0, and whatever is not kRegex falls back to the
    // wildcard, so a damaged setting cannot leave the box without a selection.
    int index = CQVProfile::GetInstance()->GetString(kHistorySection, L"Filter", m_dlgIni.c_str(), stored) ? _wtoi(stored.c_str()) : 0;
    ::SendMessageW(kind, CB_SETCURSEL, index == kRegex ? kRegex : kWildcard, 0);
    m_icons = CQVExpImageListManager::GetInstance();
    ListView_SetImageList(m_list, m_icons->GetImageList(), LVSIL_SMALL);
    // Fill reads the kind from the box and the pictures from m_icons, so both have to be set up
    // before it.
    Fill();
    SelectFirst();
    Layout();
    return FALSE;  // the focus was given
}

void CQVOpenFromHistoryDlg::PlaceWindow()
{
    CQVProfile* profile = CQVProfile::GetInstance();
    RECT base{}, place{}, frame{};
    const bool hasBase = profile->GetBinary(kHistorySection, L"BasePos", &base, sizeof base, m_dlgIni.c_str());
    const bool hasPlace = profile->GetBinary(kHistorySection, L"Pos", &place, sizeof place, m_dlgIni.c_str());
    HWND owner = m_frame ? m_frame : GetParent();
    if (owner)
        ::GetWindowRect(owner, &frame);
    // The stored place counts only while the frame has the rectangle it had when the dialog last
    // closed, and only if that rectangle still touches a monitor.
    const bool sameFrame = hasBase && ::EqualRect(&base, &frame) && ::MonitorFromRect(&frame, MONITOR_DEFAULTTONULL);
    // The stored size is applied even when the place is not. Centring comes afterwards because it
    // has to work with the final size: a frame that has moved gets the dialog in its old size, but
    // centred.
    if (hasPlace && place.right > place.left && place.bottom > place.top)
        MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, FALSE);
    if (!hasPlace || !sameFrame)
        CenterWindow(owner);
}

void CQVOpenFromHistoryDlg::Fill()
{
    const int kind = static_cast<int>(::SendMessageW(GetDlgItem(IDC_OPEN_HISTORY_KIND), CB_GETCURSEL, 0, 0));
    CQVFileLastData* store = m_store ? m_store : CQVFileLastData::GetInstance();
    int listed = 0;
    for (const QV_FILE_LAST_DATA& entry : store->GetEntries()) {
        if (!Matches(kind, m_filter, entry.path))
            continue;
        auto row = std::make_unique<QV_HISTORY_ROW>();
        // Counts the rows listed and not the store's entries: if the second of three entries is
        // filtered out, the others get 0 and 1.
        row->order = listed;
        row->path = entry.path;
        // Lowered once here, because sorting compares the same path many times.
        row->lowerPath = entry.path;
        std::transform(row->lowerPath.begin(), row->lowerPath.end(), row->lowerPath.begin(),
                       [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
        row->accessTime = entry.accessTime;
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = listed;
        item.pszText = const_cast<wchar_t*>(entry.path.c_str());
        item.iImage = m_icons ? m_icons->GetIconIndex(entry.path) : 0;
        // The list holds a bare pointer to the row. Moving the unique_ptr into m_rows below does
        // not move the row itself, so the pointer stays good for the sort and for OnOk.
        item.lParam = reinterpret_cast<LPARAM>(row.get());
        const int at = ListView_InsertItem(m_list, &item);
        // The row is freed at the end of this pass; no list item refers to it and its number is
        // given to the next one.
        if (at < 0)
            continue;
        const std::wstring time = FormatTime(entry.accessTime);
        ListView_SetItemText(m_list, at, 1, const_cast<wchar_t*>(time.c_str()));
        m_rows.push_back(std::move(row));
        ++listed;
    }
    ::EnableWindow(GetDlgItem(IDOK), listed > 0);
}

void CQVOpenFromHistoryDlg::SelectFirst()
{
    if (ListView_GetItemCount(m_list) == 0)
        return;
    ListView_SetItemState(m_list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ::SetFocus(m_list);
}

void CQVOpenFromHistoryDlg::Refill()
{
    // A window timer repeats until it is killed; without this the list would be rebuilt at every
    // interval.
    KillTimer(kFilterTimer);
    m_filter = HistoryText(GetDlgItem(IDC_OPEN_HISTORY_FILTER));
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    ListView_DeleteAllItems(m_list);
    Fill();
    // Selects the first row without giving the list the focus, unlike SelectFirst, so that the
    // user can go on typing in the filter box.
    if (ListView_GetItemCount(m_list) > 0)
        ListView_SetItemState(m_list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CQVOpenFromHistoryDlg::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kFilterTimer) {
        handled = FALSE;
        return 0;
    }
    Refill();
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnFilterChange(WORD, WORD, HWND, BOOL&)
{
    // Setting a timer that is already running starts it afresh, so quick typing causes one Refill
    // after the last change and not one per character.
    SetTimer(kFilterTimer, kTypingDelayMs);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnKindChange(WORD, WORD, HWND, BOOL&)
{
    // Shares the timer with the filter text: changing both in a row still leads to a single
    // Refill, after the delay that was set last.
    SetTimer(kFilterTimer, kKindDelayMs);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnFilterKey(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetFocus(m_list);
    // Each search starts from the top again. It comes to an end because a row that was just
    // cleared no longer matches.
    for (int i = -1; (i = ListView_GetNextItem(m_list, -1, LVNI_SELECTED | LVNI_FOCUSED)) >= 0;)
        ListView_SetItemState(m_list, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (ListView_GetItemCount(m_list) > 0)
        ListView_SetItemState(m_list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnListKey(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SetFocus(GetDlgItem(IDC_OPEN_HISTORY_FILTER));
    return 0;
}

// The OK button follows the selection, and OnOk relies on its state.
LRESULT CQVOpenFromHistoryDlg::OnItemChanged(int, NMHDR*, BOOL&)
{
    ::EnableWindow(GetDlgItem(IDOK), ListView_GetSelectedCount(m_list) > 0);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnDoubleClick(int, NMHDR*, BOOL&)
{
    // Posted so that the list is done with its notification before the dialog ends.
    PostMessage(WM_COMMAND, IDOK);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // A double click posts IDOK without touching the button, so one beside the rows arrives here
    // too. With nothing selected the button is disabled and the dialog stays open.
    if (!::IsWindowEnabled(GetDlgItem(IDOK)))
        return 0;
    // The paths are taken from the rows: the list's text would be cut to a buffer's length.
    for (int i = -1; (i = ListView_GetNextItem(m_list, i, LVNI_SELECTED)) >= 0;) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        // The paths are copied from top to bottom as the list shows them, whatever the order in
        // which the rows were selected.
        if (ListView_GetItem(m_list, &item) && item.lParam)
            m_result.push_back(reinterpret_cast<const QV_HISTORY_ROW*>(item.lParam)->path);
    }
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

void CQVOpenFromHistoryDlg::SortByColumn(int column)
{
    if (column == m_sortColumn) {
        m_sortDirection = m_sortDirection == 0 ? 1 : m_sortDirection == 1 ? -1 : 0;
    } else {
        m_sortColumn = column;
        // Another column starts in direction 0: ascending for names, latest first for times.
        m_sortDirection = 0;
    }
    HWND header = ListView_GetHeader(m_list);
    for (int i = 0; i < 2; ++i) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        // The format is read first so that only the arrow bits change and the column keeps its
        // alignment.
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == m_sortColumn && m_sortDirection != -1) {
            // The arrow shows the real order, not the direction's number: direction 0 points up
            // for names, which ascend, and down for times, which begin with the latest.
            const bool up = (i == 0) == (m_sortDirection == 0);
            item.fmt |= up ? HDF_SORTUP : HDF_SORTDOWN;
        }
        Header_SetItem(header, i, &item);
    }
    // A local array is enough, since the sort is finished when ListView_SortItems returns.
    // CompareHistoryRows reads it as column, then direction.
    int order[2] = {m_sortColumn, m_sortDirection};
    ListView_SortItems(m_list, CompareHistoryRows, reinterpret_cast<LPARAM>(order));
}

LRESULT CQVOpenFromHistoryDlg::OnColumnClick(int, NMHDR* header, BOOL&)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    return 0;
}

LRESULT CQVOpenFromHistoryDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

void CQVOpenFromHistoryDlg::Layout()
{
    if (!m_list.m_hWnd)
        return;
    RECT client{}, list{}, ok{};
    GetClientRect(&client);
    ::GetWindowRect(m_list, &list);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&list), 2);
    ::GetWindowRect(GetDlgItem(IDOK), &ok);
    // The list's left edge, already in client coordinates, serves as the margin on the right as
    // well, and the OK button's size is used for both buttons.
    const int margin = list.left, w = ok.right - ok.left, h = ok.bottom - ok.top;
    // In a client area of 500 by 400 with a margin of 10 and buttons of 80 by 24, top is 371,
    // Cancel starts at 410 and OK at 320.
    const int top = client.bottom - 5 - h;
    ::MoveWindow(GetDlgItem(IDCANCEL), client.right - margin - w, top, w, h, TRUE);
    ::MoveWindow(GetDlgItem(IDOK), client.right - margin - w - 10 - w, top, w, h, TRUE);
    // The limits at 0 here and below keep a very small dialog from asking for negative sizes.
    const int width = std::max<int>(client.right - margin - list.left, 0);
    ::MoveWindow(m_list, list.left, list.top, width, std::max<int>(top - 5 - list.top, 0), TRUE);
    // The time column is 110 pixels unless its widest text needs more in the dialog's font.
    const int timeWidth = std::max(110, ListView_GetStringWidth(m_list, L"0000/00/00 00:00") + 16);
    // 25 pixels stay free beside the columns: a list 480 wide with a time column of 110 leaves 345
    // for the names.
    ListView_SetColumnWidth(m_list, 0, std::max(width - timeWidth - 25, 0));
    ListView_SetColumnWidth(m_list, 1, timeWidth);
}

LRESULT CQVOpenFromHistoryDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    CQVProfile* profile = CQVProfile::GetInstance();
    RECT frame{}, self{};
    // Chosen as in PlaceWindow, which compares this rectangle with the frame's at the next
    // opening; the two must agree on the window.
    HWND owner = m_frame ? m_frame : GetParent();
    if (owner)
        ::GetWindowRect(owner, &frame);
    GetWindowRect(&self);
    profile->WriteBinary(kHistorySection, L"BasePos", &frame, sizeof frame, m_dlgIni.c_str());
    profile->WriteBinary(kHistorySection, L"Pos", &self, sizeof self, m_dlgIni.c_str());
    // The child windows still exist during the parent's WM_DESTROY, so the box can be read here.
    // Place and kind are kept after a cancel too.
    profile->WriteInt(kHistorySection, L"Filter",
                      static_cast<int>(::SendMessageW(GetDlgItem(IDC_OPEN_HISTORY_KIND), CB_GETCURSEL, 0, 0)), m_dlgIni.c_str());
    handled = FALSE;
    return 0;
}
