// The main frame's command table: the commands that concern the whole frame rather than one
// view (saving and closing all tabs, moving between them, file names to the clipboard, the shell
// hand-overs), with their enabled states.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/Folders.h"
#include "chrome/CQVSplitterWnd.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "frame/CMainFrame.h"
#include "frame/ShellLaunch.h"
#include "platform/AppModule.h"
#include "resources/FormatDialogIds.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormatManager.h"
#include "view/CQVEditorView.h"
#include "view/CQVPrint.h"

namespace {

// One command or a range of commands; run gets the command id and answers the WM_COMMAND.
struct FrameCommand {
    // Both ends are inclusive, so a single command has the same id in first and last.
    UINT first;
    UINT last;
    // A plain function pointer, so only instances of Run, free functions and lambdas without
    // captures fit; the frame is therefore passed in.
    LRESULT (*run)(CMainFrame& frame, UINT id);
};

// Turns a CMainFrame method without arguments into a run function: the id is dropped and the
// answer is 0. A method that needs the id or has its own answer gets a lambda in the table
// instead.
template <void (CMainFrame::*Action)()>
LRESULT Run(CMainFrame& frame, UINT)
{
    (frame.*Action)();
    return 0;
}

// Does nothing without a document or when its folder is empty, the same condition under which
// UpdateFrameCommand disables the command.
LRESULT OpenFromCurrentFolder(CMainFrame& frame, UINT)
{
    const CQVDocument* document = frame.GetActiveDocument();
    const std::wstring folder = document ? document->GetFolder() : std::wstring();
    if (!folder.empty())
        frame.ShowOpenDialog(folder.c_str());
    return 0;
}

// Searched from the top, and the first entry holding the id wins, so ranges must not overlap. An
// entry here also makes UpdateFrameCommand answer for the id: without a case of its own there, the
// command is enabled at all times.
const FrameCommand kFrameCommands[] = {
    {ID_FILE_PRINT, ID_FILE_PRINT, Run<&CMainFrame::PrintActiveDocument>},
    {ID_FILE_PAGE_SETUP, ID_FILE_PAGE_SETUP, Run<&CMainFrame::ShowPageSetup>},
    {ID_FILE_SAVE_ALL, ID_FILE_SAVE_ALL, Run<&CMainFrame::SaveAllDocuments>},
    {ID_FILE_CLOSE, ID_FILE_CLOSE, [](CMainFrame& frame, UINT) { return frame.CloseActiveChild(); }},
    {ID_FILE_OPEN_CURRENT_FOLDER, ID_FILE_OPEN_CURRENT_FOLDER, OpenFromCurrentFolder},
    {ID_EDIT_COPY_PATH, ID_EDIT_COPY_PATH, Run<&CMainFrame::CopyFilePath>},
    {ID_EDIT_COPY_NAME, ID_EDIT_COPY_NAME, Run<&CMainFrame::CopyFileName>},
    {ID_EDIT_PATH_LIST, ID_EDIT_PATH_LIST, Run<&CMainFrame::InsertFilePathList>},
    {ID_VIEW_TO_TRAY, ID_VIEW_TO_TRAY, Run<&CMainFrame::GoToTray>},
    {ID_WINDOW_LEFT_TAB, ID_WINDOW_LEFT_TAB, Run<&CMainFrame::ActivateLeftTab>},
    {ID_WINDOW_RIGHT_TAB, ID_WINDOW_RIGHT_TAB, Run<&CMainFrame::ActivateRightTab>},
    {ID_WINDOW_CLOSE_LEFT, ID_WINDOW_CLOSE_LEFT, Run<&CMainFrame::CloseLeftTabs>},
    {ID_WINDOW_CLOSE_RIGHT, ID_WINDOW_CLOSE_RIGHT, Run<&CMainFrame::CloseRightTabs>},
    {ID_WINDOW_CLOSE_ALL, ID_WINDOW_CLOSE_ALL, Run<&CMainFrame::RecordAndCloseAllTabs>},
    {ID_WINDOW_CLOSE_OTHERS, ID_WINDOW_CLOSE_OTHERS, Run<&CMainFrame::CloseOtherTabs>},
    {ID_WINDOW_LIST_FIRST, ID_WINDOW_LIST_LAST,
     [](CMainFrame& frame, UINT id) {
         // The list entry is counted from zero: ID_WINDOW_LIST_FIRST gives 0, the id after it
         // gives 1.
         frame.ActivateFromWindowList(static_cast<int>(id - ID_WINDOW_LIST_FIRST));
         return LRESULT(0);
     }},
    {ID_WINDOW_SELECT, ID_WINDOW_SELECT, Run<&CMainFrame::ShowWindowList>},
    {ID_WINDOW_TILE_TWO_ROWS, ID_WINDOW_TILE_TWO_ROWS, Run<&CMainFrame::TileTwoRows>},
    {ID_WINDOW_TILE_TWO_COLUMNS, ID_WINDOW_TILE_TWO_COLUMNS, Run<&CMainFrame::TileTwoColumns>},
    {ID_VIEW_SCROLLBAR_MARKERS, ID_VIEW_SCROLLBAR_MARKERS, Run<&CMainFrame::ToggleScrollBarMarkers>},
    {ID_VIEW_HOVER_PREVIEW, ID_VIEW_HOVER_PREVIEW, Run<&CMainFrame::ToggleHoverPreview>},
    {ID_VIEW_MULTIROW_TABS, ID_VIEW_MULTIROW_TABS, Run<&CMainFrame::ToggleMultiRowTabs>},
    {ID_VIEW_TO_CODE, ID_VIEW_TO_CODE, Run<&CMainFrame::FocusCodeView>},
    {ID_TOOL_SHOW_IN_EXPLORER, ID_TOOL_SHOW_IN_EXPLORER, Run<&CMainFrame::ShowInExplorer>},
    {ID_TOOL_OPEN_IN_BROWSER, ID_TOOL_OPEN_IN_BROWSER, Run<&CMainFrame::OpenInBrowser>},
    {ID_TOOL_OPEN_SETTINGS_FOLDER, ID_TOOL_OPEN_SKIN_FOLDER,
     [](CMainFrame& frame, UINT id) {
         // One entry serves several folders, so the id goes along for OpenSettingsFolder to choose
         // by.
         frame.OpenSettingsFolder(id);
         return LRESULT(0);
     }},
};

// The result points into the constant table, so it stays valid and must not be freed; nullptr
// means the id belongs to someone else.
const FrameCommand* FindFrameCommand(UINT id)
{
    for (const FrameCommand& command : kFrameCommands)
        if (id >= command.first && id <= command.last)
            return &command;
    return nullptr;
}

// The pop-up of the command-list menu that drops down from a tool-bar button; -1 for none.
int DropDownPopupOf(int command)
{
    // The numbers are zero-based positions of the pop-ups in the IDR_COMMAND_LIST menu, as
    // GetSubMenu takes them. Adding or moving a pop-up in that resource shifts them, and they must
    // be changed together.
    switch (command) {
    case ID_FILE_NEW: return 0;
    case ID_FILE_OPEN: return 1;
    case ID_FILE_SAVE: return 2;
    case ID_FORMAT_SETTINGS: return 8;  // the formats, to switch the document to
    case ID_DISPLAY_NORMAL: return 10;  // normal, comma- and tab-separated display
    case CQVSplitterWnd::QV_ID_WEB_PREVIEW: return 11;  // back, forward, refresh, the sides
    default: return -1;
    }
}

}  // namespace

