// CQVInputSupportWnd: the popup list of input completion. The editor view starts it with the word
// being typed; a worker gathers the words of the enabled sources step by step; the popup then
// shows the candidates under the word, follows the typed prefix, and replaces the word with the
// chosen candidate on Tab, Enter or a double click, while the keyboard focus stays in the view.
//
// Threads.
// - The UI thread of the main frame that owns the popup makes it, drives it (every public call
//   but Execute) and owns the window, the list control, the view pointer, the prefix, the
//   candidate list and the words a finished gathering handed over (m_words).
// - The worker (m_worker) runs one gathering step per signal of m_builderEvent (Execute). It
//   reads the request and writes the gathered words (m_build) under m_lock, and never holds
//   m_lock while it waits for a frame's thread; it reaches documents only through
//   IQVCompletionDocuments. It talks to the window by posting WM_QV_INPUT_SUPPORT.
// - m_lock guards m_request, m_build and the hand-over; m_state, m_shown, m_generation and
//   m_stopping are atomics. A gathering belongs to one generation (raised by Start and by every
//   hide); a step of an older generation changes nothing and its results are thrown away.
// - The key hooks are the UI thread's own (a thread record, not shared with other threads), and
//   act only while the popup is shown and its view has the keyboard focus.
#pragma once
#include <windows.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/IQVCompletionDocuments.h"
#include "automation/QVCompletionCandidates.h"
#include "automation/QVCurrentDocumentWords.h"
#include "base/ProgramMessages.h"
#include "platform/HandleWaitThread.h"
#include "platform/ListViewCtrl.h"
#include "platform/WindowImpl.h"
#include "view/IQVCompletionPopup.h"

class CQVEditorView;
class CQVFormat;

// Builder states: the step a signal of the builder event runs next.
enum QV_COMPLETION_STATE : int32_t {
    QV_COMPLETION_STATE_CLEAR = 0,
    QV_COMPLETION_STATE_DOCUMENTS = 1,
    QV_COMPLETION_STATE_OPEN_DOCUMENT = 2,
    QV_COMPLETION_STATE_HISTORY = 3,
    QV_COMPLETION_STATE_DICTIONARIES = 4,
    QV_COMPLETION_STATE_TAGS = 5,
    QV_COMPLETION_STATE_DONE = 6,
};

// The words one gathering collects; handed to the UI thread whole when it has finished.
struct QV_COMPLETION_WORDS {
    std::shared_ptr<const CQVKeywordTable> current;
    std::vector<std::shared_ptr<const CQVKeywordTable>> openDocuments;
    std::vector<QV_COMPLETION_DOCUMENT> queue;  // open documents still to be read
    std::vector<std::wstring> paths;
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> history;
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> dictionaries;
    std::unique_ptr<CQVKeywordTable> tags[4];
};

// The popup's size: [InputSupport] Size of dlg.ini, 8 bytes (width, height) as hex pairs; a
// missing value gives 250 x 150, a width or height below the minimum gives the minimum, and one
// past the largest (the screen's) gives the largest.
SIZE ReadCompletionPopupSize(const std::wstring& iniPath, SIZE largest);
constexpr int kCompletionPopupMinWidth = 80;
constexpr int kCompletionPopupMinHeight = 40;

// Where the popup goes: at the point, moved left to end at the right edge of the screen area, or
// above the line (the point less the popup's height and the line's) when it would leave the bottom.
POINT PlaceCompletionPopup(POINT point, SIZE size, const RECT& screen, int lineHeight);

class CQVInputSupportWnd : public WindowImpl<CQVInputSupportWnd>, public IQVCompletionPopup, public IWorkerThreadClient {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoInputSupport", CS_DBLCLKS, COLOR_WINDOW)

    // documents: how the builder reaches open documents (outlives the popup).
    explicit CQVInputSupportWnd(IQVCompletionDocuments* documents);
    ~CQVInputSupportWnd() override;
    CQVInputSupportWnd(const CQVInputSupportWnd&) = delete;
    CQVInputSupportWnd& operator=(const CQVInputSupportWnd&) = delete;

