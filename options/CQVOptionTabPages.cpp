// The tab and tab display pages: their controls against the Tab word and the tab options.
#include "options/CQVOptionTabPages.h"

#include <climits>

#include "base/WindowHelpers.h"
#include "options/OptionsUi.h"

namespace {

// Carries the tab word, the packed tab size, the text limit and three mouse commands between
// CQVOptionSet and the controls of two dialog pages. Both pages write tabFlag but own separate
// bits, so their Stores can run in either order without undoing each other. A mouse command goes
// from the options into m_commands in Load, may be replaced there by ChooseCommand, and returns to
// the options in Store. The caption shown for a command and the menu it is chosen from come from
// the same menu resource.
enum : uint32_t {
    kOpenFromDocumentRight = 0x1,
    kHideSingleTab = 0x100,
    kShowIcons = 0x200,
    kFixedSize = 0x400,
    kMultiRow = 0x800,
    kWheelSwitches = 0x10,
    kIconDrag = 0x1000,
    kHideExtension = 0x2000,    // inverted boxes: the bit set turns the feature off
    kNoFolderColour = 0x4000,
    kNoBoldNames = 0x8000,
};

// The three tables run in parallel: slot 0 is the right click, 1 the double click, 2 the middle
// click. A change of order must be made in all of them.
constexpr int kChooseButtons[] = {IDC_QV_OPT_TAB_CHOOSE_R, IDC_QV_OPT_TAB_CHOOSE_DB, IDC_QV_OPT_TAB_CHOOSE_M};
constexpr int kCommandBoxes[] = {IDC_QV_OPT_TAB_RCLICK, IDC_QV_OPT_TAB_DBCLICK, IDC_QV_OPT_TAB_MCLICK};
constexpr int CQVOptionSet::*kCommandWords[] = {&CQVOptionSet::tabRClick, &CQVOptionSet::tabDbClick,
                                                 &CQVOptionSet::tabMClick};

}  // namespace

std::wstring TabCommandCaption(int command)
{
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_QV_OPT_TAB_COMMANDS));
    if (!menu)
        return std::wstring();
    HMENU popup = ::GetSubMenu(menu, QV_OPT_TAB_COMMANDS_POPUP);
    // The text is fetched before the menu is destroyed, because the popup goes with it.
    std::wstring caption = popup ? GetMenuCommandText(popup, static_cast<UINT>(command), MF_BYCOMMAND) : std::wstring();
    ::DestroyMenu(menu);
    return caption;
}

// ---- Tab ----------------------------------------------------------------------------------------

void CQVOptionTabPage::Prepare()
{
    AttachCaptions({IDC_QV_OPT_TAB_ACTION_CAPTION, IDC_QV_OPT_TAB_MOUSE_CAPTION});
    m_insert.Attach(m_hWnd, IDC_QV_OPT_TAB_INSERT);
    m_closing.Attach(m_hWnd, IDC_QV_OPT_TAB_CLOSING);
    // The position of an item is the value stored in the 4-bit field, so new items belong at the
    // end and the count passed in Load must follow.
    FillChoices(IDC_QV_OPT_TAB_INSERT, {L"右端", L"左端", L"アクティブの右側", L"アクティブの左側"});
    FillChoices(IDC_QV_OPT_TAB_CLOSING, {L"Windows標準", L"右側をアクティブにする", L"左側をアクティブにする"});
}

void CQVOptionTabPage::Load(const CQVOptionSet& options)
{
    const int tab = options.tabFlag;
    // The insert position sits in bits 28 to 31 and the closing rule in bits 24 to 27: a word of
    // 0x21000000 selects item 2 here and item 1 in the next list. A field value of 5 has no item,
    // so nothing is selected and Store keeps the 5.
    ShowChoiceField(IDC_QV_OPT_TAB_INSERT, tab, 28, 4);
    ShowChoiceField(IDC_QV_OPT_TAB_CLOSING, tab, 24, 3);
    ShowBit(IDC_QV_OPT_TAB_OPEN_RIGHT, tab, kOpenFromDocumentRight);
    for (int slot = 0; slot < 3; ++slot) {
        m_commands[slot] = options.*kCommandWords[slot];
        ShowCommand(slot);
    }
    ShowBit(IDC_QV_OPT_TAB_WHEEL, tab, kWheelSwitches);
    ShowBit(IDC_QV_OPT_TAB_ICON_DRAG, tab, kIconDrag);
}

void CQVOptionTabPage::ShowCommand(int slot)
{
    SetDlgItemText(kCommandBoxes[slot], TabCommandCaption(m_commands[slot]).c_str());
}

