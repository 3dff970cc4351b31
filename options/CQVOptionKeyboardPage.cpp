// The keyboard page.
#include "options/CQVOptionKeyboardPage.h"

#include <algorithm>

#include "base/Utility.h"
#include "platform/ListViewCtrl.h"
#include "options/OptionsUi.h"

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

// The first five keys, then "…" for the rest, so that a message stays short whatever the count.
std::wstring FirstKeysText(const CQVAccelItems& items)
{
    std::wstring keys;
    for (size_t i = 0; i < items.size() && i < 5; ++i)
        keys += (i ? L"、" : L"") + items[i].GetText();
    if (items.size() > 5)
        keys += L"、…";
    return keys;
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
    // Without a frame to ask, the keys are the ones the next frame will start with, so that
    // Apply does not put the built-in keys in place of the user's file.
    CQVAccelItems items;
    if (m_pHost && m_pHost->GetShortcuts(Owner(), items))
        m_table.TakeItems(items);
    else
        m_table.LoadSaved(SettingsFolder());
    m_table.SetModified(false);
    m_base = m_table.GetAllItems();
    m_keptTaken.clear();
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
    if (!found) {
        // Under a first stroke that is a shortcut of its own the pair could never be pressed:
        // assigning it takes that shortcut away, and the user is told whose it is.
        if (const CQVAccelItem* shadowing = m_table.FindShadowingStroke(keys)) {
            ShowExisting(FillPlaceholder(LoadResourceString(IDS_QV_KEY_FIRST_STROKE_TAKEN),
                                         m_chooser.GetCommandName(shadowing->command)));
            return 0;
        }
    }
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
    // A first stroke past the last one the frame can dispatch would never work, and the key
    // stays in the box so that the user can change it.
    if (m_table.AddsFirstStrokePastLimit(keys)) {
        AskOrTell(m_hWnd, IDS_QV_KEY_TOO_MANY_FIRST_STROKES, std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES),
                  MB_OK | MB_ICONWARNING);
        return 0;
    }
    // A single stroke takes the place of every two-stroke key that begins with it, and a pair
    // the place of the single stroke it begins with, so that no shortcut is left that can never
    // be pressed. A kept aside key of the same keys goes too: it would come back beside this one.
    // The same key given back to its own command is no key lost, and nothing to tell.
    m_table.SetModified(true);
    for (const CQVAccelItem& item : m_table.TakeKeys(keys))
        if (!item.IsIdentical(keys))
            m_keptTaken.push_back(item);
    m_table.RemoveShadowingStroke(keys);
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
    const CQVAccelItems& items = m_table.GetItems();
    std::unordered_map<int, size_t> groupOf;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto found = groupOf.emplace(items[i].command, groups.size());
        if (found.second)
            groups.emplace_back();
        groups[found.first->second].push_back(i);
    }
    std::vector<ShortcutRow> rows;
    rows.reserve(items.size());
    for (const std::vector<size_t>& group : groups) {
        for (size_t i : group) {
            const CQVAccelItem& item = items[i];
            rows.push_back({i == group.front() ? CommandName(item.command) : std::wstring(), KeyText(item)});
        }
    }
    ShowShortcutRows(std::move(rows));
}

void CQVOptionKeyboardPage::ShowShortcutRows(std::vector<ShortcutRow> rows)
{
    // An assign or a delete changes a few rows in one place: only the rows between the unchanged
    // head and the unchanged tail are written, inserted or deleted.
    const std::vector<ShortcutRow>& shown = m_shownRows;
    size_t head = 0;
    while (head < shown.size() && head < rows.size() && shown[head] == rows[head])
        ++head;
    size_t tail = 0;
    while (tail < shown.size() - head && tail < rows.size() - head &&
           shown[shown.size() - 1 - tail] == rows[rows.size() - 1 - tail])
        ++tail;
    const size_t oldCount = shown.size() - head - tail, newCount = rows.size() - head - tail;
    const size_t common = std::min(oldCount, newCount);
    ListViewCtrl view(m_all.m_hWnd);
    for (size_t k = 0; k < common; ++k) {
        const int row = static_cast<int>(head + k);
        view.SetItemText(row, 0, rows[head + k].name.c_str());
        view.SetItemText(row, 1, rows[head + k].keys.c_str());
    }
    for (size_t k = common; k < newCount; ++k) {
        const int row = static_cast<int>(head + k);
        view.InsertItem(row, rows[head + k].name.c_str());
        view.SetItemText(row, 1, rows[head + k].keys.c_str());
    }
    for (size_t k = oldCount; k > common; --k)
        view.DeleteItem(static_cast<int>(head + k - 1));
    m_shownRows = std::move(rows);
    ::InvalidateRect(m_all.m_hWnd, nullptr, FALSE);
}

const std::wstring& CQVOptionKeyboardPage::CommandName(int command)
{
    auto found = m_commandNames.find(command);
    if (found == m_commandNames.end())
        found = m_commandNames.emplace(command, m_chooser.GetCommandName(command)).first;
    return found->second;
}

const std::wstring& CQVOptionKeyboardPage::KeyText(const CQVAccelItem& item)
{
    const uint64_t key = (static_cast<uint64_t>(item.first.key) << 32) | (static_cast<uint64_t>(item.first.GetVirt()) << 24) |
                         (static_cast<uint64_t>(item.second.key) << 8) | (item.second.key ? item.second.GetVirt() : 0);
    auto found = m_keyTexts.find(key);
    if (found == m_keyTexts.end())
        found = m_keyTexts.emplace(key, item.GetText()).first;
    return found->second;
}

