// The mouse gesture and mouse assignment pages.
#include "options/CQVOptionMousePages.h"

#include "base/Utility.h"
#include "platform/ListViewCtrl.h"
#include "options/OptionsUi.h"
#include "settings/MouseCustomFiles.h"

namespace {

// [Mouse] Flag: bit 0 lets "↑" and "↓" scroll; bit 1 hides the gesture tip window.
constexpr uint32_t kScrollStrokes = 0x1;
constexpr uint32_t kNoTipWindow = 0x2;

// The position in this array is the event's number: it is the row in the list and the second index
// into m_tables. Reordering the names would show a command beside the wrong event.
constexpr const wchar_t* kEventNames[QV_MOUSE_EVENT_COUNT] = {
    L"右→中クリック", L"右→左クリック", L"右→ホイールUp", L"右→ホイールDown",
    L"中クリック",     L"ホイールUp  ",   L"ホイールDown",   L"トリプルクリック",
};

// Two columns, each half of the list's width less a vertical scroll bar.
void AddHalfColumns(CQVListViewCtrl& list, UINT first, UINT second)
{
    RECT client = {};
    ::GetClientRect(list.m_hWnd, &client);
    // The scroll bar's width is taken off whether or not the bar is showing, so that its later
    // arrival does not push the columns out of view. A client width of 317 with a bar of 17 gives
    // (317 - 17) / 2 = 150 for each column.
    const int width = (client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL)) / 2;
    ListViewCtrl view(list.m_hWnd);
    view.InsertColumn(0, LoadResourceString(first).c_str(), width);
    view.InsertColumn(1, LoadResourceString(second).c_str(), width);
}

int SelectedRow(HWND list) { return ListViewCtrl(list).GetNextItem(-1, LVNI_SELECTED); }

}  // namespace

// ---- Gestures ----------------------------------------------------------------------------------

void CQVOptionMouseGesturePage::Prepare()
{
    m_list.SubclassWindow(GetDlgItem(IDC_QV_GESTURE_LIST));
    m_settingsButton.SubclassWindow(GetDlgItem(IDC_QV_GESTURE_SETTINGS));
    m_chooser.Attach(m_hWnd, m_pSettings, m_pChanges);
    UpdateAssignButton();
    AddHalfColumns(m_list, IDS_QV_GESTURE_COLUMN, IDS_QV_COMMAND_COLUMN);
}

void CQVOptionMouseGesturePage::Load(const CQVOptionSet& options)
{
    LoadGestureList();
    ShowBit(IDC_QV_GESTURE_SCROLL, options.mouseFlag, kScrollStrokes);
    ShowBit(IDC_QV_GESTURE_TIP, options.mouseFlag, kNoTipWindow, true);
}

// Rebuilds the list from the live set, so rows not yet stored are dropped. The command id goes
// into each row's item data, where Store and RenameCommandRows find it; the name in column 1 is
// for display.
void CQVOptionMouseGesturePage::LoadGestureList()
{
    ListViewCtrl view(m_list.m_hWnd);
    view.DeleteAllItems();
    const CQVOptionSet options = m_pSettings->GetOptions();
    for (const QV_GESTURE_ITEM& gesture : options.gestures) {
        const int row = view.InsertItem(view.GetItemCount(), gesture.stroke.c_str(), -1, gesture.command);
        view.SetItemText(row, 1, m_chooser.GetCommandName(gesture.command).c_str());
    }
    UpdateAssignButton();
}

void CQVOptionMouseGesturePage::ShowGestureText() { SetDlgItemText(IDC_QV_GESTURE_TEXT, m_gesture.c_str()); }

// The list itself is the page's record of the gestures, so the stroke text in column 0 is
// compared, exactly and in order: "↑→" and "→↑" are two gestures.
bool CQVOptionMouseGesturePage::IsGestureListed(const std::wstring& text) const
{
    ListViewCtrl view(m_list.m_hWnd);
    for (int row = 0, count = view.GetItemCount(); row < count; ++row) {
        if (view.GetItemText(row, 0) == text)
            return true;
    }
    return false;
}

