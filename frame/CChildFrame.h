// CChildFrame: the MDI child window that shows one document: its splitter with the editor views,
// its caption and tab texts (":1" when several children show the document, "[R]" read-only, "*"
// modified), the question before a modified document closes, and the hub through which the main
// frame's commands, finds and queries reach the active view.
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include "base/CUpdateCmdUI.h"
#include "chrome/CQVSplitterWnd.h"
#include "chrome/CQVTaskbarButtonWnd.h"
#include "document/CQVDocumentEventer.h"
#include "document/IQVDocumentFrame.h"
#include "panes/CQVOutlineBar.h"
#include "platform/CTabbedMDIChildWindowImpl.h"
#include "platform/MdiFrameImpl.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "view/CQVEditorDocView.h"

class CMainFrame;
class CQVDocument;
class CQVDocumentArea;

// Threads: everything runs on the UI thread of the child's main frame. The document listener's
// text-changed slot may be called from the thread that changes the document; it touches nothing.
class CChildFrame : public CTabbedMDIChildWindowImpl<CChildFrame>,
                    public CUpdateCmdUI<CChildFrame>,
                    public CQVDocumentEventer,
                    public IQVDocumentFrame,
                    public IQVViewFrame {
public:
    // The child's own commands (save and save-as are ID_FILE_SAVE and ID_FILE_SAVE_AS).
    enum : WORD {
        QV_ID_OUTLINE_BAR = 33040,
        QV_ID_HSCROLL_BAR = 34271,
    };

    static WindowClassSpec GetWindowClassSpec();

    CChildFrame();
    ~CChildFrame() override;
    CChildFrame(const CChildFrame&) = delete;
    CChildFrame& operator=(const CChildFrame&) = delete;

    VM_BEGIN_MSG_MAP(CChildFrame)
        if (CUpdateCmdUI<CChildFrame>::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult))
            return TRUE;
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_GETICON, OnGetIcon)
        VM_MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
        VM_MESSAGE_HANDLER(WM_FORWARDMSG, OnForwardMessage)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_MDIACTIVATE, OnMDIActivate)
        VM_MESSAGE_HANDLER(WM_DROPFILES, OnDropFiles)
        VM_MESSAGE_HANDLER(WM_QV_FIND, OnFind)
        VM_MESSAGE_HANDLER(WM_QV_REPLACE, OnReplace)
        VM_MESSAGE_HANDLER(WM_QV_QUERY, OnQuery)
        VM_MESSAGE_HANDLER(WM_QV_TASKBAR_BUTTON, OnTaskbarButton)
        VM_COMMAND_ID_HANDLER(ID_FILE_SAVE, OnSaveCommand)
        VM_COMMAND_ID_HANDLER(ID_FILE_SAVE_AS, OnSaveCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_HSCROLL_BAR, OnHScrollBarCommand)
        VM_COMMAND_ID_HANDLER(QV_ID_OUTLINE_BAR, OnOutlineBarCommand)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnOtherCommand)
        VM_MESSAGE_HANDLER(platform::GetCommandProbeMessage(), OnProbeCommand)
        VM_CHAIN_MSG_MAP(CTabbedMDIChildWindowImpl<CChildFrame>)
    VM_END_MSG_MAP()

    // ---- Before the window is made ----
    // Leaves the current document and makes a new one, owned by the children that show it.
    CQVDocument* CreateDocument();
    // Shows a document another child already shows.
    void AttachDocument(CQVDocument* document);
    CQVDocument* GetDocument() const { return m_pDocument; }
    // Where the tab strip puts the child's tab (QV_TAB_ADD_*).
    void SetTabAddPosition(int position) { m_tabAddPosition = position; }

    // ---- After creation ----
    // Shows the splitter; called once the window and its first view exist.
    void ShowContent();
    // The caption: path or untitled name, ":n" among several children, "[R]", "*".
    std::wstring GetCaption();
    CQVSplitterWnd& GetSplitter() { return m_splitter; }
    CQVEditorDocView* GetView() const { return m_pView; }
    CQVOutlineBar& GetOutlineBar() { return m_outlineBar; }
    // The document's own taskbar button (a stand-in window), while the frame asks for one.
    CQVTaskbarButtonWnd* GetTaskbarButton() const { return m_pTaskbarButton.get(); }
    bool IsOutlineBarVisible() const { return m_outlineBarVisible; }
    // Shows or hides the outline bar above the views.
    void ShowOutlineBar(bool show);

    // The states of the child's commands, then of its splitter's and its view's.
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);

    // ---- The document's and the tab strip's questions ----
    void UpdateTitle() override;
    HWND GetViewWindow() const override { return m_pView ? m_pView->m_hWnd : nullptr; }
    IQVDocumentArea* GetArea() override;
    void OnTabGetText(WPARAM kind, std::wstring& text) override;
    bool IsTabIconDraggable() override;
    int GetTabAddPosition() override { return m_tabAddPosition; }
    void UpdateLayout() override;
    void OnTextChanged(const QV_TEXT_POS&, const QV_TEXT_POS&, const QV_TEXT_POS&, int32_t, uint8_t,
                       uint8_t) override {}

    // ---- The views' questions ----
    void OnViewCaretMoved(const QV_TEXT_POS& position) override;
    void SetActiveView(CQVEditorView* view) override;
    CQVEditorView* GetActiveView() override { return m_pView; }

    void OnFinalMessage(HWND hWnd) override;

    // Whether closing this window shows a message or a question first (a save under way, or a
    // changed document whose last window this is).
    bool AsksBeforeClosing();
    // The close question asked when the session may end, while the window stays: Yes saves, No
    // lets the window close unasked once the session really ends. False when the user keeps the
    // window (Cancel, a save that failed, or a save or question of this window under way).
    bool AskBeforeSessionEnd();

    // The frame that makes this window, told before the window is made: the window is listed
    // there from its creation to its destruction.
    void SetMainFrame(CMainFrame* frame) { m_pMainFrame = frame; }

