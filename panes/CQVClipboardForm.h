// CQVClipboardForm: the clipboard pane's form. While it exists it sits in the system's clipboard
// viewer chain and keeps the texts put on the clipboard, newest first (at most 100, each with
// whether it was a box or a whole-line copy), shows the selected one, pastes it into the active
// document, copies it back to the clipboard, deletes entries and clears the list. Nothing of the
// history is saved. Each entry keeps at most kMaxEntryLength UTF-16 units (512 KB), so the list
// never holds more than about 50 MB: a longer copy is kept cut at that bound (never inside a
// surrogate pair or a CR LF) and its caption starts with kCutMark so the user sees it is partial.
#pragma once
#include <memory>
#include <string>
#include "base/CUpdateCmdUI.h"
#include "panes/CQVForm.h"
#include "panes/IQVPaneHost.h"
#include "resources/PaneIds.h"
#include "text/CQVText.h"
#include "widgets/CQVEdit.h"
#include "widgets/CQVListBox.h"
#include "widgets/CQVToolbar.h"

// One captured text; the list box item that shows it owns it (freed on WM_DELETEITEM).
struct QV_CLIPBOARD_ENTRY {
    CQVText text;
    bool box = false;    // the clipboard also held the box marker
    bool lines = false;  // it held the whole-line marker
    bool cut = false;    // the copy was longer than the pane keeps; text holds its start
};

// Thread: everything runs on the UI thread of the main frame that owns the pane; the viewer
// notifications come to this form's window on that thread. Nothing is locked.
class CQVClipboardForm : public CQVForm, public CUpdateCmdUI<CQVClipboardForm>, public CIdleHandler {
public:
    static constexpr int kMaxEntries = 100;
    static constexpr int32_t kMaxEntryLength = 256 * 1024;
    static constexpr const wchar_t* kCutMark = L"[途中まで] ";

    // host answers where a paste goes; null pastes nowhere.
    explicit CQVClipboardForm(IQVPaneHost* host = nullptr);
    ~CQVClipboardForm() override;

    void FocusMainControl() override;
    BOOL OnIdle() override;
    // The tool bar's commands are greyed while they would do nothing: copy and paste need one
    // selected entry (paste also a document that takes text), delete a selected entry, clear an
    // entry.
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);

    // Adds what the clipboard holds now, as a viewer notification does (capture on); false when
    // nothing was added (no text, the clipboard taken, the same text as the newest entry, our own
    // copy).
    bool Capture();
    int GetEntryCount() const;
    // The entry at a list position (0 the newest), or null.
    const QV_CLIPBOARD_ENTRY* GetEntry(int index) const;
    // The caption an entry's text gets: its first line that is not blank once trimmed.
    static std::wstring MakeCaption(const CQVText& text);
    // How many of a copy's count units an entry keeps: all up to kMaxEntryLength, else the
    // bound moved back so that it splits neither a surrogate pair nor a CR LF.
    static int32_t KeptLength(const wchar_t* text, int32_t count);
    // The text the preview shows: the lines joined by CR LF, whatever their own line ends.
    static std::wstring PreviewText(const CQVText& text);

    CQVListBox& GetList() { return m_list; }
    HWND GetPreview() const { return m_preview.m_hWnd; }
    HWND GetToolBar() const { return m_toolBar.m_hWnd; }

    VM_BEGIN_MSG_MAP(CQVClipboardForm)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVClipboardForm>)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_DELETEITEM, OnDeleteItem)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_COMMAND_ID_HANDLER(ID_CLIPBOARD_PASTE, OnPaste)
        VM_COMMAND_ID_HANDLER(ID_CLIPBOARD_COPY, OnCopy)
        VM_COMMAND_ID_HANDLER(ID_CLIPBOARD_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(ID_CLIPBOARD_CLEAR, OnClear)
        VM_COMMAND_ID_HANDLER(kSelectAll, OnSelectAll)
        VM_COMMAND_HANDLER(IDC_CLIPBOARD_LIST, LBN_SELCHANGE, OnSelChange)
        VM_COMMAND_HANDLER(IDC_CLIPBOARD_LIST, LBN_DBLCLK, OnDoubleClick)
        VM_NOTIFY_HANDLER(IDC_CLIPBOARD_LIST, QV_TVN_RUN, OnRun)
        VM_CHAIN_MSG_MAP(CQVForm)
        VM_MESSAGE_HANDLER(WM_DRAWCLIPBOARD, OnDrawClipboard)
        VM_MESSAGE_HANDLER(WM_CHANGECBCHAIN, OnChangeChain)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    static constexpr WORD kSelectAll = 57642;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaste(WORD, WORD, HWND, BOOL&);
    LRESULT OnCopy(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnClear(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelectAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnDoubleClick(WORD, WORD, HWND, BOOL&);
    LRESULT OnRun(int, NMHDR*, BOOL&);
    LRESULT OnDrawClipboard(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnChangeChain(UINT, WPARAM removed, LPARAM next, BOOL&);

    void MakeToolBar();
    void JoinViewerChain();
    void LeaveViewerChain();
    // The one selected entry, or null with none or several selected.
    const QV_CLIPBOARD_ENTRY* SingleSelection() const;
    void ShowPreview();
    void PasteSelection();

    IQVPaneHost* const m_host;
    CQVListBox m_list;
    CQVEdit m_preview;
    CQVToolbar m_toolBar;
    HWND m_rebar = nullptr;
    bool m_capture = true;  // off while the form writes the clipboard itself

    // The clipboard viewer link.
    HWND m_nextViewer = nullptr;
    bool m_skipFirst = true;      // the notification that follows joining is not a change
    bool m_captureFirst = false;  // capture that first notification all the same
    bool m_joined = false;
};
