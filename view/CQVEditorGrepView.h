// CQVEditorGrepView: the view of a search result, docked in a pane host: a read-only document
// in the search-result format that the search's worker fills through a feed, the parsing of its
// result lines, a current result that a double click or the next and previous commands move and
// open in the editor, the path colour, separators between files, and its context menu.
#pragma once
#include <memory>
#include <string>
#include "base/ProgramMessages.h"
#include "search/CQVFindCondition.h"
#include "view/CQVEditorView.h"

class CQVDocument;
class CQVDocumentArea;
class CQVGrepFeed;
class CQVEditorGrepView;

// A result line: "path(line):text", "path(line)", or a bare path of an existing file or folder.
// Without checkBarePath a bare line is taken as a path without asking the file system (the
// paint pass, which must not wait for a network share). Each output may be null.
bool ParseGrepLine(const wchar_t* text, size_t length, std::wstring* path, int32_t* line, std::wstring* rest,
                   bool checkBarePath = true);

// What the view asks of the frame that made it. UI thread only.
class IQVGrepViewOwner {
public:
    // Opens the file of a result (WM_QV_QUERY with the open request at the frame).
    virtual void OpenGrepResult(QV_OPEN_FILE_REQUEST& request) = 0;
    // Ctrl+PageDown / Ctrl+PageUp: the next or previous result pane.
    virtual void ActivateNextGrepView(bool forward) = 0;
    // A command chosen in the view's context menu, for this view.
    virtual void RunGrepViewCommand(CQVEditorGrepView* view, UINT command) = 0;
    // Shows the menu the frame's way; answers the chosen command or 0.
    virtual UINT TrackGrepMenu(HMENU menu, UINT flags, int x, int y) = 0;

protected:
    ~IQVGrepViewOwner() = default;
};

// Threads: the UI thread of its frame only. The worker's text comes through the feed, which
// posts WM_QV_GREP_OUTPUT as its job starts writing and as it ends; in between the view takes the
// text in batches on its own timer, and appends it here.
class CQVEditorGrepView : public CQVEditorView {
public:
    enum : WORD { ID_NEXT_RESULT = 32832, ID_PREV_RESULT = 32836 };
    enum : int32_t { QV_ITEM_CURRENT_RESULT = 30 };
    enum : UINT_PTR { QV_TIMER_FEED = 16 };  // apart from the editor view's timers

    CQVEditorGrepView();
    ~CQVEditorGrepView() override;

    VM_BEGIN_MSG_MAP(CQVEditorGrepView)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreateGrep)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroyGrep)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDownGrep)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnDoubleClick)
        VM_MESSAGE_HANDLER(WM_FORWARDMSG, OnForwardMessage)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDownGrep)
        VM_MESSAGE_HANDLER(WM_QV_PANE_MENU, OnPaneMenu)
        VM_MESSAGE_HANDLER(WM_QV_PANE_WANTS_MENU, OnPaneWantsMenu)
        VM_MESSAGE_HANDLER(WM_QV_SPLIT_UPDATE, OnSplitUpdate)
        VM_MESSAGE_HANDLER(WM_QV_GREP_OUTPUT, OnGrepOutput)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimerGrep)
        VM_COMMAND_ID_HANDLER(ID_NEXT_RESULT, OnNextPrev)
        VM_COMMAND_ID_HANDLER(ID_PREV_RESULT, OnNextPrev)
        VM_CHAIN_MSG_MAP(CQVEditorView)
    VM_END_MSG_MAP()

    void SetOwner(IQVGrepViewOwner* owner) { m_pOwner = owner; }
    // The search this view shows: its feed (null once fed), the condition and the searched
    // folder (empty for a search of open documents or of a result), kept as they were given.
    void SetSearch(std::shared_ptr<CQVGrepFeed> feed, const CQVFindCondition& condition, const std::wstring& folder);
    const CQVFindCondition& GetCondition() const { return m_condition; }
    const std::wstring& GetSearchedFolder() const { return m_folder; }
    std::shared_ptr<CQVGrepFeed> GetFeed() const { return m_feed; }

    // The document leaves the view (the frame keeps it as an ordinary document): the view's
    // area leaves the document and the view no longer deletes it.
    CQVDocument* DetachDocument();

    // Takes what the feed holds and appends it at the end of the document, outside the undo
    // list; a caret on the last line follows the text, any other stays.
    void AppendFeedText();
    // The current result, and opening the result of a line (false when it is none).
    bool HasCurrent() const { return m_hasCurrent; }
    int32_t GetCurrentLine() const { return m_currentLine; }
    bool OpenResultLine(int32_t line);
    void OpenCaretResult();
    void OpenNextResult();
    void OpenPrevResult();
    void ShowContextMenu(POINT screen, HWND host);
    // The wrap column at the window's width, never below 10.
    void RelayoutGrep();

    // ---- Overrides of the editor view ----
    void BindDocument() override;
    COLORREF GetFormatColor(int item, int line) override;
    int GetLinePrefixLength(int line) override;
    void PaintColumnGuides() override;

private:
    LRESULT OnCreateGrep(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroyGrep(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDownGrep(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDoubleClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnForwardMessage(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyDownGrep(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaneMenu(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaneWantsMenu(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSplitUpdate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGrepOutput(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimerGrep(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNextPrev(WORD, WORD id, HWND, BOOL&);

    // The feed's text in one batch, taking again on the timer while the job writes on; without a
    // timer, the feed posts for each text.
    void TakeFeedBatch(bool timerRuns);
    void AppendText(const std::wstring& text);
    std::wstring LineText(int32_t line);
    // The column of the first match of the search in a result's text; 0 when none.
    int32_t MatchColumn(const std::wstring& text) const;

    IQVGrepViewOwner* m_pOwner = nullptr;
    std::unique_ptr<CQVDocument> m_ownDocument;  // null once detached
    std::unique_ptr<CQVDocumentArea> m_ownArea;
    std::shared_ptr<CQVGrepFeed> m_feed;
    CQVFindCondition m_condition;
    std::wstring m_folder;
    bool m_hasCurrent = false;
    int32_t m_currentLine = 0;
};
