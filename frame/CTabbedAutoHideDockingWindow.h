// CTabbedAutoHideDockingWindow: the pane host: the docking window every pane and search-result
// view of a main frame lives in. It keeps its one hosted window (its client) filling it, hands it
// the focus and keys, and tells the frame when the pane becomes active and when it closes.
#pragma once
#include "base/ProgramMessages.h"
#include "platform/DockingWindow.h"
#include <string>

// The two lists of numbers are enums of their own: compared as numbers.
static_assert(UINT{WM_QV_PANE_MENU} == UINT{WM_DOCK_CAPTION_MENU} &&
                  UINT{WM_QV_PANE_WANTS_MENU} == UINT{WM_DOCK_WANTS_MENU},
              "the captions of the docking layer speak to panes in the program's numbers");

// Thread: the UI thread of its main frame. The host object deletes itself when its window is
// gone; the frame's host list only refers to it. The client is never destroyed here.
class CTabbedAutoHideDockingWindow : public WindowImpl<CTabbedAutoHideDockingWindow, BoxedDockingWindow> {
public:
    VM_DECLARE_WND_CLASS(L"VemoPaneHost")

    // A hidden floating tool window owned by the frame, at rect (screen coordinates), with the
    // caption as its title.
    HWND CreateHost(HWND frame, const RECT& rect, LPCWSTR caption);

    // Records the hosted window (also a null one); when both windows exist, takes its small icon
    // and sizes it to fill the host.
    void SetClient(HWND client);
    HWND GetClient() const { return m_hWndClient; }
    // Hides a docked host: its tab, or (outside a tab box) it collapses to its auto-hide bar.
    // False for a floating host, and when the frame took the request.
    bool HideHost();
    // Hands a key the frame is about to process to the client when the focus is in it; true when
    // the client consumed it.
    bool FilterMessage(MSG* msg);
    // The docking layer's notices: docked into a container (with a horizontal caption or not),
    // or floating.
    void OnDock(HWND container, bool horizontal);
    void OnUndock();
    void GetMinMaxInfo(MINMAXINFO* info) override;
    HWND GetCaptionClient() const override { return m_hWndClient; }

    // A search-result host keeps its short title as its name (its window text is the caption).
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

    void OnFinalMessage(HWND) override { delete this; }

    VM_BEGIN_MSG_MAP(CTabbedAutoHideDockingWindow)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_DOCK_NOTICE, OnDockNotice)
        VM_CHAIN_MSG_MAP(BoxedDockingWindow)
    VM_END_MSG_MAP()

private:
    LRESULT OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnDockNotice(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    void FitClient();
    void AskForMenuButton();
    HWND OwnerFrame() const;

    HWND m_hWndClient = nullptr;
    std::wstring m_name;
};
