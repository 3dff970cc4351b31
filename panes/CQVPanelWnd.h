// CQVPanelWnd: what the main frame asks of every pane window: its window, to take the focus, to
// leave what it listens to before the frame closes, and to follow the Panel options (the colours
// and click behaviour of the pane's tree).
#pragma once
#include <windows.h>

class CQVTreeViewCtrl;

// Thread: the UI thread of the main frame that owns the pane.
class CQVPanelWnd {
public:
    virtual ~CQVPanelWnd() = default;
    virtual HWND GetPanelWindow() const = 0;
    // Gives the keyboard focus to the pane's main control.
    virtual void FocusPanel() = 0;
    virtual void Detach() {}

    // The Panel colours ([Panel] BkColor, TextColor) on the main control; nothing without one.
    void ApplyColors() const;
    // The main control's click behaviour from [Panel] Flag; nothing without one. A pane whose
    // items run programs (m_runsOnlyOnPurpose) runs them on a double click even when the flag
    // asks for a single one.
    void ApplyPanelFlags() const;
    // The tree behaviour flags that Panel Flag gives: bit 0x2 of Flag sets "single click
    // expands", bit 0x1 "single click runs" (else "double click runs"); other bits stay.
    static int PanelBehaviour(int treeFlags, int panelFlag);

    // The control whose colours and clicks follow the Panel options, or null; set by the pane
    // once its form exists.
    CQVTreeViewCtrl* m_pPanelCtrl = nullptr;
    bool m_runsOnlyOnPurpose = false;
};
