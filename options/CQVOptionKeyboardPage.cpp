// The keyboard page.
#include "options/CQVOptionKeyboardPage.h"

#include <algorithm>

#include "base/Utility.h"
#include "platform/ListViewCtrl.h"
#include "options/OptionsUi.h"

CQVAccelItems IQVOptionHost::GetShortcuts(HWND) { return GetDefaultAccelItems(); }

namespace {

// Two columns, each half of the list's width less a vertical scroll bar.
void AddHalfColumns(HWND list, UINT first, UINT second)
{
    RECT client = {};
    ::GetClientRect(list, &client);
    const int width = (client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL)) / 2;
    ListViewCtrl view(list);
    view.InsertColumn(0, LoadResourceString(first).c_str(), width);
    view.InsertColumn(1, LoadResourceString(second).c_str(), width);
}

}  // namespace

CQVOptionKeyboardPage::CQVOptionKeyboardPage()
    : m_chooser(false, IDC_QV_KEY_CHOOSE_MACRO), m_settingsButton(CQVArrowButton::kDown, CQVArrowButton::kRight)
{
}

HWND CQVOptionKeyboardPage::Owner() const { return ::GetWindow(::GetParent(m_hWnd), GW_OWNER); }

std::wstring CQVOptionKeyboardPage::SettingsFolder() const
{
    const std::wstring ini = m_pSettings->GetIniPath();
    return ini.substr(0, ini.find_last_of(L'\\') + 1);
}

void CQVOptionKeyboardPage::Prepare()
{
    AttachCaptions({IDC_QV_KEY_ALL_CAPTION});
    m_capture.Attach(m_hWnd, IDC_QV_KEY_CAPTURE);
    m_keys.SubclassWindow(GetDlgItem(IDC_QV_KEY_CURRENT));
    m_all.SubclassWindow(GetDlgItem(IDC_QV_KEY_ALL));
    m_settingsButton.SubclassWindow(GetDlgItem(IDC_QV_KEY_SETTINGS));
    m_chooser.Attach(m_hWnd, m_pSettings, m_pChanges);
    AddHalfColumns(m_all.m_hWnd, IDS_QV_COMMAND_COLUMN, IDS_QV_SHORTCUT_COLUMN);
}

void CQVOptionKeyboardPage::Load(const CQVOptionSet&)
{
    m_table.SetItems(m_pHost ? m_pHost->GetShortcuts(Owner()) : GetDefaultAccelItems());
    m_table.SetModified(false);
    FillShortcutList();
}

CQVAccelItem CQVOptionKeyboardPage::CapturedKeys(int command) const
{
    CQVAccelItem keys;
    keys.command = command;
    const int count = m_capture.GetStrokeCount();
    if (count >= 1)
        keys.first = QV_ACCEL_STROKE::FromAccel(m_capture.GetStroke(0));
    if (count >= 2)
        keys.second = QV_ACCEL_STROKE::FromAccel(m_capture.GetStroke(1));
    return keys;
}

void CQVOptionKeyboardPage::ShowExisting(const std::wstring& text) { SetDlgItemText(IDC_QV_KEY_EXISTING, text.c_str()); }

LRESULT CQVOptionKeyboardPage::OnKeyChanged(WORD, WORD, HWND, BOOL&)
{
    UpdateAssignButton();
    const CQVAccelItem keys = CapturedKeys(0);
    if (keys.GetStrokeCount() == 0) {
        ShowExisting(std::wstring());
        return 0;
    }
    if (keys.GetStrokeCount() == 1 && m_table.IsFirstStroke(m_capture.GetStroke(0))) {
        ShowExisting(LoadResourceString(IDS_QV_KEY_FIRST_STROKE));
        return 0;
    }
    const CQVAccelItem* found = m_table.FindBinding(keys);
    ShowExisting(found ? m_chooser.GetCommandName(found->command) : std::wstring());
    return 0;
}

void CQVOptionKeyboardPage::UpdateAssignButton()
{
    const int command = m_chooser.GetSelectedCommand();
    const CQVAccelItem keys = CapturedKeys(command);
    const CQVAccelItem* found = keys.GetStrokeCount() ? m_table.FindBinding(keys) : nullptr;
    ::EnableWindow(GetDlgItem(IDC_QV_KEY_ASSIGN),
                   keys.GetStrokeCount() > 0 && command != 0 && (found ? found->command : 0) != command);
}

