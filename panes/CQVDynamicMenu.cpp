/*
 * Fills popup menus with items whose command ids come from a fixed range, and handles the menu
 * messages of the window that shows them. ProcessWindowMessage does nothing until a popup is set;
 * then it passes on filling, closing and commands. TakeId hands out the ids, and AppendItem and
 * AppendDisabled add the rows. For menus of paths, AddMenuFolderPath first merges the paths into a
 * tree, which AppendTree then turns into nested popups. Icons come from a shared image list that
 * EnsureImages must fetch before anything can be drawn.
 */
#include "panes/CQVDynamicMenu.h"

#include <shellapi.h>

#include <algorithm>

#include "base/Folders.h"
#include "base/Utility.h"
#include "panes/CQVExpImageListManager.h"
#include "panes/IQVMenuHost.h"
#include "platform/GdiDraw.h"

CQVDynamicMenu::CQVDynamicMenu(IQVMenuHost* host, UINT firstId, UINT lastId)
    : m_host(host), m_firstId(firstId), m_lastId(lastId), m_nextId(firstId)
{
}

CQVDynamicMenu::~CQVDynamicMenu() = default;

BOOL CQVDynamicMenu::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!m_popup)
        return FALSE;
    switch (message) {
    case WM_INITMENUPOPUP:
        // The menu is filled afresh: files missing when it was last drawn are looked for again.
        if (reinterpret_cast<HMENU>(wParam) == m_popup && m_iconManager)
            m_iconManager->ForgetMissing();
        // Called for submenus too, not just for the top popup. The answer FALSE lets the window go
        // on handling the message.
        OnInitMenuPopup(reinterpret_cast<HMENU>(wParam));
        return FALSE;
    case WM_MENUSELECT:
        // A high word of 0xFFFF with a null menu handle is how Windows reports that the menu has
        // closed.
        if (HIWORD(wParam) == 0xFFFF && lParam == 0)
            OnMenuClosing();
        return FALSE;
    case WM_COMMAND:
        // Ids outside the range belong to other menus and go back to the window unhandled.
        if (!OwnsId(LOWORD(wParam)))
            return FALSE;
        if (OnCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam))) {
            result = 0;
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void CQVDynamicMenu::EnsureImages()
{
    // m_images also serves as the mark that the manager and the folder icon have been fetched.
    if (m_images)
        return;
    m_iconManager = CQVExpImageListManager::GetInstance();
    m_images = m_iconManager->GetImageList();
    m_folderIcon = m_iconManager->GetFolderIconIndex();
}

void CQVDynamicMenu::DrawImage(HDC dc, int x, int y, int index) const
{
    // A negative index stands for no icon.
    if (m_images && index >= 0)
        ImageList_Draw(m_images, index, dc, x, y, ILD_TRANSPARENT);
}

void CQVDynamicMenu::DrawImageGrayed(HDC dc, int x, int y, int index, COLORREF colour) const
{
    DrawImageSilhouette(dc, m_images, index, x, y, colour);
}

// Returns 0 when no id is left, so callers must test for it. reserved keeps that many ids free at
// the end: with 100 to 109 and reserved 2, the last id given is 107. m_full makes the closing note
// appear only once.
UINT CQVDynamicMenu::TakeId(HMENU popup, UINT reserved)
{
    if (m_nextId + reserved > m_lastId) {
        // Past the range the ids would belong to another menu and run its commands.
        if (!m_full)
            AppendDisabled(popup, MoreText());
        m_full = true;
        return 0;
    }
    return m_nextId++;
}

void CQVDynamicMenu::AppendItem(HMENU popup, UINT id, const std::wstring& text, HMENU submenu, UINT state)
{
    // Held in a local because info points into it until InsertMenuItemW has copied the text.
    const std::wstring caption = MenuCaptionOf(text);
    MENUITEMINFOW info{sizeof info};
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE | MIIM_BITMAP | (submenu ? MIIM_SUBMENU : 0);
    info.fType = MFT_STRING;
    info.hbmpItem = HBMMENU_CALLBACK;  // the owner draws the item's icon
    info.fState = state;
    info.wID = id;
    info.hSubMenu = submenu;
    info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
    info.cch = static_cast<UINT>(caption.size());
    InsertMenuItemW(popup, static_cast<UINT>(GetMenuItemCount(popup)), TRUE, &info);
}

void CQVDynamicMenu::AppendDisabled(HMENU popup, const wchar_t* text)
{
    MENUITEMINFOW info{sizeof info};
    // MIIM_ID is not in the mask, so the row uses up no id of the range.
    info.fMask = MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
    info.fType = MFT_STRING;
    info.fState = MFS_DISABLED | MFS_GRAYED;
    info.dwTypeData = const_cast<wchar_t*>(text);
    InsertMenuItemW(popup, static_cast<UINT>(GetMenuItemCount(popup)), TRUE, &info);
}

void CQVDynamicMenu::EmptyMenu(HMENU popup)
{
    // The host gets the menu back before items go. The recursion does the same for each submenu
    // before it is destroyed.
    if (m_host)
        m_host->RestoreMenu(popup);
    while (GetMenuItemCount(popup) > 0) {
        if (HMENU sub = GetSubMenu(popup, 0)) {
            EmptyMenu(sub);
            // Deleting the item destroys the submenu with it.
        }
        DeleteMenu(popup, 0, MF_BYPOSITION);
    }
}

// position is both input and output. If the anchor is found, its index is stored and everything
// from it to the end is removed, the anchor included. On later calls the anchor is gone and the
// stored position is used again; a negative one removes nothing.
void CQVDynamicMenu::RemoveFromAnchor(HMENU popup, UINT anchor, int& position)
{
    if (m_host)
        m_host->RestoreMenu(popup);
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        if (GetMenuItemID(popup, i) == anchor) {
            position = i;
            break;
        }
    }
    // position stays the same in the loop, since each deletion moves the next item up into it.
    while (position >= 0 && position < GetMenuItemCount(popup)) {
        if (HMENU sub = GetSubMenu(popup, position))
            EmptyMenu(sub);
        DeleteMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
    }
}

