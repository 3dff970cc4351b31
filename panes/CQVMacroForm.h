// CQVMacroForm: the macro pane's form: the settings folder's "Macro" folder as a tree of its
// subfolders and macro files (a folder's contents are listed when it is first opened), a tool bar
// with the frame's macro commands and a refresh, and a context menu that runs a file once or a
// chosen number of times, opens it for editing or shows its folder in Explorer.
//
// Running a file makes it the frame's current macro and posts the frame its run command. Only a
// double click, Enter or the context menu runs a file: a script runs with the full rights of the
// script host, so a stray single click must never start one, whatever the Panel options say.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "base/CUpdateCmdUI.h"
#include "panes/CQVForm.h"
#include "panes/CQVMacroFiles.h"
#include "panes/CQVMacroImages.h"
#include "panes/IQVMenuHost.h"
#include "panes/IQVPaneHost.h"
#include "resources/PaneIds.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVTreeViewCtrl.h"

// The data of every node, owned by the node and freed when the node is deleted.
struct QV_MACRO_ITEM {
    std::wstring path;  // full path
    std::wstring name;  // the file or folder name, as shown
    int32_t folder = 0; // 1 for a folder
};

// Threads: everything belongs to the UI thread of the pane's main frame; nothing is locked. The
// macro manager it hands files to locks for itself.
class CQVMacroForm : public CQVForm, public CUpdateCmdUI<CQVMacroForm>, public CIdleHandler {
public:
    // paneHost: whether the frame has an active document (null: none); menuHost: opens a file for
    // editing (null: nothing opens); frame: the window that runs the macros and gets the focus
    // after a run; macroFolder: the folder shown (empty: the settings folder's "Macro").
    CQVMacroForm(IQVPaneHost* paneHost, IQVMenuHost* menuHost, HWND frame, std::wstring macroFolder = {});
    ~CQVMacroForm() override;

    void FocusMainControl() override;
    // Whether the path names a macro file: ".mac", ".js", ".vbs", or a file type with a script
    // engine (the extension compared lowercased).
    virtual bool IsMacroFile(const std::wstring& path);
    BOOL OnIdle() override;
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);

    // Makes a file node's file the current macro and posts the frame its run command (with
    // count: the one that asks how many times). 1 when it did; 0 for a folder, a node without
    // data, or a macro file that could not be read (the user was told).
    int RunItem(HTREEITEM item, bool withCount);
    // A command of the context menu on the node (run, run N times, edit, Explorer); the focus
    // then goes to the frame.
    void RunMenuCommand(HTREEITEM item, UINT command);
    // Lists the folder anew and selects the first node.
    void Refresh();
    // Lists the folder and every open subfolder anew, for files other programs (or a save) put
    // there or took away: open folders stay open and the selected file stays selected while it
    // is there. Only what the tree shows open is listed.
    void Relist();
    // The image of a file node: 0 for a key macro (and a name without "."), else the system
    // icon of its extension, added once per extension as written.
    int GetIconIndex(const std::wstring& path);
    // The node's data, or null.
    const QV_MACRO_ITEM* ItemData(HTREEITEM item) const;

    CQVTreeViewCtrl& GetTree() { return m_tree; }
    HWND GetToolBar() const { return m_toolBar.m_hWnd; }
    const std::wstring& GetMacroFolder() const { return m_macroFolder; }

    VM_BEGIN_MSG_MAP(CQVMacroForm)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVMacroForm>)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_COMMAND_ID_HANDLER(ID_MACRO_PANE_REFRESH, OnRefresh)
        VM_COMMAND_ID_HANDLER(32788, OnFrameCommand)
        VM_COMMAND_ID_HANDLER(32789, OnFrameCommand)
        VM_COMMAND_ID_HANDLER(33300, OnFrameCommand)
        VM_COMMAND_ID_HANDLER(33301, OnFrameCommand)
        VM_NOTIFY_HANDLER(IDC_MACRO_TREE, TVN_ITEMEXPANDINGW, OnItemExpanding)
        VM_NOTIFY_HANDLER(IDC_MACRO_TREE, TVN_DELETEITEMW, OnDeleteItem)
        VM_NOTIFY_HANDLER(IDC_MACRO_TREE, QV_TVN_RUN, OnRun)
        VM_NOTIFY_HANDLER(IDC_MACRO_TREE, NM_RCLICK, OnRightClick)
        VM_CHAIN_MSG_MAP(CQVForm)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

protected:
    // Opens Explorer on the folder.
    virtual void OpenExplorer(const std::wstring& folder);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRefresh(WORD, WORD, HWND, BOOL&);
    LRESULT OnFrameCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnItemExpanding(int, NMHDR* header, BOOL&);
    LRESULT OnDeleteItem(int, NMHDR* header, BOOL&);
    LRESULT OnRun(int, NMHDR* header, BOOL&);
    LRESULT OnRightClick(int, NMHDR*, BOOL&);

    void MakeToolBar();
    // Inserts the folder's subfolders, then its macro files, below the parent (enumeration order).
    void ListFolder(HTREEITEM parent, const std::wstring& folder);
    // Opens again, below parent, the folders whose paths are in open (listing each).
    void Reopen(HTREEITEM parent, const std::vector<std::wstring>& open, const std::wstring& selected,
                HTREEITEM& select);
    bool HasActiveDocument() const;

    IQVPaneHost* const m_paneHost;
    IQVMenuHost* const m_menuHost;
    const HWND m_frame;
    const std::wstring m_macroFolder;
    CQVTreeViewCtrl m_tree;
    HWND m_rebar = nullptr;
    CQVToolbar m_toolBar;           // owns its image list
    CQVMacroImages m_itemImages{true};  // macro, closed folder, open folder, then extensions
    CQVMacroFiles m_files;
};
