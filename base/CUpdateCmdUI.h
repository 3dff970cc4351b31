// Command-UI protocol: the update targets (CCmdUI and kin) and the mixin CUpdateCmdUI by which a window
// answers whether a command is enabled, checked or renamed, before it runs and when a menu opens.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "base/ProgramMessages.h"

// The number of "QV_Update_CmdUI_Message", registered on first use.
UINT GetUpdateCmdUIMessage();
class CCmdUI;
// Asks another window of this program about a command through that message. Any program can
// register the same name and send it with a made-up address, so the receiver follows lParam only
// while it is a record this process is sending: always send through here.
LRESULT SendUpdateCmdUI(HWND window, UINT id, CCmdUI* ui);

// Update target: a menu item by position, or a window (control or tool bar button).
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_hMenu = nullptr;
    HMENU m_hSubMenu = nullptr;   // set while a popup item is updated through its first command
    HWND m_hWndOther = nullptr;
    UINT m_nIndexMax = 0;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int state = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const wchar_t* text);
    virtual void SetDefault(BOOL on = TRUE);
};

// The probe before a command runs: only records what Enable was told.
class CPreCmdUI : public CCmdUI {
public:
    int m_bEnabled = 1;
    void Enable(BOOL on = TRUE) override { m_bEnabled = on ? 1 : 0; }
    virtual BOOL IsEnabled() const { return m_bEnabled; }
};

// One tool bar button: m_hWndOther is the tool bar, m_nID the button's command.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int state = 1) override;
    void SetRadio(BOOL on = TRUE) override { SetCheck(on ? 1 : 0); }
    void SetText(const wchar_t*) override {}
    void SetDefault(BOOL) override {}
};

class CUpdateCmdUIBase {
public:
    virtual ~CUpdateCmdUIBase() = default;
    // A tool bar button that no update handler answered gets this state; empty unless overridden.
    virtual void GetDefaultCmdState(CCmdUI*) {}

    void AddToolBar(HWND toolBar) { m_toolBars.push_back(toolBar); }
    void RemoveToolBar(HWND toolBar);
    const std::vector<HWND>& GetToolBars() const { return m_toolBars; }
    bool IsToolBar(HWND window) const;

    BOOL m_bMenuHandled = FALSE;

protected:
    std::vector<HWND> m_toolBars;
};

// T provides BOOL ProcessUpdateCmdUI(UINT id, CCmdUI*), and its message-handled flag through
// BOOL IsMsgHandled() const and void SetMsgHandled(BOOL). Chain ProcessWindowMessage at the very head
// of T's message map (VM_CHAIN_MSG_MAP(CUpdateCmdUI<T>)).
template <class T>
class CUpdateCmdUI : public CUpdateCmdUIBase {
public:
    // The window's own handled flag survives every update call: the message being processed keeps it.
    BOOL UpdateCommand(UINT id, CCmdUI* ui)
    {
        T* self = static_cast<T*>(this);
        BOOL saved = self->IsMsgHandled();
        BOOL answered = self->ProcessUpdateCmdUI(id, ui);
        self->SetMsgHandled(saved);
        return answered;
    }

    // True when the message was consumed. The part's own handled state (m_bMenuHandled) is what it
    // was before once the call returns: a chained map leaves nothing behind for the next message.
    BOOL ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD mapId = 0)
    {
        if (mapId != 0)
            return FALSE;
        BOOL saved = m_bMenuHandled;
        BOOL consumed = Dispatch(message, wParam, lParam, result);
        m_bMenuHandled = saved;
        return consumed;
    }

private:
    BOOL Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        if (message == WM_COMMAND) {
            // A control's notice (a window other than a tool bar sends it) is no command of a
            // menu, a shortcut or a tool bar: it has no state to ask for.
            HWND from = reinterpret_cast<HWND>(lParam);
            if (from && !IsToolBar(from))
                return FALSE;
            CPreCmdUI probe;
            probe.m_nID = LOWORD(wParam);
            UpdateCommand(probe.m_nID, &probe);
            if (probe.IsEnabled()) {
                if (from)
                    UpdateWindow(from);
                return FALSE;
            }
            result = 0;
            return TRUE;
        }
        if (message == WM_INITMENUPOPUP) {
            m_bMenuHandled = FALSE;
            WalkMenu(reinterpret_cast<HMENU>(wParam));
            result = 0;
            return m_bMenuHandled;
        }
        if (message == GetUpdateCmdUIMessage()) {
            result = 0;
            if (IsLocalRecord(reinterpret_cast<const void*>(lParam)))
                result = static_cast<T*>(this)->ProcessUpdateCmdUI(static_cast<UINT>(wParam),
                                                                    reinterpret_cast<CCmdUI*>(lParam));
            return TRUE;
        }
        return FALSE;
    }

public:
    // Updates every item of a popup; survives handlers that insert or delete items.
    void WalkMenu(HMENU menu)
    {
        if (!menu || !IsMenu(menu))
            return;
        CCmdUI ui;
        ui.m_hMenu = menu;
        ui.m_nIndexMax = static_cast<UINT>(GetMenuItemCount(menu));
        for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
            UINT id = GetMenuItemID(menu, static_cast<int>(ui.m_nIndex));
            if (id == 0)
                continue;
            if (id == 0xFFFFFFFF) {
                HMENU popup = GetSubMenu(menu, static_cast<int>(ui.m_nIndex));
                if (!popup)
                    continue;
                id = GetMenuItemID(popup, 0);
                if (id == 0 || id == 0xFFFFFFFF)
                    continue;
                ui.m_hSubMenu = popup;
                ui.m_nID = id;
                UpdateCommand(id, &ui);
                ui.m_hSubMenu = nullptr;
            } else {
                if (LOWORD(id) == 0xFFFF)
                    continue;
                ui.m_nID = id;
                UpdateCommand(id, &ui);
            }
            AdjustAfterUpdate(menu, ui, id);
        }
    }

    // Asks the map for every button of a visible tool bar; unanswered buttons get the default.
    void UpdateToolBar(HWND toolBar)
    {
        if (!IsWindow(toolBar) || !IsWindowVisible(toolBar))
            return;
        int count = static_cast<int>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button = {};
            if (!SendMessageW(toolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)))
                continue;
            if ((button.fsStyle & BTNS_SEP) || LOWORD(button.idCommand) == 0xFFFF)
                continue;
            CToolCmdUI ui;
            ui.m_hWndOther = toolBar;
            ui.m_nID = static_cast<UINT>(button.idCommand);
            ui.m_nIndex = static_cast<UINT>(i);
            if (!UpdateCommand(ui.m_nID, &ui))
                GetDefaultCmdState(&ui);
        }
    }

private:
    // A handler may have added or removed items: step back by the removed count (the index may wrap
    // below zero; the loop's increment brings it back), then past every item that carries the id just
    // updated, so nothing is skipped or updated twice.
    static void AdjustAfterUpdate(HMENU menu, CCmdUI& ui, UINT id)
    {
        int n = GetMenuItemCount(menu);
        UINT count = n < 0 ? 0 : static_cast<UINT>(n);
        if (count < ui.m_nIndexMax) {
            ui.m_nIndex -= ui.m_nIndexMax - count;
            while (ui.m_nIndex < count && GetMenuItemID(menu, static_cast<int>(ui.m_nIndex)) == id)
                ++ui.m_nIndex;
        }
        ui.m_nIndexMax = count;
    }
};
