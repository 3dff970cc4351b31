// The right-click menu page.
#include "options/CQVOptionMenuPage.h"

#include "base/Utility.h"
#include "options/OptionsUi.h"

namespace {

constexpr wchar_t kSeparatorText[] = L"───────";
constexpr wchar_t kSubmenuOpen[] = L"[ ";
constexpr wchar_t kSubmenuClose[] = L" ]";

// The page lists the contexts in this order, each with its tree index.
constexpr struct {
    const wchar_t* name;
    int context;
} kContexts[] = {
    {L"通常エリア", 0}, {L"選択エリア", 1}, {L"タブエリア", 2}, {L"タブ余白エリア", 4}, {L"検索結果エリア", 3},
};

std::wstring SubmenuText(const std::wstring& caption) { return kSubmenuOpen + caption + kSubmenuClose; }

// The caption a submenu item shows between its brackets, whatever its length.
std::wstring SubmenuCaption(const std::wstring& text)
{
    // The size test keeps the two brackets from sharing a space. "[ ]" starts with "[ " and ends
    // with " ]" but has three characters, and 3 - 4 would wrap round in the unsigned subtraction.
    // An empty caption gives "[  ]", four characters, and comes back as an empty string.
    if (text.size() >= 4 && text.starts_with(kSubmenuOpen) && text.ends_with(kSubmenuClose))
        return text.substr(2, text.size() - 4);
    return text;
}

}  // namespace

CQVOptionMenuPage::CQVOptionMenuPage()
    : m_chooser(true, IDC_QV_MENU_CHOOSE_MACRO), m_settingsButton(CQVArrowButton::kDown, CQVArrowButton::kRight)
{
}

void CQVOptionMenuPage::Prepare()
{
    m_tree.Subclass(GetDlgItem(IDC_QV_MENU_TREE));
    m_contexts.Attach(m_hWnd, IDC_QV_MENU_CONTEXT);
    m_settingsButton.SubclassWindow(GetDlgItem(IDC_QV_MENU_SETTINGS));
    m_chooser.Attach(m_hWnd, m_pSettings, m_pChanges);
    for (const auto& context : kContexts) {
        const LRESULT at = ::SendDlgItemMessageW(m_hWnd, IDC_QV_MENU_CONTEXT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(context.name));
        ::SendDlgItemMessageW(m_hWnd, IDC_QV_MENU_CONTEXT, CB_SETITEMDATA, static_cast<WPARAM>(at), context.context);
    }
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_MENU_CONTEXT, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so OnContext does not run here and m_context has to be
    // set by hand to match the row just selected.
    m_context = kContexts[0].context;
}

void CQVOptionMenuPage::Load(const CQVOptionSet&) { LoadMenuTrees(); }

// Replaces all the working trees with the ones in m_pSettings and rebuilds the control, so edits
// made on the page and not yet stored are gone afterwards.
void CQVOptionMenuPage::LoadMenuTrees()
{
    for (int context = 0; context < QV_MENU_TREE_COUNT; ++context)
        m_pSettings->CopyMenuTree(m_trees[static_cast<size_t>(context)], context);
    ShowMenuTree(m_context);
}

// The control holds one tree at a time and is emptied here without being read back. A caller that
// wants to keep what it shows must put BuildMenuTree's result in m_trees first, as OnContext does.
// An index out of range leaves the tree empty.
void CQVOptionMenuPage::ShowMenuTree(int context)
{
    m_tree.Tree().DeleteAllItems();
    if (context >= 0 && context < QV_MENU_TREE_COUNT)
        AddItems(TVI_ROOT, m_trees[static_cast<size_t>(context)].items);
    UpdateTreeButtons();
}