protected:
    // Whether closing this window asks to save its changed document first; with anyWindow also
    // when other windows show the document.
    bool AsksToSave(bool anyWindow = false);
    // The question before a modified document closes; tests answer it.
    virtual int AskUser(const std::wstring& text, UINT captionId, UINT type);

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnGetIcon(UINT, WPARAM, LPARAM, BOOL& handled);
    // The view's picture without its scroll bars (taskbar thumbnails and previews).
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnForwardMessage(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMDIActivate(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDropFiles(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnFind(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnReplace(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnQuery(UINT, WPARAM wParam, LPARAM, BOOL&);
    // The frame gives each document a taskbar button of its own: the stand-in is made once.
    LRESULT OnTaskbarButton(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSaveCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnHScrollBarCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnOutlineBarCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnOtherCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // The command probe, handed where OnOtherCommand hands the command.
    LRESULT OnProbeCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);

    // Stops listening to the current document (before another one is taken).
    void LeaveDocument();
    void SetTabIcon(const std::wstring& path);
    // The document's name for the tab and the close question: after the last backslash, or the
    // untitled name.
    std::wstring GetDocumentName() const;
    // ":n[R]*" as the caption and the tab show it.
    std::wstring GetSuffix();
    // Whether the menu bar of the main frame shows this child's menu.
    bool ShowsChildMenu() const;

    HICON m_hTabIcon = nullptr;
    HMENU m_hChildMenu = nullptr;
    CQVSplitterWnd m_splitter;
    CQVOutlineBar m_outlineBar;
    bool m_outlineBarVisible = false;
    int m_tabAddPosition = 2;
    CQVDocument* m_pDocument = nullptr;
    CQVEditorDocView* m_pView = nullptr;
    std::unique_ptr<CQVDocumentArea> m_pArea;
    std::unique_ptr<CQVTaskbarButtonWnd> m_pTaskbarButton;
    bool m_listening = false;
    bool m_createFailed = false;  // OnCreate refused the window: the creator deletes this and the document
    CMainFrame* m_pMainFrame = nullptr;  // the frame that lists this window, from its creation to its destruction
};
