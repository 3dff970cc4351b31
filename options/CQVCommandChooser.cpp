// The command chooser of the customisation pages.
#include "options/CQVCommandChooser.h"

#include <shlobj.h>

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "options/CQVOptionPageBase.h"
#include "options/OptionsUi.h"
#include "resources/MenuIds.h"
#include "resources/OptionDialogIds.h"
#include "settings/CQVSettings.h"
#include "settings/CQVToolList.h"
#include "text/CQVTextFileLines.h"

namespace {

// The ids whose caption GetCommandName takes from the extra menu when the chooser is extended.
// None lies in the macro or tool slot ranges (33330 and 33410 sit one below them), so the range
// tests made earlier there do not catch them.
constexpr int kExtendedCommands[] = {33330, 33410, 34275, 34276, 32900, 34501};
constexpr wchar_t kMacroFilter[] = L" マクロファイル (*.mac;*.js;*.vbs)|*.mac;*.js;*.vbs|全てのファイル(*.*)|*.*";

bool IsExtendedCommand(int command)
{
    for (int id : kExtendedCommands) {
        if (id == command)
            return true;
    }
    return false;
}

HMENU LoadProgramMenu(UINT id) { return ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

std::wstring CaptionByCommand(HMENU menu, int command)
{
    // GetMenuState gives -1 for an id the menu does not hold, so an unknown command ends as an
    // empty name.
    if (!menu || command == 0 || ::GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) == static_cast<UINT>(-1))
        return std::wstring();
    return GetMenuCommandText(menu, static_cast<UINT>(command), MF_BYCOMMAND);
}

// The whole caption of a popup of a menu, as the menu holds it.
std::wstring PopupCaption(HMENU menu, int position)
{
    // Room for 127 characters and the terminator: a longer caption is cut. The buffer starts
    // empty, so a position the menu lacks gives an empty string.
    wchar_t text[128] = L"";
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, ARRAYSIZE(text), MF_BYPOSITION);
    return text;
}

}  // namespace

std::wstring GetMacroCommandName(CQVSettings& settings, int command, bool fullPath)
{
    const std::wstring path = settings.GetCommandFile(command);
    if (path.empty())
        return LoadResourceString(IDS_QV_CHOOSE_MACRO_FILE);
    if (fullPath)
        return path;
    return FileNameOf(path);
}

bool GetToolCommandName(int command, std::wstring& text)
{
    // The range test comes before the subtraction, which would turn a lower id into a huge
    // unsigned index. Slot 33411 asks the tool list for entry 0, slot 33461 for entry 50.
    if (command < QV_TOOL_SLOT_FIRST || command > QV_TOOL_SLOT_LAST)
        return false;
    return CQVToolList::GetInstance().GetTitle(static_cast<size_t>(command - QV_TOOL_SLOT_FIRST), text);
}

CQVCommandChooser::CQVCommandChooser(bool extended, int chooseButton)
    : m_extended(extended), m_chooseButton(chooseButton)
{
}

CQVCommandChooser::~CQVCommandChooser() { Detach(); }

// Menus loaded with LoadMenuW and not set on a window must be destroyed by their owner. The
// handles are nulled afterwards, so a second call, such as the destructor's after an explicit
// Detach, does nothing.
void CQVCommandChooser::Detach()
{
    if (m_mainMenu)
        ::DestroyMenu(m_mainMenu);
    if (m_extraMenu)
        ::DestroyMenu(m_extraMenu);
    m_mainMenu = m_extraMenu = nullptr;
}

void CQVCommandChooser::Attach(HWND page, CQVSettings* settings, IQVOptionChanges* changes)
{
    m_page = page;
    // Without settings from the caller the shared instance is used. m_pChanges may stay null;
    // ChooseMacroFile handles that case.
    m_pSettings = settings ? settings : CQVSettings::GetInstance();
    m_pChanges = changes;
    m_categories.Attach(page, IDC_QV_CHOOSER_CATEGORY);
    m_commands.SubclassWindow(::GetDlgItem(page, IDC_QV_CHOOSER_COMMANDS));
    // Frees the menus of an earlier Attach before their handles are overwritten.
    Detach();
    m_mainMenu = LoadProgramMenu(IDR_MAIN_MENU_FULL);
    m_extraMenu = LoadProgramMenu(IDR_EXTRA_COMMANDS);
    HWND combo = ::GetDlgItem(page, IDC_QV_CHOOSER_CATEGORY);
    // Each row carries its category kind as item data, which OnCategoryChanged reads back. CB_ERR
    // and CB_ERRSPACE are negative, so a row that could not be added gets no data.
    auto add = [&](const std::wstring& text, int kind) {
        const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (at >= 0)
            ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), kind);
    };
    // The main menu's popups must come first and in menu order: OnCategoryChanged uses the combo
    // position directly as the popup's index in this menu. A row put before them would shift each
    // category to a wrong popup.
    const int count = m_mainMenu ? ::GetMenuItemCount(m_mainMenu) : 0;
    for (int i = 0; i < count; ++i)
        add(GetMenuCommandText(m_mainMenu, static_cast<UINT>(i), MF_BYPOSITION), kMainMenu);
    if (m_extraMenu) {
        // Popups 0, 1 and 2 of the extra menu; the same positions are used again in
        // OnCategoryChanged, so the resource and both places must agree.
        add(PopupCaption(m_extraMenu, 0), kMacros);
        add(PopupCaption(m_extraMenu, 1), kTools);
        if (m_extended)
            add(PopupCaption(m_extraMenu, 2), kExtended);
    }
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no selection notice, so the command list has to be filled by hand.
    OnCategoryChanged(0);
}