void CQVOptionMenuPage::AddItems(HTREEITEM parent, const std::vector<CQVMenuTreeItem>& items)
{
    const TreeViewCtrl tree = m_tree.Tree();
    for (const CQVMenuTreeItem& item : items) {
        switch (item.type) {
        case QV_MENU_ROW_COMMAND:
            tree.InsertItem(m_chooser.GetCommandName(item.command).c_str(), parent, TVI_LAST, 0, 0, item.command);
            break;
        case QV_MENU_ROW_SEPARATOR:
            tree.InsertItem(kSeparatorText, parent, TVI_LAST, 0, 0, kSeparatorData);
            break;
        case QV_MENU_ROW_SUBMENU:
            // The children are added only below a real handle: a tree view takes a null parent as
            // the root, so after a failed insert they would land at the top level.
            if (HTREEITEM sub = tree.InsertItem(SubmenuText(item.caption).c_str(), parent, TVI_LAST, 0, 0, kSubmenuData)) {
                AddItems(sub, item.children);
                // Expanding comes after the children, since an item without any cannot be
                // expanded.
                tree.Expand(sub);
            }
            break;
        default: break;  // a kind the page cannot show is left out, with what it holds
        }
    }
}

// The reverse of AddItems, recursing into submenus. The kind of a row is told by its item data,
// and only a submenu's caption is taken from the text; a command is its id alone, so the name
// shown has no effect on what is stored.
void CQVOptionMenuPage::ReadItems(HTREEITEM parent, std::vector<CQVMenuTreeItem>& items) const
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        const LPARAM data = tree.GetItemData(child);
        if (data == kSubmenuData) {
            CQVMenuTreeItem sub(QV_MENU_ROW_SUBMENU, 0, SubmenuCaption(tree.GetItemText(child)));
            ReadItems(child, sub.children);
            items.push_back(std::move(sub));
        } else if (data == kSeparatorData) {
            items.emplace_back(QV_MENU_ROW_SEPARATOR, 0);
        } else {
            items.emplace_back(QV_MENU_ROW_COMMAND, static_cast<int32_t>(data));
        }
    }
}

CQVMenuTree CQVOptionMenuPage::BuildMenuTree() const
{
    CQVMenuTree tree;
    ReadItems(TVI_ROOT, tree.items);
    return tree;
}

// With nothing selected a new row goes to the end of the top level; with a submenu selected, to
// the end of that submenu; otherwise right after the selected row, at its level.
void CQVOptionMenuPage::GetInsertPlace(HTREEITEM& parent, HTREEITEM& after) const
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM selected = tree.GetSelectedItem();
    if (!selected) {
        parent = TVI_ROOT;
        after = TVI_LAST;
        return;
    }
    if (tree.GetItemData(selected) == kSubmenuData) {
        parent = selected;
        after = TVI_LAST;
        return;
    }
    HTREEITEM up = tree.GetParentItem(selected);
    parent = up ? up : TVI_ROOT;
    after = selected;
}

HTREEITEM CQVOptionMenuPage::InsertAtPlace(const std::wstring& text, LPARAM data)
{
    HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
    GetInsertPlace(parent, after);
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM item = tree.InsertItem(text.c_str(), parent, after, 0, 0, data);
    if (!item)
        return nullptr;
    if (parent != TVI_ROOT)
        tree.Expand(parent);
    tree.EnsureVisible(item);
    // The new row becomes the selection and so steers the next insert: three commands added in a
    // row keep their order, and a row added after a new submenu goes inside it.
    tree.SelectItem(item);
    UpdateTreeButtons();
    return item;
}

void CQVOptionMenuPage::UpdateTreeButtons()
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM selected = tree.GetSelectedItem();
    ::EnableWindow(GetDlgItem(IDC_QV_MENU_DELETE), selected != nullptr);
    // The first item of a submenu cannot go higher, nor the last lower, without leaving it: the
    // buttons are greyed there rather than doing nothing.
    ::EnableWindow(GetDlgItem(IDC_QV_MENU_UP), selected && tree.GetPrevSiblingItem(selected));
    ::EnableWindow(GetDlgItem(IDC_QV_MENU_DOWN), selected && tree.GetNextSiblingItem(selected));
}

