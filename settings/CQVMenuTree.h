// CQVMenuTree: one user-editable right-click menu (commands, separators, named submenus),
// with its binary record form ("MenuW.dat", older "Menu.dat") and its text exchange form (".qrm").
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>
#include <array>
#include <vector>

#include "settings/DefaultTables.h"
#include "text/CQVTextFileLines.h"

// Item types are those of the built-in rows: QV_MENU_ROW_COMMAND, _SEPARATOR, _SUBMENU, and
// QV_MENU_ROW_END for an item not read yet. The five trees, by index: "normal", "select",
// "tab", "grep", "tab-margin".

// Limits for what a damaged file can make us build. Real menus are a few levels deep and a
// few dozen items wide; anything past these is dropped while the rest of the file is read.
constexpr int kMenuTreeMaxDepth = 16;
constexpr size_t kMenuTreeMaxItems = 999;        // per level, as for the built-in tables
constexpr size_t kMenuTreeMaxTotalItems = 9999;  // in one tree read from an exchange file
constexpr int32_t kMenuTreeMaxCaption = 1024;    // UTF-16 units (or bytes in the older form)
constexpr size_t kMenuFileMaxBytes = 16u << 20;  // a larger menu file is refused unread

class CQVMenuTreeItem {
public:
    CQVMenuTreeItem() = default;
    CQVMenuTreeItem(int32_t type, int32_t command, std::wstring caption = std::wstring())
        : type(type), command(command), caption(std::move(caption)) {}
    // A copy takes the items, never the menu handle: that belongs to the tree that built it.
    CQVMenuTreeItem(const CQVMenuTreeItem& o)
        : type(o.type), command(o.command), caption(o.caption), children(o.children) {}
    CQVMenuTreeItem& operator=(const CQVMenuTreeItem& o)
    {
        type = o.type;
        command = o.command;
        caption = o.caption;
        children = o.children;
        popup = nullptr;
        return *this;
    }
    CQVMenuTreeItem(CQVMenuTreeItem&&) = default;
    CQVMenuTreeItem& operator=(CQVMenuTreeItem&&) = default;

    bool operator==(const CQVMenuTreeItem& o) const
    {
        return type == o.type && command == o.command && caption == o.caption && children == o.children;
    }

    // Binary record, as in "MenuW.dat" (UTF-16 caption, length in units).
    void Write(std::vector<uint8_t>& out) const;
    // Text record of the exchange file; caption(id) names a command in a comment line.
    void WriteText(std::vector<std::wstring>& lines, const std::function<std::wstring(int32_t)>& caption) const;

    int32_t type = QV_MENU_ROW_END;
    int32_t command = 0;      // for a submenu whatever was stored, commonly 0
    std::wstring caption;     // shown for submenus only
    std::vector<CQVMenuTreeItem> children;
    // Built by CQVMenuTree::CreateMenu and attached to the parent popup, which destroys it
    // (DestroyMenu is recursive), so the item only refers to it.
    HMENU popup = nullptr;
};

class CQVMenuTree {
public:
    CQVMenuTree() = default;
    ~CQVMenuTree();
    CQVMenuTree(const CQVMenuTree& o) : items(o.items) {}
    CQVMenuTree& operator=(const CQVMenuTree& o)
    {
        if (this != &o) items = o.items;
        return *this;
    }
    CQVMenuTree(CQVMenuTree&& o) noexcept : items(std::move(o.items)), m_popup(o.m_popup) { o.m_popup = nullptr; }
    CQVMenuTree& operator=(CQVMenuTree&& o) noexcept;

    bool operator==(const CQVMenuTree& o) const { return items == o.items; }

    // Builds the tree from a built-in table; at most 999 rows per level are taken.
    void LoadDefaults(const QV_DEFAULT_MENU_ROW* table);

    // Parses the records of one tree (its count, then the items) from a file image at offset
    // pos, moving pos past them. False when the count itself cannot be read: the caller then
    // takes the built-in tree. A truncated or damaged item ends or skips only what it spoils.
    bool Read(const std::vector<uint8_t>& data, size_t& pos, bool oldForm);
    void Write(std::vector<uint8_t>& out) const;

    // Reads the tree's items from the exchange file's lines, up to and including the line
    // that ends its top level.
    void ReadText(IQVLineSource& lines);
    void WriteText(std::vector<std::wstring>& lines, const std::function<std::wstring(int32_t)>& caption) const;

    // Builds the popup menu of the tree (the previous one is destroyed); the tree keeps it.
    HMENU CreateMenu();
    HMENU GetMenu() const { return m_popup; }

    std::vector<CQVMenuTreeItem> items;

private:
    HMENU m_popup = nullptr;
};

using CQVMenuTrees = std::array<CQVMenuTree, QV_MENU_TREE_COUNT>;

// Context names of the exchange file, by tree index.
extern const wchar_t* const g_menuTreeContextNames[QV_MENU_TREE_COUNT];

// Whole menu files. ReadMenuFile gives false (trees untouched) when the file cannot be
// opened or is too large; a tree whose count cannot be read takes the given built-in tree.
bool ReadMenuFile(const std::wstring& path, bool oldForm, CQVMenuTrees& trees, const CQVMenuTrees& builtIn);
void ParseMenuFile(const std::vector<uint8_t>& data, bool oldForm, CQVMenuTrees& trees, const CQVMenuTrees& builtIn);
std::vector<uint8_t> SerializeMenuFile(const CQVMenuTrees& trees);

// Exchange file ".qrm" as lines (without line ends). ParseMenuExport returns false when the
// first line is not the format tag; the trees are then untouched.
std::vector<std::wstring> FormatMenuExport(const CQVMenuTrees& trees, const std::function<std::wstring(int32_t)>& caption);
bool ParseMenuExport(IQVLineSource& lines, CQVMenuTrees& trees);
bool ParseMenuExport(const std::vector<std::wstring>& lines, CQVMenuTrees& trees);

// Caption of a macro command (33331-33350) in a menu: the bound file's name after its last
// backslash, or "未登録マクロ" when nothing is bound.
std::wstring GetMacroCommandCaption(int32_t id);
std::wstring MacroCaptionFromPath(const std::wstring& path);
// A command's caption in the main menu (resource 130), cut before its first "(" and without
// "&": "開く(&O)..." gives "開く"; empty when the menu has no such command.
std::wstring GetMainMenuCommandCaption(int32_t id);