LRESULT CQVOptionKeyboardPage::OnChooseMacro(WORD, WORD, HWND, BOOL&)
{
    if (m_chooser.ChooseMacroFile()) {
        m_commandNames.clear();  // a macro slot is named by its file
        FillShortcutList();
    }
    return 0;
}

LRESULT CQVOptionKeyboardPage::OnSettings(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    switch (m_chooser.TrackSettingsMenu(IDC_QV_KEY_SETTINGS)) {
    case ID_QV_CUSTOMISE_SAVE:
        if (m_chooser.PickExchangeFile(false, L"acc", path))
            m_chooser.TellExportResult(m_table.Export(path), path);
        break;
    case ID_QV_CUSTOMISE_LOAD:
        if (m_chooser.PickExchangeFile(true, L"acc", path))
            ImportKeys(path);
        break;
    case ID_QV_CUSTOMISE_DEFAULTS:
        m_table.RestoreDefaults();
        m_replaced = true;
        m_keptTaken.clear();
        break;
    default: return 0;
    }
    ShowCurrentKeys(m_chooser.GetSelectedCommand());
    FillShortcutList();
    UpdateAssignButton();
    return 0;
}

void CQVOptionKeyboardPage::ImportKeys(const std::wstring& path)
{
    CQVAccelItems read;
    QV_ACCEL_READ_FAULT fault = QV_ACCEL_READ_FAULT::none;
    if (!CQVAccelTable::ReadExchange(path, read, &fault)) {
        if (fault == QV_ACCEL_READ_FAULT::tooMany)
            m_chooser.TellImportFailure(path, IDS_QV_IMPORT_TOO_MANY, std::to_wstring(QV_ACCEL_MAX_BINDINGS));
        else
            m_chooser.TellImportFailure(path, fault == QV_ACCEL_READ_FAULT::unreadable ? IDS_QV_IMPORT_UNREADABLE
                                                                                      : IDS_QV_IMPORT_NOT_EXCHANGE);
        return;
    }
    // The keys kept aside are not in the list: the user hears of those the file would take
    // away before anything is replaced, and keeps them unless they say otherwise.
    const CQVAccelItems lost = m_table.LeftOutMissingFrom(read);
    if (!lost.empty()) {
        const std::wstring text = FillPlaceholders(LoadResourceString(IDS_QV_KEY_IMPORT_LOSES_KEPT),
                                                   {path, std::to_wstring(lost.size()), FirstKeysText(lost)});
        if (OptionsUi().messageBox(m_hWnd, text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
    }
    if (m_table.TakeImported(std::move(read)) == S_OK) {
        m_table.SetModified(true);
        m_replaced = true;
        m_keptTaken.clear();
    }
    if (!m_table.GetLeftOut().empty())
        OptionsUi().messageBox(m_hWnd,
                               FillPlaceholders(LoadResourceString(IDS_QV_KEY_IMPORT_LEFT_OUT),
                                                {path, std::to_wstring(m_table.GetLeftOut().size()),
                                                 std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES)}),
                               MB_OK | MB_ICONWARNING);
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

int CQVOptionKeyboardPage::Store(CQVOptionSet&) { return 0; }

int CQVOptionKeyboardPage::Commit()
{
    if (!m_table.IsModified())
        return 0;
    const std::wstring folder = SettingsFolder();
    const std::wstring file = folder + L"accelerator2.dat";
    // Another frame's dialog may have saved its keys since this page read its own, or put the
    // built-in keys back (no file): they stay, and this page's edits are made over them. A file
    // that is there but cannot be read holds nothing to keep and is replaced, as before. A whole
    // table the user chose (the built-in keys, an imported file) is written as chosen.
    // The merged list stays only once it is saved: a failed save leaves the page's own keys for
    // the next try, which reads the file again.
    const CQVAccelItems own = m_table.GetAllItems();
    CQVAccelItems saved;
    const bool merged =
            !m_replaced && CQVAccelTable::ReadSavedItems(folder, saved) && !AreIdenticalAccelItems(saved, m_base);
    if (merged) {
        m_table.TakeItems(MergeAccelItems(m_base, own, saved));
        FillShortcutList();
        ShowCurrentKeys(m_chooser.GetSelectedCommand());
    }
    // A pair whose first stroke has since become a one-stroke key (here or in the other frame's
    // keys) would come back under it, never to be pressed: it goes, as a listed pair would on
    // assigning. The user is told of those, and of the kept aside keys an assignment took.
    CQVAccelItems removed;
    removed.swap(m_keptTaken);
    const CQVAccelItems shadowed = m_table.RemoveShadowedPairs();
    removed.insert(removed.end(), shadowed.begin(), shadowed.end());
    if (!removed.empty()) {
        OptionsUi().messageBox(m_hWnd,
                               FillPlaceholders(LoadResourceString(IDS_QV_KEY_SHADOWED_REMOVED),
                                                {std::to_wstring(removed.size()), FirstKeysText(removed), file}),
                               MB_OK | MB_ICONINFORMATION);
        FillShortcutList();
        ShowCurrentKeys(m_chooser.GetSelectedCommand());
    }
    if (FAILED(m_table.SaveTo(folder))) {
        // The copy stays changed and the dialog open, so the next Apply or OK tries again;
        // nothing reached the frame.
        if (merged) {
            m_table.TakeItems(own);
            FillShortcutList();
            ShowCurrentKeys(m_chooser.GetSelectedCommand());
        }
        AskOrTell(m_hWnd, IDS_QV_KEY_SAVE_FAILED, file, MB_OK | MB_ICONWARNING);
        return kStoreFailedTold;
    }
    m_table.SetModified(false);
    m_replaced = false;
    m_base = m_table.GetAllItems();
    if (m_pHost)
        m_pHost->ApplyShortcuts(Owner(), m_table.GetAllItems());
    return 0;
}
