// CMainFrame: the top-level MDI frame of one UI thread: its bars and MDI client, keyboard filter with
// two-stroke shortcuts, command routing with command-UI states, copy-data hand-over, and closing.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "frame/CMainFramePanes.h"
#include "frame/CMainFrameTabs.h"
#include "frame/CUpdateCmdUI.h"
#include "frame/ProgramMessages.h"
#include "platform/MessageLoop.h"
#include "platform/MdiFrameImpl.h"

class CQVAccelTable;
class CQVDocument;

class CMainFrame : public MdiFrameImpl<CMainFrame>,
                   public CUpdateCmdUI<CMainFrame>,
                   public CMessageFilter,
                   public CIdleHandler,
                   public CMainFramePanes,
                   public CMainFrameTabs {
public:
    static WindowClassSpec GetWindowClassSpec();

    CMainFrame();
    ~CMainFrame() override;

    // Creates the hidden frame at the rectangle, or at the system's default place when null.
    HWND CreateEx(const RECT* rect = nullptr);

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0) override;
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    void GetDefaultCmdState(CCmdUI* ui) override;

    BOOL PreTranslateMessage(MSG* msg) override;
    virtual BOOL TranslateFrameAccelerator(MSG* msg);
    BOOL OnIdle() override;
    void OnFinalMessage(HWND hWnd) override;

    // Re-reads the options the frame uses (also after the options dialog).
    void ApplySettings();
    void SetStatusMessage(const std::wstring& text);
    void ResetStatusMessage();
    // A first stroke (placeholder command) of a two-stroke shortcut arrived.
    void BeginTwoStrokeShortcut(UINT placeholder);

    HWND GetMDIClient() const { return m_hWndMDIClient; }
    HWND GetStatusBar() const { return m_hWndStatusBar; }
    HWND GetReBar() const { return m_hWndToolBar; }
    HWND GetToolBar() const { return m_hWndStandardBar; }
    HWND GetActiveChild() const;
    RECT GetNewFrameRect() const { return m_rcNewFrame; }
    CQVAccelTable* GetAccelTable() const { return m_pAccelTable.get(); }
    // Makes the shortcut table's main accelerators current again (after the table was rebuilt).
    void UseMainAccelerators();

    // The editor view that last had the keyboard focus; null when none.
    void SetFocusedView(HWND view) { m_hWndFocusedView = view; }

    // Opens a file, or shows the child that has it, for a kind-5 query. The document windows come
    // with the child frames; until then nothing opens and the answer is 0.
    virtual LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST& request);
    // A folder search handed over from a second start; the folder-search dialog comes with the
    // search commands.
    virtual LRESULT OnCopyDataFindInFolder(const std::wstring& folder);

    // The first frame of the program is shown through these two, in this order. The panes come
    // back as they were left; the saved placement and the start-up action come with the session
    // settings: until then the frame is shown with the show command and the start-up action does
    // nothing.
    virtual void RestorePlacement(int showCommand);
    virtual void RunStartupAction(bool restartedByUpdate);

    // Another process forbids writing the document's file: a warning box over the frame.
    LRESULT OnLockWarning(const CQVDocument* document);
    // The document's worker asks for an auto-save on this thread. Saving comes with the save
    // commands; until then nothing is written.
    virtual LRESULT OnAutoSaveRequest(CQVDocument* document);
    // A frame this one asked for exists now (wParam of WM_QV_FRAME_CREATED, and its cookie).
    LRESULT OnFrameCreated(HWND newFrame, int cookie);
    // Every other frame has ended.
    virtual LRESULT OnLastFrame();

protected:
    // The frame's message boxes go through here.
    virtual int ShowMessageBox(const std::wstring& text, UINT type);
    LRESULT OnCreate();
    LRESULT OnClose(BOOL& handled);
    LRESULT OnDestroy();
    LRESULT OnCopyData(const COPYDATASTRUCT* data);
    LRESULT OnQuery(WPARAM wParam);
    LRESULT OnTimer(UINT_PTR id);
    LRESULT OnInitMenuPopup(HMENU menu);
    void OnSetFocus();
    void UpdateLayout(BOOL resizeBars = TRUE) override;
    HWND GetFrameHandle() const override { return m_hWnd; }
    // Where the pane layout is kept: Vemo.ini in the settings folder.
    std::wstring GetPaneIniPath() const override;
    void RequestNewFrame(const RECT& rect) override;
    // Closes the MDI children one by one; false when one refused (the frame then stays).
    bool CloseAllChildren();
    // The first child window of the MDI client, for when the client has activated none.
    HWND FirstChild() const;
    // The frame's own commands; false when the id is not one of them.
    bool OnFrameCommand(WORD id, WORD code, LRESULT& result);
    // Commands the frame does not handle go to the focused pane or the active child.
    bool RouteCommand(WPARAM wParam, LPARAM lParam);
    void ExitAll();
    bool IsFrameCommand(UINT id) const;
    static bool IsBuiltCommand(UINT id);
    bool IsFocusInActiveChild() const;

    // The base keeps the MDI client, the rebar (its top bar), the status bar, the menu and the
    // accelerators in force.
    HWND m_hWndStandardBar = nullptr;   // the tool bar inside the rebar
    std::unique_ptr<CQVAccelTable> m_pAccelTable;

    HWND m_hWndFocusedView = nullptr;

    bool m_bReallyClose = false;
    bool m_bClosingChildren = false;
    RECT m_rcNewFrame = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

    // First stroke of a two-stroke shortcut, waiting for its second key.
    bool m_bPendingStroke = false;
    BYTE m_pendingVirt = 0;
    WORD m_pendingKey = 0;

    UINT m_uTaskbarButtonCreated = static_cast<UINT>(-1);
    UINT m_uCloseFromUpdate = 0;
};