void CQVCommandChooser::OnCategoryChanged(int position)
{
    HWND combo = ::GetDlgItem(m_page, IDC_QV_CHOOSER_CATEGORY);
    const int kind = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(position), 0));
    HMENU popup = nullptr;
    switch (kind) {
    case kMacros: popup = m_extraMenu ? ::GetSubMenu(m_extraMenu, 0) : nullptr; break;
    case kTools: popup = m_extraMenu ? ::GetSubMenu(m_extraMenu, 1) : nullptr; break;
    case kExtended: popup = m_extraMenu ? ::GetSubMenu(m_extraMenu, 2) : nullptr; break;
    // For the main menu the kind does not tell the popups apart; the combo position does. An
    // invalid position also lands here, because its item data reads as CB_ERR, and GetSubMenu then
    // finds no popup: the list stays empty.
    default: popup = m_mainMenu ? ::GetSubMenu(m_mainMenu, position) : nullptr; break;
    }
    ShowMacroFileControls(kind == kMacros);
    HWND list = ::GetDlgItem(m_page, IDC_QV_CHOOSER_COMMANDS);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::UpdateWindow(list);
    // Emptying the list dropped the selection, so the text of the previously selected command must
    // go as well.
    SetDescription(std::wstring());
    if (popup)
        AddMenuCommands(popup);
}

// Flattens a popup into the command list by recursion: a popup with A, a submenu of B and C, then
// D adds A, B, C and D. The submenu's own caption is not added, and the list is not cleared here,
// as nested calls would lose the rows added before them.
void CQVCommandChooser::AddMenuCommands(HMENU popup)
{
    HWND list = ::GetDlgItem(m_page, IDC_QV_CHOOSER_COMMANDS);
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = ::GetSubMenu(popup, i)) {
            AddMenuCommands(sub);
            continue;
        }
        const UINT id = ::GetMenuItemID(popup, i);
        // Separators have id 0. Skipping them also lets GetSelectedCommand use 0 for "no command".
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        const std::wstring text = GetMenuCommandText(popup, static_cast<UINT>(i), MF_BYPOSITION);
        const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The id goes to the row index the list box returned, which need not be the last one if
        // the list sorts.
        if (at >= 0)
            ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(id));
    }
}

void CQVCommandChooser::ShowMacroFileControls(bool macros)
{
    ::ShowWindow(::GetDlgItem(m_page, IDC_QV_CHOOSER_PATH), macros ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_page, m_chooseButton), macros ? SW_SHOW : SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_page, IDC_QV_CHOOSER_DESCRIPTION), macros ? SW_HIDE : SW_SHOW);
}

int CQVCommandChooser::GetSelectedCommand() const
{
    HWND list = ::GetDlgItem(m_page, IDC_QV_CHOOSER_COMMANDS);
    const LRESULT row = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, a negative value, when no row is selected.
    if (row < 0)
        return 0;
    const LRESULT data = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
    return data == LB_ERR ? 0 : static_cast<int>(data);
}

// With no row selected the description is left as it was. Passing true asks for the long form: a
// macro slot's whole path or a command's status-bar text.
void CQVCommandChooser::OnCommandSelected()
{
    if (const int command = GetSelectedCommand())
        SetDescription(GetCommandName(command, true));
}

void CQVCommandChooser::SetDescription(const std::wstring& text)
{
    // Both controls get the text, whichever of them ShowMacroFileControls has made visible.
    m_description = text;
    ::SetDlgItemTextW(m_page, IDC_QV_CHOOSER_DESCRIPTION, text.c_str());
    ::SetDlgItemTextW(m_page, IDC_QV_CHOOSER_PATH, text.c_str());
}