bool CMainFrame::IsTableCommand(UINT id)
{
    return FindFrameCommand(id) != nullptr;
}

// An id outside the table sets handled to FALSE, so that the message map goes on looking for
// another handler. Only the low word of wParam is read, so a menu item and an accelerator with the
// same id run alike. The enabled state is not asked for here, which is why the methods check their
// own conditions again.
LRESULT CMainFrame::OnFrameCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const FrameCommand* command = FindFrameCommand(LOWORD(wParam));
    if (!command) {
        handled = FALSE;
        return 0;
    }
    return command->run(*this, LOWORD(wParam));
}

// Returns FALSE and leaves ui untouched for an id outside the table, so the caller can tell that
// no state was set.
BOOL CMainFrame::UpdateFrameCommand(UINT id, CCmdUI* ui)
{
    if (!IsTableCommand(id))
        return FALSE;
    // Asked for every button at every idle moment: the tabs are counted only for the commands
    // that depend on them, or each moment would cost more the more files are open.
    // One walk of the tab list gives both the count and the active tab's index (-1 for none).
    struct TabState {
        int count;
        int active;
    };
    // Nothing is counted until a case below calls this.
    auto tabState = [this] {
        const std::vector<HWND> tabs = GetTabWindows();
        const HWND activeChild = GetActiveChild();
        const auto found = std::find(tabs.begin(), tabs.end(), activeChild);
        return TabState{static_cast<int>(tabs.size()),
                        activeChild && found != tabs.end() ? static_cast<int>(found - tabs.begin()) : -1};
    };
    const CQVDocument* document = GetActiveDocument();
    switch (id) {
    case ID_FILE_OPEN_CURRENT_FOLDER:
        ui->Enable(document && !document->GetFolder().empty());
        break;
    case ID_EDIT_COPY_PATH:
    case ID_EDIT_COPY_NAME:
        ui->Enable(document && !document->GetPathName().empty());
        break;
    case ID_FILE_SAVE_ALL:
    case ID_WINDOW_CLOSE_ALL:
    case ID_WINDOW_TILE_TWO_ROWS:
    case ID_WINDOW_TILE_TWO_COLUMNS:
        // These act on the tabs as a whole, so one tab is enough and none needs to be active.
        ui->Enable(tabState().count > 0);
        break;
    case ID_FILE_PRINT:
        // Both are needed, as in PrintActiveDocument: a child may hold a document while no editor
        // view is active.
        ui->Enable(document && GetActiveEditorView());
        break;
    case ID_FILE_CLOSE:
    case ID_FILE_PAGE_SETUP:
    case ID_EDIT_PATH_LIST:
        ui->Enable(tabState().active >= 0);
        break;
    case ID_WINDOW_LEFT_TAB:
    case ID_WINDOW_RIGHT_TAB:
    case ID_WINDOW_CLOSE_OTHERS:
    {
        // Kept in a local because both numbers are needed and each call walks the tabs again. With
        // a single tab there is no neighbour to go to and no other to close.
        const TabState tabs = tabState();
        ui->Enable(tabs.count >= 2 && tabs.active >= 0);
        break;
    }
    case ID_WINDOW_CLOSE_LEFT:
        // Index 0 is the leftmost tab and has nothing to its left; -1, for no active tab, fails
        // the same test.
        ui->Enable(tabState().active > 0);
        break;
    case ID_WINDOW_CLOSE_RIGHT:
    {
        const TabState tabs = tabState();
        // With three tabs the last index is 2: active 1 enables the command, active 2 does not.
        // The first test is needed because -1 would pass the second.
        ui->Enable(tabs.active >= 0 && tabs.active < tabs.count - 1);
        break;
    }
    case ID_VIEW_SCROLLBAR_MARKERS:
        ui->Enable(TRUE);
        ui->SetCheck(AreScrollBarMarkersOn());
        break;
    case ID_VIEW_MULTIROW_TABS:
        ui->Enable(TRUE);
        ui->SetCheck(AreTabsMultiRow() ? 1 : 0);
        break;
    case ID_VIEW_TO_CODE:
        ui->Enable(GetCodeViewToFocus() != nullptr);
        break;
    case ID_VIEW_HOVER_PREVIEW:
        // The preview comes from the marker bar: without it there is nothing to hover.
        ui->Enable(AreScrollBarMarkersOn());
        // The check mark goes away while the markers are off, even if the preview setting itself
        // is still on.
        ui->SetCheck(AreScrollBarMarkersOn() && IsHoverPreviewOn());
        break;
    default:
        // The window list, the tray and the shell hand-overs are always there.
        ui->Enable(TRUE);
        break;
    }
    return TRUE;
}

