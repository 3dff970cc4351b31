// CQVCommandChooser: how the keyboard, right-click menu, mouse assignment and gesture pages let the
// user pick a command: a category list and a command list built from the program's own menus, the
// names and descriptions of commands, the binding of macro files to the macro slots, and the pages'
// "設定" drop-down with its load, save and built-in entries.
#pragma once
#include <windows.h>

#include <string>

#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVListBox.h"

class CQVSettings;
class IQVOptionChanges;

// The slot ranges with a meaning of their own.
enum : int {
    QV_MACRO_SLOT_FIRST = 33331,
    QV_MACRO_SLOT_LAST = 33350,
    QV_TOOL_SLOT_FIRST = 33411,
    QV_TOOL_SLOT_LAST = 33461,
};

// The name of a macro slot: its bound file (the whole path, or the part after the last
// backslash), or "実行するマクロを選択してください" when none is bound.
std::wstring GetMacroCommandName(CQVSettings& settings, int command, bool fullPath);
// The title of the external tool of a tool slot; false, text untouched, when there is no such tool.
bool GetToolCommandName(int command, std::wstring& text);

// Thread: the page's UI thread only. The page owns the chooser; the chooser owns its two menus.
class CQVCommandChooser {
public:
    // The category kinds of the combo's item data.
    enum { kMainMenu = 0, kMacros = 1, kTools = 2, kExtended = 3 };

    // extended: the "拡張メニュー" category and its six commands (right-click menus only);
    // chooseButton: the page's "..." button, shown with the path edit in the macro category.
    CQVCommandChooser(bool extended, int chooseButton);
    ~CQVCommandChooser();
    CQVCommandChooser(const CQVCommandChooser&) = delete;
    CQVCommandChooser& operator=(const CQVCommandChooser&) = delete;

    // Attaches the combo and list of the page, loads the menus, fills the categories and shows
    // the first one. changes: the options dialog's record, through which a macro binding goes.
    void Attach(HWND page, CQVSettings* settings, IQVOptionChanges* changes);
    void Detach();

    // Shows the commands of the category at the combo position; nothing is selected afterwards.
    void OnCategoryChanged(int position);
    // The selected command shows its description (or a macro slot its file's path).
    void OnCommandSelected();
    // The command of the selected row; 0 when none.
    int GetSelectedCommand() const;

    // The name a page shows for a command in its lists, or (forDescription) the description line:
    // the command's status-bar text, else its caption.
    std::wstring GetCommandName(int command, bool forDescription = false) const;

    // "...": binds a file to the selected macro slot in the live settings at once, through the
    // dialog's record, so Cancel unbinds it. The slot, or 0 when nothing was bound.
    int ChooseMacroFile();
    // The drop-down under the settings button: ID_QV_CUSTOMISE_SAVE, _LOAD, _DEFAULTS or 0.
    UINT TrackSettingsMenu(int button) const;
    // The exchange file's open or save dialog for the extension ("qrm", "qma", "qmg", "acc").
    bool PickExchangeFile(bool open, const wchar_t* extension, std::wstring& path) const;
    // After an exchange file was written: a message naming the file when the write failed.
    void TellExportResult(HRESULT result, const std::wstring& path) const;
    // After an exchange file could not be read: a message naming the file and why (the string
    // whyId, or, for 0, whether the file could be opened at all); nothing was changed.
    void TellImportFailure(const std::wstring& path, UINT whyId = 0, const std::wstring& whyArg = std::wstring()) const;

    void SetDescription(const std::wstring& text);
    const std::wstring& GetDescription() const { return m_description; }

    HMENU MainMenu() const { return m_mainMenu; }
    HMENU ExtraMenu() const { return m_extraMenu; }

private:
    void AddMenuCommands(HMENU popup);
    void ShowMacroFileControls(bool macros);

    bool m_extended;
    int m_chooseButton;
    HWND m_page = nullptr;
    CQVSettings* m_pSettings = nullptr;
    IQVOptionChanges* m_pChanges = nullptr;
    HMENU m_mainMenu = nullptr;
    HMENU m_extraMenu = nullptr;
    std::wstring m_description;
    CQVComboBox m_categories;
    CQVListBox m_commands;
};