    // Creates the hidden popup owned by the frame window, sized as stored.
    bool LoadSize(HWND owner);

    // ---- IQVCompletionPopup (the view's side) ----
    bool IsShown() override { return m_shown; }
    QV_TEXT_POS GetStartPosition() override { return m_start; }
    void Start(CQVEditorView* view, const QV_TEXT_POS& start, const std::wstring& prefix, POINT screen, int kind,
               const std::wstring* context, int contextKind) override;
    void UpdatePrefix(const std::wstring& prefix) override;
    void MoveTo(POINT screen) override;
    void Hide() override;
    bool IsPopupWindow(HWND window) override;
    void ForgetView(CQVEditorView* view) override;

    // Hides, then has the selected candidate inserted (posted, so a key hook may ask for it).
    void RequestAccept();
    // Selects the item delta rows on, wrapping at both ends.
    void MoveSelection(int delta);
    // What a key does while the hooks are in (also the entry point of tests): true swallows it.
    virtual bool OnHookedKey(UINT key, bool up);
    // The keyboard hook's entry: nothing leaves it. A key whose handling failed is taken (it
    // does not reach the view as well), the popup goes, and the fault is reported once the
    // window's queue is back to it, never by a dialog inside the hook.
    bool TakeHookedKey(UINT key, bool up) noexcept;
    // A button press on a window that is neither the popup nor in it hides the popup.
    virtual void OnHookedClick(HWND window);
    // The message hook's entry: nothing leaves it; a failure hides the popup and is reported
    // once the window's queue is back to it.
    void TakeHookedClick(HWND window) noexcept;

    // ---- What tests and the view read ----
    int32_t GetState() const { return m_state; }
    const std::wstring& GetPrefix() const { return m_prefix; }
    const CQVCompletionList& GetCandidates() const { return m_candidates; }
    // The candidate shown at a row of the list; null past the end.
    const CQVCompletionList::CQVItem* GetCandidate(int index) const;
    int GetSelected() const;
    HWND GetListWindow() const { return m_list.m_hWnd; }
    CQVEditorView* GetView() const { return m_view; }

    // IWorkerThreadClient: one gathering step.
    HRESULT Execute(DWORD_PTR param, HANDLE object) override;
    HRESULT CloseHandle(HANDLE) override { return S_OK; }

