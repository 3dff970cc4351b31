// The program's own answers: the system's dialogs and menus.
#include "options/OptionsUi.h"

#include "base/Utility.h"
#include "platform/FileDialog.h"
#include "widgets/CQVColorDialog.h"
#include "widgets/CQVFolderDialog.h"
#include "widgets/CQVInputDlg.h"
#include "widgets/CQVInputOutlineDlg.h"
#include "widgets/CQVInputReferFolderDlg.h"

namespace {

// Supplies the default functions behind the table of questions and menus, and the helpers that
// call through that table. The dialog functions share one pattern: seed the dialog from the
// caller's value, run it modally, and write the value back only after IDOK, so a cancel leaves the
// caller's data as it was. AskOrTell and TrackResourceMenu go through OptionsUi() rather than to
// the defaults, which lets a replaced entry answer for them too.
constexpr UINT kConfirmCaptionId = 5;

bool AskTextInDialog(HWND owner, UINT titleId, UINT promptId, std::wstring& text)
{
    CQVInputDlg dialog(titleId, promptId, text);
    if (dialog.DoModal(owner) != IDOK)
        return false;
    text = dialog.m_text;
    return true;
}

// The system's dialog as it is: no child template, no messages of its own.
class PlainFileDialog : public FileDialog {
public:
    using FileDialog::FileDialog;
    VM_BEGIN_MSG_MAP(PlainFileDialog)
    VM_END_MSG_MAP()
};

bool AskOutlineRuleInDialog(HWND owner, QV_OUTLINE_RULE_INPUT& rule)
{
    CQVInputOutlineDlg dialog(rule.titleId);
    dialog.m_condition = rule.pattern;
    dialog.m_displayFormat = rule.display;
    // Row 0 is "なし", so choice i sits in row i + 1. With choices whose list indices are 0, 2 and 3
    // and a parent of 2, the match is at i = 1 and row 2 is selected. A parent of -1 matches no
    // rule's index and leaves the selection at its initial value.
    for (size_t i = 0; i < rule.choices.size(); ++i) {
        dialog.AddItem(rule.choices[i].first, rule.choices[i].second);
        if (rule.choices[i].second == rule.parent)
            dialog.m_selected = static_cast<int>(i) + 1;  // after "なし"
    }
    if (dialog.DoModal(owner) != IDOK)
        return false;
    rule.pattern = dialog.m_condition;
    rule.display = dialog.m_displayFormat;
    rule.parent = dialog.m_chosenValue;
    return true;
}

bool AskFolderInDialog(HWND owner, std::wstring& folder)
{
    CQVInputReferFolderDlg dialog;
    dialog.m_path = folder;
    if (dialog.DoModal(owner) != IDOK)
        return false;
    folder = dialog.m_path;
    return true;
}

bool PickFileInDialog(HWND owner, bool open, const wchar_t* extension, const wchar_t* filter, std::wstring& path)
{
    // A save asks before it replaces a file; an open may name a file that does not exist yet
    // only where the caller accepts it.
    const DWORD flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    PlainFileDialog dialog(open, extension, nullptr, flags, filter);
    dialog.SetBufferSize(MAX_PATH);
    if (!path.empty())
        dialog.SetInitialFolder(path.c_str());
    if (dialog.DoModal(owner) != IDOK)
        return false;
    // The path changes meaning here: it came in as the starting folder and goes out as the chosen
    // file. An empty name is answered like a cancel.
    path = dialog.GetFileName();
    return !path.empty();
}

UINT TrackMenuAtPoint(HWND owner, HMENU popup, POINT at, UINT alignment)
{
    // TPM_RETURNCMD makes the return value the command's id instead of a success flag, and
    // TPM_NONOTIFY keeps the menu from sending the owner notifications, so the caller has to act
    // on the result itself.
    return static_cast<UINT>(TrackPopupMenuEx(popup, alignment | TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON,
                                              at.x, at.y, owner, nullptr));
}

bool ChooseFolderInBrowser(HWND owner, std::wstring& folder)
{
    CQVFolderDialog dialog;
    dialog.SetInitialFolder(folder);
    if (dialog.DoModal(owner) != IDOK)
        return false;
    folder = dialog.GetFolderPath();
    return true;
}

bool ChooseColorInDialog(HWND owner, COLORREF& color)
{
    CQVColorDialog dialog(color);
    if (dialog.DoModal(owner) != IDOK)
        return false;
    color = dialog.GetColor();
    return true;
}

int ShowBox(HWND owner, const std::wstring& text, UINT flags)
{
    std::wstring caption = LoadResourceString(kConfirmCaptionId);
    if (caption.empty())
        caption = L"確認";
    return CenteredMessageBox(owner, text.c_str(), caption.c_str(), flags);
}

// Do-nothing entries, so that the pages can call these two without testing for null.
void NoFrames() {}
void NoPreview(const QV_DIRECTWRITE_PREVIEW&) {}

}  // namespace

QV_OPTIONS_UI DefaultOptionsUi()
{
    // The entries are matched to the struct's fields by order alone. The two folder functions have
    // the same signature, so swapping them would still compile.
    return {&AskTextInDialog,   &PickFileInDialog,    &TrackMenuAtPoint, &AskOutlineRuleInDialog,
            &AskFolderInDialog, &ChooseFolderInBrowser, &ChooseColorInDialog, &ShowBox,
            &NoFrames,          &NoPreview};
}

QV_OPTIONS_UI& OptionsUi()
{
    // Made on the first call and handed out by reference, so an assignment to an entry takes
    // effect for every later call.
    static QV_OPTIONS_UI table = DefaultOptionsUi();
    return table;
}

int AskOrTell(HWND owner, UINT textId, const std::wstring& arg, UINT flags)
{
    return OptionsUi().messageBox(owner, FillPlaceholder(LoadResourceString(textId), arg), flags);
}

UINT TrackResourceMenu(HWND owner, UINT menuId, POINT at, UINT alignment)
{
    HMENU menu = ::LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
    if (!menu)
        return 0;
    // Tracking needs a popup, not the menu bar that the resource loads as, hence the first
    // submenu. It belongs to the loaded menu and is destroyed with it, so the choice is taken
    // first.
    const UINT command = OptionsUi().trackMenu(owner, ::GetSubMenu(menu, 0), at, alignment);
    ::DestroyMenu(menu);
    return command;
}