// The callers test the result for null, since there may be no active child with a document.
CQVDocument* CMainFrame::GetActiveDocument() const
{
    return GetChildDocument(GetActiveChild());
}

void CMainFrame::PrintActiveDocument()
{
    CQVDocument* document = GetActiveDocument();
    CQVEditorView* view = GetActiveEditorView();
    if (document && view)
        CQVPrint::GetInstance()->Print(document, view);
}

void CMainFrame::ShowPageSetup()
{
    if (GetActiveChild())
        CQVPrint::GetInstance()->PageSetup();
}

void CMainFrame::SaveAllDocuments()
{
    // A document shown in two tabs is saved once: a second save would turn the backup over and
    // leave the just-saved text as the backup.
    std::set<const CQVDocument*> saved;
    for (HWND tab : GetTabWindows()) {
        const CQVDocument* document = GetChildDocument(tab);
        // Documents without a path are skipped, so saving all does not take up untitled ones. The
        // insert comes last and fails for a document already in the set: one shown in tabs 1 and 3
        // is saved at tab 1 and passed over at tab 3.
        if (!document || document->GetPathName().empty() || !saved.insert(document).second)
            continue;
        ::SendMessageW(tab, WM_COMMAND, ID_FILE_SAVE, 0);
    }
}

LRESULT CMainFrame::CloseActiveChild()
{
    // Asks for a place in the tab list, not just for an active child, to agree with the enabled
    // state of the command.
    if (GetActiveTabIndex() < 0)
        return 0;
    // Sent, not posted: the child has dealt with the close by the time this returns, and its
    // answer becomes that of the command.
    return ::SendMessageW(GetActiveChild(), WM_CLOSE, 0, 0);
}