// Depends on the composed gesture, the chooser and the list, so a change to one of the three has
// to be followed by this call. A gesture already in the list cannot be assigned again, while a
// command may be bound to several.
void CQVOptionMouseGesturePage::UpdateAssignButton()
{
    ::EnableWindow(GetDlgItem(IDC_QV_GESTURE_ASSIGN),
                   !m_gesture.empty() && m_chooser.GetSelectedCommand() != 0 && !IsGestureListed(m_gesture));
}

// Goes through all the rows, as one command may be bound to several gestures; the ids stay as they
// are and just the shown name changes.
void CQVOptionMouseGesturePage::RenameCommandRows(int command)
{
    ListViewCtrl view(m_list.m_hWnd);
    const std::wstring name = m_chooser.GetCommandName(command);
    for (int row = 0, count = view.GetItemCount(); row < count; ++row) {
        if (static_cast<int>(view.GetItemData(row)) == command)
            view.SetItemText(row, 1, name.c_str());
    }
}

LRESULT CQVOptionMouseGesturePage::OnDirection(WORD, WORD id, HWND, BOOL&)
{
    static constexpr const wchar_t* kArrows[] = {L"↑", L"↓", L"←", L"→"};  // 1103-1106
    // The four button ids must stay consecutive and in the order of kArrows: 1105 - 1103 = 2 picks
    // "←". The message map passes only ids from IDC_QV_GESTURE_UP to IDC_QV_GESTURE_RIGHT, which
    // keeps the index in range. The stroke grows by one arrow a click.
    m_gesture += kArrows[id - IDC_QV_GESTURE_UP];
    ShowGestureText();
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnClear(WORD, WORD, HWND, BOOL&)
{
    m_gesture.clear();
    UpdateAssignButton();
    ShowGestureText();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnAssign(WORD, WORD, HWND, BOOL&)
{
    const int command = m_chooser.GetSelectedCommand();
    // The button is greyed in these cases; a click that arrives anyway changes nothing.
    if (command == 0 || m_gesture.empty() || IsGestureListed(m_gesture))
        return 0;
    ListViewCtrl view(m_list.m_hWnd);
    const int row = view.InsertItem(view.GetItemCount(), m_gesture.c_str(), -1, command);
    view.SetItemText(row, 1, m_chooser.GetCommandName(command).c_str());
    m_gesture.clear();
    ShowGestureText();
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnDelete(WORD, WORD, HWND, BOOL&)
{
    const int row = SelectedRow(m_list.m_hWnd);
    if (row >= 0)
        m_list.DeleteItem(row);
    ::EnableWindow(GetDlgItem(IDC_QV_GESTURE_DELETE), SelectedRow(m_list.m_hWnd) >= 0);
    // The deleted stroke may be the one being composed, which can now be assigned again.
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnChooseMacro(WORD, WORD, HWND, BOOL&)
{
    if (const int command = m_chooser.ChooseMacroFile())
        RenameCommandRows(command);
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnSettings(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    switch (m_chooser.TrackSettingsMenu(IDC_QV_GESTURE_SETTINGS)) {
    case ID_QV_CUSTOMISE_SAVE:
        if (m_chooser.PickExchangeFile(false, L"qmg", path)) {
            // What the page shows, unapplied edits included, as on the keyboard page.
            CQVOptionSet shown = m_pSettings->GetOptions();
            // A page that refuses what it shows has said why; nothing half stored is written.
            if (Store(shown) == 0)
                m_chooser.TellExportResult(CQVSettings::WriteGestureExchange(path, shown.gestures), path);
        }
        break;
    case ID_QV_CUSTOMISE_LOAD:
        if (m_chooser.PickExchangeFile(true, L"qmg", path)) {
            std::vector<QV_GESTURE_ITEM> read;
            if (SUCCEEDED(CQVSettings::ReadGestureExchange(path, read)))
                ChangeAtOnce([&](CQVOptionSet& options) { options.gestures = read; });
            else
                m_chooser.TellImportFailure(path);
            LoadGestureList();
        }
        break;
    case ID_QV_CUSTOMISE_DEFAULTS: {
        // The built-in gestures go to the live set first, because LoadGestureList fills the list
        // from there.
        const std::vector<QV_GESTURE_ITEM> builtIn = GetDefaultGestures();
        ChangeAtOnce([&](CQVOptionSet& options) { options.gestures = builtIn; });
        LoadGestureList();
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnCategory(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCategoryChanged(static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CHOOSER_CATEGORY, CB_GETCURSEL, 0, 0)));
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnCommand(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCommandSelected();
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionMouseGesturePage::OnListChanged(int, NMHDR*, BOOL&)
{
    ::EnableWindow(GetDlgItem(IDC_QV_GESTURE_DELETE), SelectedRow(m_list.m_hWnd) >= 0);
    return 0;
}

int CQVOptionMouseGesturePage::Store(CQVOptionSet& options)
{
    ListViewCtrl view(m_list.m_hWnd);
    // The list replaces the old gestures whole, so a row deleted on the page is gone from options
    // as well. Command and stroke come from the item data and column 0.
    options.gestures.clear();
    for (int row = 0, count = view.GetItemCount(); row < count; ++row)
        options.gestures.push_back({static_cast<int>(view.GetItemData(row)), view.GetItemText(row, 0)});
    ReadBit(IDC_QV_GESTURE_SCROLL, options.mouseFlag, kScrollStrokes);
    // The last argument matches the one Load gives to ShowBit for this bit; the two calls have to
    // agree, or the box and the flag would drift apart.
    ReadBit(IDC_QV_GESTURE_TIP, options.mouseFlag, kNoTipWindow, true);
    return 0;
}

// ---- Mouse assignments --------------------------------------------------------------------------

void CQVOptionMouseAssignPage::Prepare()
{
    m_list.SubclassWindow(GetDlgItem(IDC_QV_MOUSE_EVENTS));
    m_settingsButton.SubclassWindow(GetDlgItem(IDC_QV_MOUSE_SETTINGS));
    AddHalfColumns(m_list, IDS_QV_MOUSE_EVENT_COLUMN, IDS_QV_COMMAND_COLUMN);
    ListViewCtrl view(m_list.m_hWnd);
    // The rows are made once, one for each event in order, and stay; afterwards only column 1 is
    // rewritten. The row number therefore serves as the event number throughout the page.
    for (int event = 0; event < QV_MOUSE_EVENT_COUNT; ++event)
        view.InsertItem(event, kEventNames[event]);
    m_chooser.Attach(m_hWnd, m_pSettings, m_pChanges);
    UpdateButtons();
}

void CQVOptionMouseAssignPage::Load(const CQVOptionSet&)
{
    LoadAssignTables();
    ShowAssignTable();
}

void CQVOptionMouseAssignPage::LoadAssignTables()
{
    const CQVOptionSet options = m_pSettings->GetOptions();
    for (size_t table = 0; table < m_tables.size(); ++table) {
        const std::vector<int>& live = options.mouseAssign[table];
        // A live table may be shorter than eight events: with five entries, events 5 to 7 become
        // 0, which means no command. Entries past the eighth are not copied.
        for (size_t event = 0; event < m_tables[table].size(); ++event)
            m_tables[table][event] = event < live.size() ? live[event] : 0;
    }
}

int CQVOptionMouseAssignPage::GetShownTable() const
{
    // No member remembers the shown table; the check boxes are asked each time. Ctrl and Alt
    // without Shift give 4 + 0 + 1 = 5.
    auto held = [&](int id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
    return MouseTableIndex(held(IDC_QV_MOUSE_CTRL), held(IDC_QV_MOUSE_SHIFT), held(IDC_QV_MOUSE_ALT));
}

void CQVOptionMouseAssignPage::ShowAssignTable()
{
    ListViewCtrl view(m_list.m_hWnd);
    const auto& table = m_tables[static_cast<size_t>(GetShownTable())];
    for (int event = 0; event < QV_MOUSE_EVENT_COUNT; ++event)
        view.SetItemText(event, 1, m_chooser.GetCommandName(table[static_cast<size_t>(event)]).c_str());
}

int CQVOptionMouseAssignPage::SelectedEvent() const { return SelectedRow(m_list.m_hWnd); }

void CQVOptionMouseAssignPage::UpdateButtons()
{
    const bool event = SelectedEvent() >= 0;
    ::EnableWindow(GetDlgItem(IDC_QV_MOUSE_ASSIGN), event && m_chooser.GetSelectedCommand() != 0);
    ::EnableWindow(GetDlgItem(IDC_QV_MOUSE_UNASSIGN), event);
}

// Nothing has to be saved before the switch, unlike a change of context on the menu page: OnAssign
// and OnUnassign write to m_tables at once. The selected event stays selected, as only texts
// change.
LRESULT CQVOptionMouseAssignPage::OnModifier(WORD, WORD, HWND, BOOL&)
{
    ShowAssignTable();
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnAssign(WORD, WORD, HWND, BOOL&)
{
    const int command = m_chooser.GetSelectedCommand();
    const int event = SelectedEvent();
    if (command == 0 || event < 0 || event >= QV_MOUSE_EVENT_COUNT)
        return 0;
    // The command goes to the table of the modifiers checked at the moment of the click and
    // replaces what the event had. One cell is redrawn, as nothing else on the page has changed.
    m_tables[static_cast<size_t>(GetShownTable())][static_cast<size_t>(event)] = command;
    ListViewCtrl(m_list.m_hWnd).SetItemText(event, 1, m_chooser.GetCommandName(command).c_str());
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnUnassign(WORD, WORD, HWND, BOOL&)
{
    const int event = SelectedEvent();
    if (event < 0 || event >= QV_MOUSE_EVENT_COUNT)
        return 0;
    m_tables[static_cast<size_t>(GetShownTable())][static_cast<size_t>(event)] = 0;
    ListViewCtrl(m_list.m_hWnd).SetItemText(event, 1, L"");
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnChooseMacro(WORD, WORD, HWND, BOOL&)
{
    // The whole shown table is redrawn, because the command may be bound to several events in it.
    // The other tables hold ids and get their names when they are shown.
    if (m_chooser.ChooseMacroFile())
        ShowAssignTable();
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnSettings(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    switch (m_chooser.TrackSettingsMenu(IDC_QV_MOUSE_SETTINGS)) {
    case ID_QV_CUSTOMISE_SAVE:
        if (m_chooser.PickExchangeFile(false, L"qma", path)) {
            // A copy of the live options takes the page's tables through Store, so the file holds
            // edits that have not been applied while the live set stays unchanged.
            CQVOptionSet shown = m_pSettings->GetOptions();
            // A page that refuses what it shows has said why; nothing half stored is written.
            if (Store(shown) == 0)
                m_chooser.TellExportResult(CQVSettings::WriteMouseAssignExchange(path, shown.mouseAssign), path);
        }
        break;
    case ID_QV_CUSTOMISE_LOAD:
        if (m_chooser.PickExchangeFile(true, L"qma", path)) {
            QV_MOUSE_TABLES read;
            if (SUCCEEDED(CQVSettings::ReadMouseAssignExchange(path, read)))
                ChangeAtOnce([&](CQVOptionSet& options) { options.mouseAssign = read; });
            else
                m_chooser.TellImportFailure(path);
            LoadAssignTables();
            ShowAssignTable();
        }
        break;
    case ID_QV_CUSTOMISE_DEFAULTS: {
        const QV_MOUSE_TABLES builtIn = GetDefaultMouseAssign();
        ChangeAtOnce([&](CQVOptionSet& options) { options.mouseAssign = builtIn; });
        LoadAssignTables();
        ShowAssignTable();
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnCategory(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCategoryChanged(static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CHOOSER_CATEGORY, CB_GETCURSEL, 0, 0)));
    UpdateButtons();
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnCommand(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCommandSelected();
    UpdateButtons();
    return 0;
}

LRESULT CQVOptionMouseAssignPage::OnListChanged(int, NMHDR*, BOOL&)
{
    UpdateButtons();
    return 0;
}

int CQVOptionMouseAssignPage::Store(CQVOptionSet& options)
{
    for (size_t table = 0; table < m_tables.size(); ++table) {
        std::vector<int>& live = options.mouseAssign[table];
        // A short table is grown to eight entries with 0 before the copy; a longer one keeps what
        // it has from index 8 on, because only the first eight are written.
        if (live.size() < m_tables[table].size())
            live.resize(m_tables[table].size(), 0);
        for (size_t event = 0; event < m_tables[table].size(); ++event)
            live[event] = m_tables[table][event];
    }
    return 0;
}