// The tests go from the special ranges to the general case. A tool slot without a tool falls back
// to its caption in the extra menu, and a command found nowhere ends as an empty string.
std::wstring CQVCommandChooser::GetCommandName(int command, bool forDescription) const
{
    if (command >= QV_MACRO_SLOT_FIRST && command <= QV_MACRO_SLOT_LAST)
        return GetMacroCommandName(*m_pSettings, command, forDescription);
    if (command >= QV_TOOL_SLOT_FIRST && command <= QV_TOOL_SLOT_LAST) {
        std::wstring title;
        return GetToolCommandName(command, title) ? title : CaptionByCommand(m_extraMenu, command);
    }
    if (m_extended && IsExtendedCommand(command))
        return CaptionByCommand(m_extraMenu, command);
    // String resource ids are 16-bit, hence the upper limit.
    if (forDescription && command > 0 && command <= 0xFFFF) {
        std::wstring text = LoadResourceString(static_cast<UINT>(command));
        // A command's string may hold the status-bar text and a tooltip parted by a line feed:
        // "Open a file\nOpen" becomes "Open a file". If nothing stands before the line feed, the
        // menu caption is used instead.
        const size_t end = text.find(L'\n');
        if (end != std::wstring::npos)
            text.erase(end);
        if (!text.empty())
            return text;
    }
    return CaptionByCommand(m_mainMenu, command);
}

// Takes the selected command as the slot without a range check, relying on the "..." button being
// shown only in the macro category.
int CQVCommandChooser::ChooseMacroFile()
{
    const int command = GetSelectedCommand();
    if (command == 0)
        return 0;
    const std::wstring folder = GetSettingsFolder() + L"Macro\\";
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The path goes in as the Macro folder, created just above if needed, and comes back as the
    // picked file.
    std::wstring path = folder;
    if (!OptionsUi().pickFile(::GetActiveWindow(), true, L"mac", kMacroFilter, path) || path.empty())
        return 0;
    // The binding keeps the form GetStoredCommandFile returns, while the page shows the picked
    // path itself.
    const std::wstring stored = m_pSettings->GetStoredCommandFile(path);
    const auto bind = [&](CQVOptionSet& options) { options.commandFiles[command] = stored; };
    // One lambda serves both routes. Without a dialog record the binding goes straight to the
    // settings.
    if (m_pChanges)
        m_pChanges->ChangeAtOnce(bind);
    else
        m_pSettings->ChangeOptions(bind);
    SetDescription(path);
    return command;
}

UINT CQVCommandChooser::TrackSettingsMenu(int button) const
{
    // The menu opens at the button's lower left corner, in screen coordinates.
    RECT rect = {};
    ::GetWindowRect(::GetDlgItem(m_page, button), &rect);
    return TrackResourceMenu(m_page, IDR_QV_CUSTOMISE_MENU, POINT{rect.left, rect.bottom}, TPM_VERTICAL | TPM_RIGHTBUTTON);
}

void CQVCommandChooser::TellExportResult(HRESULT result, const std::wstring& path) const
{
    // A save that fails in silence would read as done, and the user would count on the file.
    if (FAILED(result))
        AskOrTell(m_page, IDS_QV_EXPORT_FAILED, path, MB_OK | MB_ICONWARNING);
}

void CQVCommandChooser::TellImportFailure(const std::wstring& path, UINT whyId, const std::wstring& whyArg) const
{
    if (!whyId) {
        // The readers refuse a file they cannot open (or one too large) and one that is not
        // theirs alike; which of the two it was is asked of the file again.
        CQVTextFileLines lines;
        whyId = lines.Open(path) ? IDS_QV_IMPORT_NOT_EXCHANGE : IDS_QV_IMPORT_UNREADABLE;
    }
    // Two fillings: whyArg goes into the reason, then the file's path and the finished reason go
    // into the message.
    const std::wstring why = FillPlaceholders(LoadResourceString(whyId), {whyArg});
    OptionsUi().messageBox(m_page, FillPlaceholders(LoadResourceString(IDS_QV_IMPORT_FAILED), {path, why}),
                           MB_OK | MB_ICONWARNING);
}

bool CQVCommandChooser::PickExchangeFile(bool open, const wchar_t* extension, std::wstring& path) const
{
    // For "acc" this gives "acc ファイル (*.acc)|*.acc" followed by the entry for all files.
    const std::wstring filter = std::wstring(extension) + L" ファイル (*." + extension + L")|*." + extension +
                                L"|すべてのファイル (*.*)|*.*";
    // The caller's old path is dropped before the dialog opens, so after a cancel it is not there
    // to fall back on.
    path.clear();
    return OptionsUi().pickFile(::GetActiveWindow(), open, extension, filter.c_str(), path) && !path.empty();
}
