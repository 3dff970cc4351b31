// CQVStatusBar: the main frame's status bar: the skinned multi-pane bar with the frame's seven
// panes, the encoding and line-end panes that drop a menu down when clicked, and the position
// pane that asks for the go-to-line command when double-clicked.
#pragma once
#include <windows.h>

#include <functional>

#include "widgets/CQVSkinStatusBar.h"

// UI thread of its frame only.
class CQVStatusBar : public CQVSkinStatusBar {
public:
    // Sub-menus of the command-list menu that the panes drop down.
    static constexpr int kReopenMenu = 9;    // "開き直す": reopen with another encoding
    static constexpr int kLineEndMenu = 13;  // "改行コード"

    // Shows a pane's menu with its top-left corner at the screen point; the chosen command goes
    // to the frame as any menu command does.
    using MenuTracker = std::function<void(HMENU popup, UINT flags, POINT at)>;

    CQVStatusBar() = default;
    ~CQVStatusBar() override;
    CQVStatusBar(const CQVStatusBar&) = delete;
    CQVStatusBar& operator=(const CQVStatusBar&) = delete;

    VM_BEGIN_MSG_MAP(CQVStatusBar)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_CHAIN_MSG_MAP(CQVSkinStatusBar)
    VM_END_MSG_MAP()

    // The bar as a child of the frame: control id 59393, the idle text "レディ" in pane 0.
    HWND Create(HWND frame);
    // The seven panes, each fixed one as wide as its sample text in the bar's font.
    BOOL SetFramePanes();
    // The id of the first pane under a point of the client area; 0 when none.
    int GetPaneIdAt(POINT client) const;
    // Every pane but the message pane empty (the last document went).
    void ClearDocumentPanes();
    // Who shows the panes' menus; without one they are tracked over the top-level window.
    void SetMenuTracker(MenuTracker tracker) { m_menuTracker = std::move(tracker); }
    // The bar draws its texts in the font and deletes it when it is given another or destroyed.
    void SetOwnedFont(HFONT font);

private:
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&);
    void OnFinalMessage(HWND) override;
    void DeleteOwnedFont();

    MenuTracker m_menuTracker;
    HFONT m_ownedFont = nullptr;
};