void CMainFrame::CopyFilePath()
{
    if (const CQVDocument* document = GetActiveDocument()) {
        const std::wstring& path = document->GetPathName();
        // A document not yet saved has no path, so its untitled name is copied instead.
        CQVClipboard::SetString(m_hWnd, path.empty() ? document->GetUntitledName() : path);
    }
}

void CMainFrame::CopyFileName()
{
    if (const CQVDocument* document = GetActiveDocument()) {
        const std::wstring& path = document->GetPathName();
        CQVClipboard::SetString(m_hWnd, path.empty() ? document->GetUntitledName() : FileNameOf(path));
    }
}

// Writes one path per line in tab order at the cursor of the active view. Each document is listed
// once, however many tabs show it, and untitled ones are left out. Two files give two lines, each
// ended by a line break, the last one too.
void CMainFrame::InsertFilePathList()
{
    CQVEditorView* view = GetActiveEditorView();
    if (!view)
        return;
    std::set<const CQVDocument*> listed;
    std::wstring text;
    for (HWND tab : GetTabWindows()) {
        const CQVDocument* document = GetChildDocument(tab);
        if (!document || !listed.insert(document).second || document->GetPathName().empty())
            continue;
        text += document->GetPathName();
        text += L"\r\n";
    }
    // With only untitled documents open there is nothing to insert, and the active document is
    // left unchanged.
    if (!text.empty())
        view->GetCursor().InsertText(text.c_str(), static_cast<int32_t>(text.size()), false, false);
}

void CMainFrame::ShowInExplorer()
{
    const CQVDocument* document = GetActiveDocument();
    // The command stays enabled without a document, so an empty path can be passed on here, as it
    // is for an untitled document.
    RunShellLaunch(m_hWnd, ExplorerSelectLaunch(document ? document->GetPathName() : std::wstring()));
}

void CMainFrame::OpenInBrowser()
{
    const CQVDocument* document = GetActiveDocument();
    RunShellLaunch(m_hWnd, BrowserLaunch(document ? document->GetPathName() : std::wstring()));
}

void CMainFrame::OpenSettingsFolder(UINT command)
{
    // The subfolder names are appended without a separator, so this path has to end in a
    // backslash. An id that matches neither test opens the settings folder itself.
    std::wstring folder = GetSettingsFolder();
    if (command == ID_TOOL_OPEN_MACRO_FOLDER)
        folder += L"Macro\\";
    else if (command == ID_TOOL_OPEN_SKIN_FOLDER)
        folder += L"resources\\skins\\";
    RunShellLaunch(m_hWnd, ExplorerFolderLaunch(folder));
}

LRESULT CMainFrame::OnToolbarDropDown(int, LPNMHDR header, BOOL&)
{
    const auto* toolBar = reinterpret_cast<const NMTOOLBARW*>(header);
    const int popup = DropDownPopupOf(toolBar->iItem);
    // Tells the tool bar that the drop-down was not handled, since this button has no pop-up.
    if (popup < 0)
        return TBDDRET_NODEFAULT;
    // TB_GETRECT answers in the tool bar's coordinates, while a pop-up menu is placed in screen
    // coordinates. The rectangle is mapped as two points, and the menu then opens at the button's
    // lower left corner.
    RECT button{};
    ::SendMessageW(header->hwndFrom, TB_GETRECT, static_cast<WPARAM>(toolBar->iItem), reinterpret_cast<LPARAM>(&button));
    ::MapWindowPoints(header->hwndFrom, nullptr, reinterpret_cast<POINT*>(&button), 2);
    // Loaded anew for each drop-down and destroyed at the end, so changes made to the pop-up below
    // do not carry over to the next one.
    HMENU menu = ::LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_COMMAND_LIST));
    if (!menu)
        return TBDDRET_DEFAULT;
    // The pop-up belongs to the loaded menu and goes with it in DestroyMenu; it must not be
    // destroyed separately or kept.
    HMENU list = ::GetSubMenu(menu, popup);
    if (toolBar->iItem == ID_FORMAT_SETTINGS) {
        // The end of the id range is exclusive, hence one past the last format id.
        CQVFormatMenu formats{list, CQVEditorView::QV_ID_FORMAT_FIRST, CQVEditorView::QV_ID_FORMAT_LAST + 1};
        formats.Rebuild();
    }
    // The chosen command comes to the frame like a menu's.
    TrackPopupMenu(list, TPM_VERTICAL | TPM_RIGHTBUTTON, button.left, button.bottom);
    ::DestroyMenu(menu);
    return TBDDRET_DEFAULT;
}
