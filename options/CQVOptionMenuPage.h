// CQVOptionMenuPage: the options dialog's page of the five right-click menus, each an ordered
// tree of commands, separators and named submenus, edited in a tree control.
#pragma once
#include "options/CQVCommandChooser.h"
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "settings/CQVMenuTree.h"
#include "widgets/CQVTreeViewCtrl.h"

// Thread: the dialog's UI thread only. The working trees are the page's; the live set changes
// at Store, and at once by a macro binding, a load and the built-in entry (Cancel undoes them).
class CQVOptionMenuPage : public CQVOptionDialogPageT<CQVOptionMenuPage> {
public:
    enum { IDD = IDD_QV_OPTION_MENU };
    // Tree item data of the two kinds that are not commands (no command has these ids).
    enum : LPARAM { kSeparatorData = 0, kSubmenuData = 2 };

    CQVOptionMenuPage();

    VM_BEGIN_MSG_MAP(CQVOptionMenuPage)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_ADD, OnAdd)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_UP, OnUp)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_DOWN, OnDown)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_SEPARATOR, OnSeparator)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_SUBMENU, OnSubmenu)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_CHOOSE_MACRO, OnChooseMacro)
        VM_COMMAND_ID_HANDLER(IDC_QV_MENU_SETTINGS, OnSettings)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_CATEGORY, CBN_SELCHANGE, OnCategory)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE, OnCommand)
        VM_COMMAND_HANDLER(IDC_QV_MENU_CONTEXT, CBN_SELCHANGE, OnContext)
        VM_NOTIFY_HANDLER(IDC_QV_MENU_TREE, TVN_SELCHANGEDW, OnTreeSelection)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionMenuPage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;

    // The tree control read back into a menu tree.
    CQVMenuTree BuildMenuTree() const;
    // The context whose tree is shown (0 "normal" ... 4 "tab-margin").
    int GetShownContext() const { return m_context; }
    CQVCommandChooser& Chooser() { return m_chooser; }
    HWND Tree() const { return m_tree.m_hWnd; }

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnUp(WORD, WORD, HWND, BOOL&);
    LRESULT OnDown(WORD, WORD, HWND, BOOL&);
    LRESULT OnSeparator(WORD, WORD, HWND, BOOL&);
    LRESULT OnSubmenu(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseMacro(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnCategory(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnContext(WORD, WORD, HWND, BOOL&);
    LRESULT OnTreeSelection(int, NMHDR*, BOOL&);

    void LoadMenuTrees();
    void ShowMenuTree(int context);
    void AddItems(HTREEITEM parent, const std::vector<CQVMenuTreeItem>& items);
    void ReadItems(HTREEITEM parent, std::vector<CQVMenuTreeItem>& items) const;
    void GetInsertPlace(HTREEITEM& parent, HTREEITEM& after) const;
    HTREEITEM InsertAtPlace(const std::wstring& text, LPARAM data);
    void RenameCommandItems(HTREEITEM parent, int command, const std::wstring& name);
    void UpdateTreeButtons();
    void Move(bool up);

    CQVCommandChooser m_chooser;
    CQVTreeViewCtrl m_tree;
    CQVComboBox m_contexts;
    CQVArrowButton m_settingsButton;
    int m_context = 0;  // the context id shown
    CQVMenuTrees m_trees;
};