    VM_BEGIN_MSG_MAP(CQVInputSupportWnd)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(WM_QV_INPUT_SUPPORT, OnQvInputSupport)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_NOTIFY_CODE_HANDLER(NM_DBLCLK, OnListDoubleClick)
        VM_NOTIFY_CODE_HANDLER(NM_CLICK, OnListClick)
        VM_NOTIFY_CODE_HANDLER(LVN_GETDISPINFOW, OnGetDispInfo)
    VM_END_MSG_MAP()

private:
    struct Request {
        unsigned generation = 0;
        uint32_t flag = 0;
        bool classContext = false;
        std::wstring className;
        int tagMask = 0;
        int32_t startLine = 0;
        QV_COMPLETION_DOCUMENT current;
        // The current document's words: kept ones that still hold, or else a copy of its lines
        // made on its thread, picked by the worker (which alone touches the copy).
        std::shared_ptr<const CQVKeywordTable> currentKept;
        std::shared_ptr<QV_CURRENT_DOCUMENT_LINES> currentLines;
        const void* format = nullptr;
        std::wstring storeName;  // the format's folder name in the history and dictionary stores
        int32_t historyCount = 0;
        uint64_t historyNumbering = 0;     // the stores' numbering and generation when the
        uint64_t dictionaryGeneration = 0; // store name and the file list were taken
        std::vector<std::wstring> dictionaryFiles;
    };

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnQvInputSupport(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnListDoubleClick(int, LPNMHDR, BOOL&);
    LRESULT OnListClick(int, LPNMHDR, BOOL&);
    LRESULT OnGetDispInfo(int, LPNMHDR, BOOL&);

    void InsertSelected();
    void OnGatheringDone();
    // Shows the gathered candidates; step follows the stage reached, for a failure report.
    void ShowGathered(int& step);
    // Where the popup goes for a point under the word: on the virtual screen, or above the line.
    POINT PlacePopup(POINT screen) const;
    void RebuildList();
    // The list is built a few pages at once; the rest follows in slices while the thread is idle
    // (a timer, which waits for input and painting). MergeUpTo merges on until the list holds
    // the row (or all of it); ShowMerged tells the list control what has been merged.
    void MergeUpTo(int32_t index);
    void ShowMerged();
    // Runs a merge step from a key or the timer. A failure (memory ran short) stops the merge:
    // the rows shown so far stay to be chosen, and the report waits for the message loop.
    template <class Step>
    void MergeGuarded(Step step);
    // The rows the list control shows.
    int ShownCount() const { return static_cast<int>(m_order.size()); }
    void FitColumn();
    bool HasComposition();
    // The list holds one word, and it is the prefix exactly.
    bool IsOnlyThePrefix() const;
    void AcceptStep();
    void InstallHooks();
    void RemoveHooks();
    void SelectItem(int index);
    // Selects the last row merged and shows it, noting where that left the list's top row.
    void FollowEnd();
    int RowsPerPage();
    CQVFormat* GetViewFormat() const;

    // One step of the gathering for the request; the next state, or -1 when the step was
    // overtaken (a newer generation) and nothing may change.
    int32_t RunStep(int32_t state, const Request& request);

    IQVCompletionDocuments* m_documents;
public:
    // A document is closed: the words kept of it go (from its frame's thread, when it closes).
    static void ForgetDocumentWords(uint64_t id);

private:
    // The words of open documents picked by earlier gatherings of any window, one entry per
    // document with the state it was picked in; used again while its document is unchanged.
    // Shared by the builders of every window and the closing frames; guarded by s_keptLock,
    // which is taken before the current document store's lock (a closed document is looked up
    // there under it).
    struct KeptWords {
        QV_COMPLETION_DOCUMENT document;
        std::shared_ptr<const CQVKeywordTable> words;
    };
    static std::mutex s_keptLock;
    static std::vector<KeptWords> s_keptWords;
    HandleWaitThread m_worker;
    HANDLE m_builderEvent = nullptr;
    std::mutex m_lock;
    Request m_request;         // guarded by m_lock
    QV_COMPLETION_WORDS m_build;  // guarded by m_lock: the words the running gathering collects
    std::atomic<int32_t> m_state{QV_COMPLETION_STATE_DONE};
    std::atomic<bool> m_shown{false};
    std::atomic<unsigned> m_generation{0};
    std::atomic<bool> m_stopping{false};

    // UI thread only.
    ListViewCtrl m_list;
    HIMAGELIST m_images = nullptr;
    HFONT m_font = nullptr;
    CQVEditorView* m_view = nullptr;
    QV_TEXT_POS m_start{};
    POINT m_screen{0, 0};
    bool m_autoInsert = false;
    bool m_enterHeld = false;
    bool m_hooked = false;
    std::wstring m_prefix;
    QV_COMPLETION_WORDS m_words;  // what the last finished gathering handed over
    bool m_classContext = false;
    uint32_t m_flag = 0;
    CQVCompletionList m_candidates{1};
    std::vector<int32_t> m_order;  // rows of the list: indexes into m_candidates
    // Up from the top of a list still being merged selects the last row merged; the selection
    // then follows the list's end until the merge is whole.
    bool m_followEnd = false;
    // The list's top row as the following left it: another top row means the user scrolled the
    // list (wheel or scroll bar), which ends the following as a click does.
    int m_followTop = -1;
    std::exception_ptr m_mergeFault;  // a merge failure not yet reported
    std::exception_ptr m_keyFault;    // a key's failure not yet reported
    std::exception_ptr m_clickFault;  // a click's failure not yet reported
};
