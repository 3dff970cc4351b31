// CQVOutlineBar: the thin bar above a document window's editor that lists the document's major
// outline items (those not minor) in tree order in a lite combo box, selects the entry of the
// item that holds the caret as it moves, and moves the caret to the item chosen. It mirrors the
// outline's shape, so that it can turn item paths into entry indexes and back, and follows the
// outline's events.
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "document/QVTextPos.h"
#include "outline/CQVOutlineEventer.h"
#include "panes/QVOutlineEventQueue.h"
#include "platform/DialogImpl.h"
#include "widgets/CQVLiteComboBox.h"

class CQVDocument;
class CQVOutline;
class CQVOutlineItem;
class IQVViewFrame;

// One outline item in the bar's mirror: whether it is minor, and its children in the outline's
// order.
struct QV_OUTLINE_BAR_NODE {
    int32_t minor = 0;
    std::vector<std::unique_ptr<QV_OUTLINE_BAR_NODE>> children;
};

// Threads: the window, the mirror and the combo box belong to the UI thread of the document
// window. OnOutlineEvent may run on the document's worker (rebuilds); m_events takes the events
// to the window's thread. The outline's lock is taken while the bar walks the outline.
class CQVOutlineBar : public DialogImplRoot, public CQVOutlineEventer {
public:
    static constexpr int kComboId = 1151;

    CQVOutlineBar();
    ~CQVOutlineBar() override;
    CQVOutlineBar(const CQVOutlineBar&) = delete;
    CQVOutlineBar& operator=(const CQVOutlineBar&) = delete;

    // Set before the window is made: the document shown and the frame whose active view the
    // bar follows and moves.
    void SetDocument(CQVDocument* document) { m_document = document; }
    void SetFrame(IQVViewFrame* frame) { m_frame = frame; }
    HWND Create(HWND parent) { return DialogImplRoot::Create(parent); }

    // The caret of the frame's view moved: its item's entry is selected.
    void OnCaretMoved(const QV_TEXT_POS& position);
    void OnOutlineEvent(const QV_OUTLINE_EVENT& event) override;

    // The entry index of the item at the path: the major items counted in preorder up to and
    // including it, less one; a minor item gives the last major entry before it (-1 for none).
    // A path that leaves the mirror counts what it reached.
    int PathToIndex(const QVOutlinePath& path) const;
    // The path of the index-th major item in preorder; empty for none.
    QVOutlinePath IndexToPath(int index) const;
    // Selects the entry of the path's item (an empty path: the first top-level item).
    void SelectPath(QVOutlinePath path);
    // The entry chosen: the caret goes to its item's line and the view takes the focus.
    void Jump();

    CQVLiteComboBox& GetCombo() { return m_combo; }
    const QV_OUTLINE_BAR_NODE& GetMirror() const { return m_mirror; }
    // An entry's text: the item line's whole text, or "( 空行 )" for an empty line.
    static std::wstring GetLineCaption(CQVDocument& document, int32_t line);

    VM_BEGIN_MSG_MAP(CQVOutlineBar)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_COMMAND_HANDLER(kComboId, CBN_SELCHANGE, OnSelChange)
        VM_MESSAGE_HANDLER(WM_QV_OUTLINE_EVENT, OnQvOutline)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    VM_END_MSG_MAP()

protected:
    UINT GetTemplateId() const override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnQvOutline(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    // Under the outline's lock: the mirror and the entries made again from the tree.
    void Refresh();
    void FillEntries(const CQVOutlineItem& item, QV_OUTLINE_BAR_NODE& node, int& k);
    void SelectCaretItem();
    // The mirror node at the path, or null.
    QV_OUTLINE_BAR_NODE* NodeAt(const QVOutlinePath& path, size_t depth);
    void InsertItem(const QVOutlinePath& path);
    void UpdateItem(const QVOutlinePath& path);
    void RemoveItem(const QVOutlinePath& path);

    CQVLiteComboBox m_combo;
    CQVDocument* m_document = nullptr;
    IQVViewFrame* m_frame = nullptr;
    CQVOutline* m_outline = nullptr;  // the document's, while the window exists
    QVOutlineEventQueue m_events;
    QV_OUTLINE_BAR_NODE m_mirror;
};
