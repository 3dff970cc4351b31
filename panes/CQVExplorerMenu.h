// CQVExplorerMenu: a menu of one folder's contents: its subfolders as submenus filled when they
// open, its files as items whose choice runs an action. Subclasses choose the folder, which
// entries are listed, their icons and the action.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "panes/CQVDynamicMenu.h"

// Threads: the UI thread of its frame; the tables belong to the instance.
class CQVExplorerMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kAnchorId = 33302;
    static constexpr UINT kFirstId = 0x6000;
    static constexpr UINT kLastId = 0x6FFF;

    explicit CQVExplorerMenu(IQVMenuHost* host);

    void SetFolder(const std::wstring& folder) { m_folder = folder; }
    const std::wstring& GetFolder() const { return m_folder; }

    virtual bool AcceptFile(const std::wstring& path);
    virtual bool AcceptFolder(const std::wstring& path);
    virtual void DrawFileImage(HDC dc, POINT point, const std::wstring& path);
    virtual void RunEntry(const std::wstring& path);

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;
    // The path of a command id; empty when the listing no longer has it.
    std::wstring GetPathOfCommand(UINT id) const;

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;
    bool OnCommand(UINT id, HWND sender) override;

private:
    void ListFolder(HMENU popup, const std::wstring& folder);

    std::wstring m_folder;
    int m_anchorPosition = 0;
    std::map<UINT, std::wstring> m_commands;
    std::map<HMENU, std::wstring> m_submenus;
};