LRESULT CQVOptionKeyboardPage::OnAssign(WORD, WORD, HWND, BOOL&)
{
    const int command = m_chooser.GetSelectedCommand();
    const CQVAccelItem keys = CapturedKeys(command);
    if (command == 0 || keys.GetStrokeCount() == 0)
        return 0;
    // A single stroke takes the place of every two-stroke key that begins with it, so that no
    // shortcut is left that can never be pressed.
    m_table.SetModified(true);
    m_table.Remove(keys);
    m_table.Append(keys);
    ShowCurrentKeys(command);
    FillShortcutList();
    m_capture.Clear();
    ShowExisting(std::wstring());
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnDelete(WORD, WORD, HWND, BOOL&)
{
    const LRESULT row = ::SendDlgItemMessageW(m_hWnd, IDC_QV_KEY_CURRENT, LB_GETCURSEL, 0, 0);
    if (row < 0 || static_cast<size_t>(row) >= m_shownKeys.size())
        return 0;
    const CQVAccelItem keys = m_shownKeys[static_cast<size_t>(row)];
    if (keys.GetStrokeCount() == 1 || m_table.FindBinding(keys))
        m_table.SetModified(true);
    m_table.Remove(keys);
    ShowCurrentKeys(m_chooser.GetSelectedCommand());
    FillShortcutList();
    UpdateAssignButton();
    return 0;
}

void CQVOptionKeyboardPage::ShowCurrentKeys(int command)
{
    HWND list = GetDlgItem(IDC_QV_KEY_CURRENT);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    m_shownKeys.clear();
    for (const CQVAccelItem& item : m_table.GetItems()) {
        if (item.command != command || command == 0)
            continue;
        m_shownKeys.push_back(item);
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.GetText().c_str()));
    }
    ::EnableWindow(GetDlgItem(IDC_QV_KEY_DELETE), FALSE);
}

void CQVOptionKeyboardPage::FillShortcutList()
{
    // Grouped by command, the groups in the order of each command's first binding.
    std::vector<int> order;
    for (const CQVAccelItem& item : m_table.GetItems()) {
        if (std::find(order.begin(), order.end(), item.command) == order.end())
            order.push_back(item.command);
    }
    ListViewCtrl view(m_all.m_hWnd);
    int row = 0;
    for (int command : order) {
        bool first = true;
        for (const CQVAccelItem& item : m_table.GetItems()) {
            if (item.command != command)
                continue;
            const std::wstring name = first ? m_chooser.GetCommandName(command) : std::wstring();
            first = false;
            if (row < view.GetItemCount())
                view.SetItemText(row, 0, name.c_str());
            else
                view.InsertItem(row, name.c_str());
            view.SetItemText(row, 1, item.GetText().c_str());
            ++row;
        }
    }
    for (int last = view.GetItemCount() - 1; last >= row; --last)
        view.DeleteItem(last);
    ::InvalidateRect(m_all.m_hWnd, nullptr, FALSE);
}

LRESULT CQVOptionKeyboardPage::OnChooseMacro(WORD, WORD, HWND, BOOL&)
{
    if (m_chooser.ChooseMacroFile())
        FillShortcutList();
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnSettings(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    switch (m_chooser.TrackSettingsMenu(IDC_QV_KEY_SETTINGS)) {
    case ID_QV_CUSTOMISE_SAVE:
        if (m_chooser.PickExchangeFile(false, L"acc", path))
            m_table.Export(path);
        break;
    case ID_QV_CUSTOMISE_LOAD:
        if (m_chooser.PickExchangeFile(true, L"acc", path) && m_table.Import(path) == S_OK)
            m_table.SetModified(true);
        break;
    case ID_QV_CUSTOMISE_DEFAULTS: m_table.RestoreDefaults(); break;
    default: return 0;
    }
    ShowCurrentKeys(m_chooser.GetSelectedCommand());
    FillShortcutList();
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnCategory(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCategoryChanged(static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CHOOSER_CATEGORY, CB_GETCURSEL, 0, 0)));
    ShowCurrentKeys(0);
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnCommand(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCommandSelected();
    ShowCurrentKeys(m_chooser.GetSelectedCommand());
    ::EnableWindow(GetDlgItem(IDC_QV_KEY_ASSIGN), FALSE);
    UpdateAssignButton();
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnKeySelected(WORD, WORD, HWND, BOOL&)
{
    ::EnableWindow(GetDlgItem(IDC_QV_KEY_DELETE),
                   ::SendDlgItemMessageW(m_hWnd, IDC_QV_KEY_CURRENT, LB_GETCURSEL, 0, 0) >= 0);
    return 0;
}

int CQVOptionKeyboardPage::Store(CQVOptionSet&)
{
    if (!m_table.IsModified())
        return 0;
    const std::wstring folder = SettingsFolder();
    if (FAILED(m_table.SaveTo(folder))) {
        // The copy stays changed and the dialog open, so the next Apply or OK tries again;
        // nothing reached the frame.
        AskOrTell(m_hWnd, IDS_QV_KEY_SAVE_FAILED, folder + L"accelerator2.dat", MB_OK | MB_ICONWARNING);
        return kStoreFailedTold;
    }
    m_table.SetModified(false);
    if (m_pHost)
        m_pHost->ApplyShortcuts(Owner(), m_table.GetItems());
    return 0;
}