LRESULT CQVOptionMenuPage::OnAdd(WORD, WORD, HWND, BOOL&)
{
    if (const int command = m_chooser.GetSelectedCommand())
        InsertAtPlace(m_chooser.GetCommandName(command), command);
    return 0;
}

LRESULT CQVOptionMenuPage::OnSeparator(WORD, WORD, HWND, BOOL&)
{
    InsertAtPlace(kSeparatorText, kSeparatorData);
    return 0;
}

LRESULT CQVOptionMenuPage::OnSubmenu(WORD, WORD, HWND, BOOL&)
{
    std::wstring name;
    if (OptionsUi().askText(::GetActiveWindow(), IDS_QV_MENU_SUBMENU_TITLE, IDS_QV_MENU_SUBMENU_PROMPT, name))
        InsertAtPlace(SubmenuText(name), kSubmenuData);
    return 0;
}

LRESULT CQVOptionMenuPage::OnDelete(WORD, WORD, HWND, BOOL&)
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM selected = tree.GetSelectedItem();
    if (!selected)
        return 0;
    // Only a submenu that holds something is asked about, as deleting a tree item takes everything
    // below it along; a separator, a command or an empty submenu goes at once. The default button
    // is No.
    if (tree.GetChildItem(selected) &&
        AskOrTell(m_hWnd, IDS_QV_MENU_DELETE_SUBMENU, SubmenuCaption(tree.GetItemText(selected)),
                   MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return 0;
    tree.DeleteItem(selected);
    UpdateTreeButtons();
    return 0;
}

void CQVOptionMenuPage::Move(bool up)
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM item = tree.GetSelectedItem();
    if (!item)
        return;
    HTREEITEM parent = tree.GetParentItem(item);
    if (!parent)
        parent = TVI_ROOT;
    HTREEITEM after = nullptr;
    if (up) {
        HTREEITEM previous = tree.GetPrevSiblingItem(item);
        if (!previous)
            return;
        HTREEITEM second = tree.GetPrevSiblingItem(previous);
        // The copy must follow the row before the previous one. In A, B, C, moving C up puts it
        // after A; moving B up finds nothing before A, so TVI_FIRST is used.
        after = second ? second : TVI_FIRST;
    } else {
        HTREEITEM next = tree.GetNextSiblingItem(item);
        if (!next)
            return;
        after = next;
    }
    HTREEITEM copy = m_tree.CopyItem(item, parent, after);
    if (!copy)
        return;
    // The original goes only once the copy exists, so a failed copy leaves the row in place. The
    // handle changes with the move, hence the selection is set on the copy.
    tree.DeleteItem(item);
    tree.SelectItem(copy);
    UpdateTreeButtons();
}

LRESULT CQVOptionMenuPage::OnUp(WORD, WORD, HWND, BOOL&)
{
    Move(true);
    return 0;
}

LRESULT CQVOptionMenuPage::OnDown(WORD, WORD, HWND, BOOL&)
{
    Move(false);
    return 0;
}

void CQVOptionMenuPage::RenameCommandItems(HTREEITEM parent, int command, const std::wstring& name)
{
    const TreeViewCtrl tree = m_tree.Tree();
    HTREEITEM child = parent == TVI_ROOT ? tree.GetRootItem() : tree.GetChildItem(parent);
    for (; child; child = tree.GetNextSiblingItem(child)) {
        const LPARAM data = tree.GetItemData(child);
        if (data == command)
            tree.SetItemText(child, name.c_str());
        else if (data == kSubmenuData)
            RenameCommandItems(child, command, name);
    }
}