// Each part keeps its backslash, so the parts joined give the path back: "C:\Work\a.txt" becomes
// "C:\", "Work\" and "a.txt". A closing backslash adds no empty part.
std::vector<std::wstring> SplitMenuPath(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (size_t slash = path.find(L'\\'); slash != std::wstring::npos; slash = path.find(L'\\', from)) {
        parts.push_back(path.substr(from, slash + 1 - from));
        from = slash + 1;
    }
    if (from < path.size())
        parts.push_back(path.substr(from));
    return parts;
}

// Folds only A to Z; other letters must match exactly.
std::wstring FoldMenuPath(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

// Paths that share leading folders share their nodes, whatever the case, and the first spelling
// stays: "C:\Work\a" and then "c:\work\b" give one "C:\" and one "Work\" with two children.
void AddMenuFolderPath(std::vector<QV_MENU_FOLDER>& top, const std::wstring& path)
{
    std::vector<QV_MENU_FOLDER>* level = &top;
    for (const std::wstring& part : SplitMenuPath(path)) {
        const std::wstring folded = FoldMenuPath(part);
        auto found = std::find_if(level->begin(), level->end(),
                                  [&](const QV_MENU_FOLDER& f) { return FoldMenuPath(f.Name) == folded; });
        if (found == level->end()) {
            level->push_back(QV_MENU_FOLDER{part, {}});
            // Looked up again because push_back may have moved the elements.
            found = level->end() - 1;
        }
        level = &found->Children;
    }
}

namespace {

struct MenuTreeWalk {
    UINT folderId;
    bool alternate;
    QV_MENU_TREE_LEAF leaf;
    void* context;

    // pathSoFar is the full path for the leaf, while captionSoFar holds only what no parent popup
    // shows yet.
    void Walk(const QV_MENU_FOLDER& folder, HMENU menu, const std::wstring& pathSoFar, const std::wstring& captionSoFar,
              bool inlineLevel) const
    {
        const std::wstring path = pathSoFar + folder.Name;
        const std::wstring caption = captionSoFar + folder.Name;
        if (folder.Children.empty()) {
            leaf(context, menu, path, caption);
            return;
        }
        // A folder with a single child gets no level of its own; its name is put in front of the
        // child's caption.
        if (folder.Children.size() == 1) {
            Walk(folder.Children.front(), menu, path, caption, inlineLevel);
            return;
        }
        HMENU childMenu = menu;
        std::wstring childCaption = caption;
        bool childInline = false;
        // A branching folder on an inline level opens no popup; its name goes into its children's
        // captions. Otherwise it becomes a popup and the captions start afresh. "C:\" holding
        // "Work\" and "Home\", each with two files, gives popups "C:\Work\" and "C:\Home\".
        if (!inlineLevel) {
            const std::wstring shown = MenuCaptionOf(caption);
            childMenu = CreatePopupMenu();
            MENUITEMINFOW info{sizeof info};
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_SUBMENU | MIIM_BITMAP;
            info.fType = MFT_STRING;
            info.hbmpItem = HBMMENU_CALLBACK;
            info.wID = folderId;
            info.hSubMenu = childMenu;
            info.dwTypeData = const_cast<wchar_t*>(shown.c_str());
            InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
            childCaption.clear();
            // With alternate set, the level below a popup is inline again; without it, each
            // further branching opens another popup.
            childInline = alternate;
        }
        for (const QV_MENU_FOLDER& child : folder.Children)
            Walk(child, childMenu, path, childCaption, childInline);
    }
};

}  // namespace

void CQVDynamicMenu::AppendTree(const std::vector<QV_MENU_FOLDER>& top, HMENU popup, UINT folderId, bool alternate,
                                QV_MENU_TREE_LEAF leaf, void* context)
{
    const MenuTreeWalk walk{folderId, alternate, leaf, context};
    // The top level starts inline, so a branching top folder lends its name to the rows below it.
    for (const QV_MENU_FOLDER& folder : top)
        walk.Walk(folder, popup, std::wstring(), std::wstring(), true);
}
