// CQVDynamicMenu: what every menu filled when it opens shares: its own popup, its range of
// command ids, the items appended at the popup's end and removed again when the whole menu
// closes, submenus emptied and destroyed with them, and the icons of its items.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

class CQVExpImageListManager;
class IQVMenuHost;

// The folders of a list of paths, for the menus that group files as a tree: every piece up to
// and including a backslash is one component, the text after the last one the file's.
struct QV_MENU_FOLDER {
    std::wstring Name;
    std::vector<QV_MENU_FOLDER> Children;
};
// Appends one file's item of a folder tree to menu (the file's full path, its caption).
using QV_MENU_TREE_LEAF = void (*)(void* context, HMENU menu, const std::wstring& path, const std::wstring& caption);

// Threads: each instance belongs to the UI thread of the frame whose menus it fills.
class CQVDynamicMenu {
public:
    CQVDynamicMenu(IQVMenuHost* host, UINT firstId, UINT lastId);
    virtual ~CQVDynamicMenu();
    CQVDynamicMenu(const CQVDynamicMenu&) = delete;
    CQVDynamicMenu& operator=(const CQVDynamicMenu&) = delete;

    // The menu-bar messages, offered in the bar's fixed order. True when the message is
    // handled here (result set); an opening popup is never reported handled, so that the bar
    // still sees the items added to it.
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Draws the icon of one of its items at (x, y); nothing for an id it does not know.
    virtual void DrawItemImage(HDC dc, int x, int y, UINT id) = 0;
    // The icon of a greyed item, as a silhouette in the colour; nothing by default (only the
    // external tools are ever greyed).
    virtual void DrawItemImageGrayed(HDC dc, int x, int y, UINT id, COLORREF colour)
    {
        (void)dc, (void)x, (void)y, (void)id, (void)colour;
    }

    // The popup this menu fills; null fills nothing.
    void SetPopup(HMENU popup) { m_popup = popup; }
    HMENU GetPopup() const { return m_popup; }
    bool OwnsId(UINT id) const { return id >= m_firstId && id <= m_lastId; }
    UINT FirstId() const { return m_firstId; }
    UINT LastId() const { return m_lastId; }

    // The text of the disabled item of an empty list, and of the one that ends a list whose
    // ids ran out.
    static const wchar_t* EmptyText() { return L"(なし)"; }
    static const wchar_t* MoreText() { return L"..."; }

protected:
    virtual void OnInitMenuPopup(HMENU popup) = 0;
    // The whole menu closes: the dynamic items leave the own popup.
    virtual void OnMenuClosing() = 0;
    // A command in the range; true when this menu ran it.
    virtual bool OnCommand(UINT id, HWND sender)
    {
        (void)id;
        (void)sender;
        return false;
    }

    // On the first fill: the small image list and the folder icon.
    void EnsureImages();
    void DrawImage(HDC dc, int x, int y, int index) const;
    void DrawImageGrayed(HDC dc, int x, int y, int index, COLORREF colour) const;
    // The next free id, or 0 when the range is used up (the first time, the popup gets the
    // disabled "..." item). reserved: ids at the end of the range kept for other uses.
    UINT TakeId(HMENU popup, UINT reserved = 0);
    void ResetIds() { m_nextId = m_firstId; m_full = false; }

    // Appends at the popup's end, the text shown as it is (an ampersand too); with a submenu,
    // the item opens it.
    static void AppendItem(HMENU popup, UINT id, const std::wstring& text, HMENU submenu = nullptr,
                           UINT state = 0);
    static void AppendDisabled(HMENU popup, const wchar_t* text);
    // Empties a popup: each submenu in it emptied and destroyed, then every item deleted.
    void EmptyMenu(HMENU popup);
    // Deletes from the anchor's position to the end (the anchor item included); the position
    // is found again when the anchor is still there and otherwise the one remembered.
    void RemoveFromAnchor(HMENU popup, UINT anchor, int& position);

    // Appends the folder tree: a chain of single folders is one caption; a folder of several
    // entries at an inline level prefixes its entries' captions, elsewhere it is a submenu
    // (id folderId) captioned with its path so far, inside which the level is inline again
    // when alternate is set. leaf appends one file's item (menu, full path, caption).
    static void AppendTree(const std::vector<QV_MENU_FOLDER>& top, HMENU popup, UINT folderId, bool alternate,
                           QV_MENU_TREE_LEAF leaf, void* context);

    IQVMenuHost* m_host;
    HMENU m_popup = nullptr;
    HIMAGELIST m_images = nullptr;
    int m_folderIcon = -1;
    std::shared_ptr<CQVExpImageListManager> m_iconManager;
    const UINT m_firstId;
    const UINT m_lastId;
    UINT m_nextId;
    bool m_full = false;
};

std::vector<std::wstring> SplitMenuPath(const std::wstring& path);
// Folds A to Z only, as the C library's lower-casing does in the "C" locale.
std::wstring FoldMenuPath(std::wstring text);
// Adds the path's components level by level, reusing a node of the same name (A-Z folded).
void AddMenuFolderPath(std::vector<QV_MENU_FOLDER>& top, const std::wstring& path);
