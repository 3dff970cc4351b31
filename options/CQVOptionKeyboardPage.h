// CQVOptionKeyboardPage: the options dialog's keyboard page: one- and two-stroke shortcuts of the
// commands, edited on a copy of the frame's table, with the ".acc" exchange file and the
// built-in shortcuts; and the macro files of the macro slots.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "options/CQVCommandChooser.h"
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "settings/CQVAccelTable.h"
#include "widgets/CQVAccelEdit.h"
#include "widgets/CQVListViewCtrl.h"

// Thread: the dialog's UI thread, which is the owner frame's. Nothing reaches the frame or
// "accelerator2.dat" before Commit; macro files go to the live set at once (Cancel undoes them).
class CQVOptionKeyboardPage : public CQVOptionDialogPageT<CQVOptionKeyboardPage> {
public:
    enum { IDD = IDD_QV_OPTION_KEYBOARD };
    CQVOptionKeyboardPage();

    VM_BEGIN_MSG_MAP(CQVOptionKeyboardPage)
        VM_COMMAND_HANDLER(IDC_QV_KEY_CAPTURE, EN_CHANGE, OnKeyChanged)
        VM_COMMAND_ID_HANDLER(IDC_QV_KEY_ASSIGN, OnAssign)
        VM_COMMAND_ID_HANDLER(IDC_QV_KEY_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(IDC_QV_KEY_CHOOSE_MACRO, OnChooseMacro)
        VM_COMMAND_ID_HANDLER(IDC_QV_KEY_SETTINGS, OnSettings)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_CATEGORY, CBN_SELCHANGE, OnCategory)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE, OnCommand)
        VM_COMMAND_HANDLER(IDC_QV_KEY_CURRENT, LBN_SELCHANGE, OnKeySelected)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionKeyboardPage>)
    VM_END_MSG_MAP()

    // The shortcuts are no part of the option set.
    int Store(CQVOptionSet& options) override;
    // Saves and hands the copy to the owner's frame when it changed, once no page refused a
    // value. A file that cannot be written is named to the user, and the copy stays changed for
    // the next Apply.
    int Commit() override;

    const CQVAccelTable& GetTable() const { return m_table; }
    CQVAccelEdit& Capture() { return m_capture; }
    CQVCommandChooser& Chooser() { return m_chooser; }
    // Where the shortcut file goes (the settings folder, with its backslash).
    std::wstring SettingsFolder() const;

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnKeyChanged(WORD, WORD, HWND, BOOL&);
    LRESULT OnAssign(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseMacro(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnCategory(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnKeySelected(WORD, WORD, HWND, BOOL&);

    // The keys captured so far as a binding of the command.
    CQVAccelItem CapturedKeys(int command) const;
    void ShowCurrentKeys(int command);
    // One row of the list of every shortcut: the command's name on its first row, the keys.
    struct ShortcutRow {
        std::wstring name, keys;
        bool operator==(const ShortcutRow& other) const { return name == other.name && keys == other.keys; }
    };
    void FillShortcutList();
    void ShowShortcutRows(std::vector<ShortcutRow> rows);
    const std::wstring& CommandName(int command);
    const std::wstring& KeyText(const CQVAccelItem& item);
    void UpdateAssignButton();
    void ShowExisting(const std::wstring& text);
    HWND Owner() const;
    void ImportKeys(const std::wstring& path);

    CQVAccelTable m_table{1};
    CQVAccelItems m_base;  // the keys m_table held when the page read them, or when it last wrote them
    bool m_replaced = false;  // the user chose a whole table (the built-in keys, an import) since the last write
    CQVAccelItems m_keptTaken;  // keys kept aside that an assignment took since the last write, to be told
    CQVCommandChooser m_chooser;
    CQVAccelEdit m_capture;
    CQVListBox m_keys;
    CQVListViewCtrl m_all;
    CQVArrowButton m_settingsButton;
    std::vector<CQVAccelItem> m_shownKeys;  // the rows of the current-key list
    std::vector<ShortcutRow> m_shownRows;   // the rows of the list of every shortcut
    std::unordered_map<int, std::wstring> m_commandNames;  // by command; emptied when a macro file changes
    std::unordered_map<uint64_t, std::wstring> m_keyTexts; // by the strokes
};