void CQVOptionTabPage::ChooseCommand(int button)
{
    int slot = 0;
    while (slot < 3 && kChooseButtons[slot] != button)
        ++slot;
    // A button outside the table changes nothing.
    if (slot == 3)
        return;
    RECT rect;
    ::GetWindowRect(GetDlgItem(button), &rect);
    POINT at = {rect.left, rect.bottom};
    // A button dragged half off the screens still drops its menu onto the nearest one.
    if (!::MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) {
        MONITORINFO monitor = {sizeof(monitor)};
        // Only x is moved. The right edge is exclusive, hence the 1 taken off: on a monitor from 0
        // to 1920, x = -40 becomes 0 and x = 1950 becomes 1919.
        if (::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor))
            at.x = std::max(monitor.rcMonitor.left, std::min(at.x, monitor.rcMonitor.right - 1));
    }
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_QV_OPT_TAB_COMMANDS));
    if (!menu)
        return;
    HMENU popup = ::GetSubMenu(menu, QV_OPT_TAB_COMMANDS_POPUP);
    const UINT command = popup ? OptionsUi().trackMenu(m_hWnd, popup, at, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON) : 0;
    ::DestroyMenu(menu);
    // 0 stands for no choice, and also for a popup that was not found; the slot then keeps its
    // command.
    if (command == 0)
        return;
    m_commands[slot] = static_cast<int>(command);
    ShowCommand(slot);
}

int CQVOptionTabPage::Store(CQVOptionSet& options)
{
    int& tab = options.tabFlag;
    ReadChoiceField(IDC_QV_OPT_TAB_INSERT, tab, 28);
    ReadChoiceField(IDC_QV_OPT_TAB_CLOSING, tab, 24);
    ReadBit(IDC_QV_OPT_TAB_OPEN_RIGHT, tab, kOpenFromDocumentRight);
    for (int slot = 0; slot < 3; ++slot)
        options.*kCommandWords[slot] = m_commands[slot];
    ReadBit(IDC_QV_OPT_TAB_WHEEL, tab, kWheelSwitches);
    ReadBit(IDC_QV_OPT_TAB_ICON_DRAG, tab, kIconDrag);
    return 0;
}

// ---- Tab display ----------------------------------------------------------------------------------

void CQVOptionTabDisplayPage::Load(const CQVOptionSet& options)
{
    const int tab = options.tabFlag;
    ShowBit(IDC_QV_OPT_TABD_MULTIROW, tab, kMultiRow);
    ShowBit(IDC_QV_OPT_TABD_HIDE_ONE, tab, kHideSingleTab);
    ShowBit(IDC_QV_OPT_TABD_ICON, tab, kShowIcons);
    ShowBit(IDC_QV_OPT_TABD_EXT, tab, kHideExtension, true);
    ShowBit(IDC_QV_OPT_TABD_SIZED, tab, kFixedSize);
    ShowBit(IDC_QV_OPT_TABD_FOLDER, tab, kNoFolderColour, true);
    ShowBit(IDC_QV_OPT_TABD_BOLD, tab, kNoBoldNames, true);
    // Width is the high half of the word and height the low half: 0x00780018 shows 120 and 24.
    ShowNumber(IDC_QV_OPT_TABD_WIDTH, GetField(options.tabSize, 16, 16));
    ShowNumber(IDC_QV_OPT_TABD_HEIGHT, GetField(options.tabSize, 0, 16));
    ShowNumber(IDC_QV_OPT_TABD_LIMIT, options.tabTextLimit);
}

int CQVOptionTabDisplayPage::Store(CQVOptionSet& options)
{
    // The sizes share one word, 16 bits each: a size that does not fit is refused rather than
    // cut into another number.
    int width = GetField(options.tabSize, 16, 16), height = GetField(options.tabSize, 0, 16);
    int limit = options.tabTextLimit;
    if (!ReadNumber(IDC_QV_OPT_TABD_WIDTH, width, 0, 0xFFFF))
        return IDC_QV_OPT_TABD_WIDTH;
    if (!ReadNumber(IDC_QV_OPT_TABD_HEIGHT, height, 0, 0xFFFF))
        return IDC_QV_OPT_TABD_HEIGHT;
    // All three numbers are read before the first write, so a refusal leaves this page's options
    // untouched. A negative limit is refused when typed, but a stored one still shown passes.
    if (!ReadNumber(IDC_QV_OPT_TABD_LIMIT, limit, 0, INT_MAX))
        return IDC_QV_OPT_TABD_LIMIT;
    int& tab = options.tabFlag;
    ReadBit(IDC_QV_OPT_TABD_MULTIROW, tab, kMultiRow);
    ReadBit(IDC_QV_OPT_TABD_HIDE_ONE, tab, kHideSingleTab);
    ReadBit(IDC_QV_OPT_TABD_ICON, tab, kShowIcons);
    ReadBit(IDC_QV_OPT_TABD_SIZED, tab, kFixedSize);
    ReadBit(IDC_QV_OPT_TABD_EXT, tab, kHideExtension, true);
    ReadBit(IDC_QV_OPT_TABD_FOLDER, tab, kNoFolderColour, true);
    ReadBit(IDC_QV_OPT_TABD_BOLD, tab, kNoBoldNames, true);
    // Both values fit 16 bits, either checked above or unchanged from the field itself, so
    // SetField cannot refuse them. Each call leaves the other half of the word alone.
    SetField(options.tabSize, 16, 16, width);
    SetField(options.tabSize, 0, 16, height);
    options.tabTextLimit = limit;
    return 0;
}