LRESULT CQVOptionMenuPage::OnChooseMacro(WORD, WORD, HWND, BOOL&)
{
    // Only the tree on screen needs new text: the others hold ids, and AddItems looks the names up
    // when they are shown.
    if (const int command = m_chooser.ChooseMacroFile())
        RenameCommandItems(TVI_ROOT, command, m_chooser.GetCommandName(command));
    return 0;
}

LRESULT CQVOptionMenuPage::OnSettings(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    switch (m_chooser.TrackSettingsMenu(IDC_QV_MENU_SETTINGS)) {
    case ID_QV_CUSTOMISE_SAVE:
        if (m_chooser.PickExchangeFile(false, L"qrm", path)) {
            // What the page shows, unapplied edits included, as on the keyboard page.
            CQVOptionSet shown = m_pSettings->GetOptions();
            // A page that refuses what it shows has said why; nothing half stored is written.
            if (Store(shown) == 0)
                m_chooser.TellExportResult(CQVSettings::WriteMenuExchange(path, shown.menus), path);
        }
        break;
    case ID_QV_CUSTOMISE_LOAD:
        if (m_chooser.PickExchangeFile(true, L"qrm", path)) {
            CQVMenuTrees read;
            if (SUCCEEDED(CQVSettings::ReadMenuExchange(path, read)))
                ChangeAtOnce([&](CQVOptionSet& options) { options.menus = read; });
            else
                m_chooser.TellImportFailure(path);
            LoadMenuTrees();
        }
        break;
    case ID_QV_CUSTOMISE_DEFAULTS: {
        const CQVMenuTrees builtIn = CQVSettings::GetDefaultMenus();
        ChangeAtOnce([&](CQVOptionSet& options) { options.menus = builtIn; });
        LoadMenuTrees();
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT CQVOptionMenuPage::OnCategory(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCategoryChanged(static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CHOOSER_CATEGORY, CB_GETCURSEL, 0, 0)));
    ::EnableWindow(GetDlgItem(IDC_QV_MENU_ADD), m_chooser.GetSelectedCommand() != 0);
    return 0;
}

LRESULT CQVOptionMenuPage::OnCommand(WORD, WORD, HWND, BOOL&)
{
    m_chooser.OnCommandSelected();
    ::EnableWindow(GetDlgItem(IDC_QV_MENU_ADD), m_chooser.GetSelectedCommand() != 0);
    return 0;
}

LRESULT CQVOptionMenuPage::OnContext(WORD, WORD, HWND, BOOL&)
{
    // The control still holds the tree of the old context, so it is saved under the old m_context
    // before that changes; the other way round the edits would land in the wrong menu.
    if (m_context >= 0 && m_context < QV_MENU_TREE_COUNT)
        m_trees[static_cast<size_t>(m_context)] = BuildMenuTree();
    const LRESULT position = ::SendDlgItemMessageW(m_hWnd, IDC_QV_MENU_CONTEXT, CB_GETCURSEL, 0, 0);
    // No selection gives a negative CB_ERR, and the old context stays. Otherwise the id comes from
    // the row's data and not from its position: row 3 gives context 4, row 4 gives context 3.
    if (position >= 0)
        m_context = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_MENU_CONTEXT, CB_GETITEMDATA, static_cast<WPARAM>(position), 0));
    ShowMenuTree(m_context);
    return 0;
}

LRESULT CQVOptionMenuPage::OnTreeSelection(int, NMHDR*, BOOL&)
{
    UpdateTreeButtons();
    return 0;
}

// The edits of the shown tree live only in the control until now, so they are fetched before all
// trees are copied. Zero means accepted; OnSettings writes a file only on zero.
int CQVOptionMenuPage::Store(CQVOptionSet& options)
{
    if (m_context >= 0 && m_context < QV_MENU_TREE_COUNT)
        m_trees[static_cast<size_t>(m_context)] = BuildMenuTree();
    for (size_t context = 0; context < m_trees.size(); ++context)
        options.menus[context] = m_trees[context];
    return 0;
}
