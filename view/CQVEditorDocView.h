// CQVEditorDocView: the editing view of a child frame: the editor view plus bookmarks with their
// gutter marks, write protection, the normal/CSV/TSV switch that keeps the selection, date and
// file-name insertion, the completion commands and the link to its child frame.
#pragma once
#include "view/CQVEditorView.h"

class IQVViewFrame;

// The child frame as its views see it (the child frame implements it).
class IQVViewFrame {
public:
    // The caption and tab texts again (modified mark, read-only mark, view number).
    virtual void UpdateTitle() = 0;
    // The caret of the frame's active view moved.
    virtual void OnViewCaretMoved(const QV_TEXT_POS& position) = 0;
    virtual void SetActiveView(CQVEditorView* view) = 0;
    virtual CQVEditorView* GetActiveView() = 0;

protected:
    ~IQVViewFrame() = default;
};

// Threads: as the editor view, the UI thread that made it.
class CQVEditorDocView : public CQVEditorView {
public:
    CQVEditorDocView() = default;

    VM_BEGIN_MSG_MAP(CQVEditorDocView)
        RecordMacroKey(uMsg, wParam);
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDownFirst)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocusFirst)
        VM_COMMAND_ID_HANDLER(ID_BOOKMARK_TOGGLE, OnBookmarkCommand)
        VM_COMMAND_ID_HANDLER(ID_BOOKMARK_CLEAR, OnBookmarkCommand)
        VM_COMMAND_ID_HANDLER(ID_BOOKMARK_NEXT, OnBookmarkCommand)
        VM_COMMAND_ID_HANDLER(ID_BOOKMARK_PREV, OnBookmarkCommand)
        VM_COMMAND_ID_HANDLER(ID_WRITE_PROTECT, OnWriteProtect)
        VM_COMMAND_RANGE_HANDLER(ID_MODE_NORMAL, ID_MODE_TSV, OnDisplayMode)
        VM_COMMAND_ID_HANDLER(ID_INSERT_DATE, OnInsertText)
        VM_COMMAND_ID_HANDLER(ID_INSERT_FILE_NAME, OnInsertText)
        VM_COMMAND_ID_HANDLER(ID_COMPLETION, OnCompletion)
        VM_COMMAND_ID_HANDLER(ID_COMPLETION_AUTO, OnCompletion)
        VM_CHAIN_MSG_MAP(CQVEditorView)
    VM_END_MSG_MAP()

    enum : WORD {
        ID_BOOKMARK_TOGGLE = 33009,
        ID_BOOKMARK_CLEAR = 33010,
        ID_BOOKMARK_NEXT = 33011,
        ID_BOOKMARK_PREV = 33013,
        ID_WRITE_PROTECT = 33037,
        ID_MODE_NORMAL = 33193,
        ID_MODE_CSV = 33194,
        ID_MODE_TSV = 33195,
        ID_INSERT_DATE = 33202,
        ID_INSERT_FILE_NAME = 33307,
        ID_COMPLETION = 33388,
        ID_COMPLETION_AUTO = 33390,
    };

    // Set by the splitter that makes the view (not owned).
    void SetFrame(IQVViewFrame* frame) { m_pFrame = frame; }
    IQVViewFrame* GetFrame() const { return m_pFrame; }

    void GoToNextBookmark();
    void GoToPrevBookmark();
    // Switches between normal, CSV and TSV display; the TSV switch keeps the selected text.
    void SetDisplayMode(WORD id);
    // The text the date command inserts for a time.
    static std::wstring FormatDate(const SYSTEMTIME& time);

    // ---- Overrides of the editor view ----
    void OnFinalMessage(HWND hWnd) override;
    void OnUpdateDisplayMode(UINT id, CCmdUI* ui) override;
    void OnUpdateInputSupport(CCmdUI* ui) override;
    void OnUpdateAutoInputSupport(CCmdUI* ui) override;
    // A jump that scrolls puts the caret a quarter page below the top edge.
    void GoToLineColumn(int32_t line, int32_t column) override;
    void UpdateFrameTitle() override;
    bool IsActiveView() override;
    void PaintGutterMarks(HDC dc, const RECT& clip) override;
    bool IsLineModified(int line) override;
    void OnModifiedChanged(int32_t modified) override;
    void OnBookmarkChanged(int32_t line) override;
    void OnBookmarksCleared() override;
    void OnCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t before) override;

protected:
    LRESULT OnLButtonDownFirst(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSetFocusFirst(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnBookmarkCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnWriteProtect(WORD, WORD, HWND, BOOL&);
    LRESULT OnDisplayMode(WORD, WORD id, HWND, BOOL&);
    LRESULT OnInsertText(WORD, WORD id, HWND, BOOL&);
    LRESULT OnCompletion(WORD, WORD id, HWND, BOOL&);
    // Keys and characters go to the key-macro recorder while it records.
    void RecordMacroKey(UINT message, WPARAM wParam);
    // The caret to column 0 of a bookmarked line, the anchor following.
    void GoToBookmarkLine(int32_t line);
    // SetWindowPos with SWP_FRAMECHANGED: the frame (scroll bars) follows the display mode.
    void RefreshFrame();

    IQVViewFrame* m_pFrame = nullptr;
};
