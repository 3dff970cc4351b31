// CQVOutlineForm: the outline pane's form. It shows the outline of the frame's active document as
// a tree that follows the document (half a second after another document window becomes active)
// and its caret, jumps to an item on a run, selects an item's text or brace block, collapses and
// expands branches, groups the top-level items by the class before "::" in their line, sorts them
// by caption, hides items whose line does not match the filter expression, and switches the
// outline's analysis type.
//
// The tree mirrors the outline: each shown item has a QV_OUTLINE_NODE (the tree item's data),
// whose child list has one entry per child of the outline item (null where the filter hides it)
// once its children are loaded, on first expansion; the root node's list always has one entry
// per top-level item. The outline's events keep the mirror in step.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "base/CUpdateCmdUI.h"
#include "document/QVTextPos.h"
#include "outline/CQVOutlineEventer.h"
#include "panes/CQVForm.h"
#include "panes/IQVPaneHost.h"
#include "panes/QVOutlineEventQueue.h"
#include "resources/PaneIds.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVTreeViewCtrl.h"

class CQVDocument;
class CQVOutline;
class CQVOutlineItem;
struct QV_OUTLINE_CLASS_GROUP;

// One outline item shown in the tree; freed when its tree item is deleted.
struct QV_OUTLINE_NODE {
    HTREEITEM item = nullptr;
    QV_OUTLINE_CLASS_GROUP* group = nullptr;
    int32_t stamp = 0;
    int32_t minor = 0;
    bool loaded = false;                    // the children were inserted (first expansion)
    std::wstring caption;                   // what the tree item shows
    std::vector<QV_OUTLINE_NODE*> children;  // by the outline item's child index; null: hidden
};

// The top-level items of one class name while the pane groups by class.
struct QV_OUTLINE_CLASS_GROUP {
    HTREEITEM item = nullptr;
    std::vector<QV_OUTLINE_NODE*> nodes;  // in the order they were placed
    int count = 0;                        // how many of nodes the last update counted
};

// Threads: the window, the tree and the mirror belong to the UI thread of the pane's main frame.
// OnOutlineEvent may run on a document's worker (rebuilds); m_events takes the events to the
// form's thread. The attached outline's lock is held while the tree is changed from it.
class CQVOutlineForm : public CQVForm,
                       public CUpdateCmdUI<CQVOutlineForm>,
                       public CIdleHandler,
                       public CQVOutlineEventer {
public:
    static constexpr UINT_PTR kFollowTimer = 1;
    static constexpr UINT kFollowDelayMs = 500;

    explicit CQVOutlineForm(IQVPaneHost* host = nullptr);
    ~CQVOutlineForm() override;

    void FocusMainControl() override;
    HMENU GetDropDownMenu(UINT commandId) override;
    BOOL OnIdle() override;
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    void OnOutlineEvent(const QV_OUTLINE_EVENT& event) override;

    // ---- What the frame calls ----
    // The active document window changed: the pane follows it half a second later, and does not
    // follow the caret until then.
    void RequestFollow();
    // The caret of a view of the document moved.
    void OnCaretMoved(CQVDocument* document, const QV_TEXT_POS& position);
    // The last window of the document closes: the pane lets go of its outline.
    void DetachOutline(CQVDocument* document);
    // Shows the outline of the active view's document.
    void FollowActiveDocument();

    // ---- The mirror ----
    // Shows the document's outline (nothing when it shows it already).
    void AttachDocument(CQVDocument* document);
    CQVDocument* GetDocument() const { return m_document; }
    CQVOutline* GetOutline() const { return m_outline; }
    // Empties the tree and fills the top level again, then selects the caret's item.
    void Rebuild();
    // A new filter text (a regular expression, case ignored): false when it is the same.
    bool SetFilter(const std::wstring& text);
    const std::wstring& GetFilter() const { return m_filter; }
    // The path of a tree item; empty for a class group.
    QVOutlinePath GetNodePath(HTREEITEM item) const;
    void SelectPath(QVOutlinePath path);
    void ReselectCaretItem();
    // Moves the caret to the item's line and the focus to the view.
    void JumpToItem(HTREEITEM item);
    // Selects from the start of the item's line to the start of the next item's line, or of its
    // block's last line, caret at the top.
    void SelectItemText(HTREEITEM item) { SelectItemRange(item, false); }
    void SelectBraceBlock(HTREEITEM item) { SelectItemRange(item, true); }
    void ExpandRecursive(HTREEITEM item, bool expand);
    CQVTreeViewCtrl& GetTree() { return m_tree; }
    const QV_OUTLINE_NODE& GetRootNode() const { return m_root; }
    // The caption an item gets: its line through the outline's display forms, trimmed; "( 空行 )"
    // for an empty one.
    std::wstring GetItemCaption(const CQVOutlineItem& item) const;
    bool IsFiltered(const CQVOutlineItem& item) const;
    bool IsFollowPending() const { return m_followPending; }

    VM_BEGIN_MSG_MAP(CQVOutlineForm)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVOutlineForm>)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_QV_OUTLINE_EVENT, OnQvOutline)
        VM_MESSAGE_HANDLER(WM_QV_COMBO_KEY, OnComboKey)
        VM_COMMAND_HANDLER(IDC_OUTLINE_FILTER, CBN_SELCHANGE, OnFilterSelChange)
        VM_COMMAND_RANGE_HANDLER(ID_OUTLINE_SORT, ID_OUTLINE_TYPE_SPACE, OnOutlineCommand)
        VM_NOTIFY_CODE_HANDLER(TBN_DROPDOWN, OnToolbarDropDown)
        VM_NOTIFY_HANDLER(IDC_OUTLINE_TREE, TVN_DELETEITEMW, OnDeleteItem)
        VM_NOTIFY_HANDLER(IDC_OUTLINE_TREE, TVN_ITEMEXPANDINGW, OnItemExpanding)
        VM_NOTIFY_HANDLER(IDC_OUTLINE_TREE, QV_TVN_RUN, OnRun)
        VM_NOTIFY_HANDLER(IDC_OUTLINE_TREE, NM_RCLICK, OnRightClick)
        VM_CHAIN_MSG_MAP(CQVForm)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled);
    LRESULT OnQvOutline(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnComboKey(UINT, WPARAM key, LPARAM, BOOL&);
    LRESULT OnFilterSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnOutlineCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnToolbarDropDown(int, NMHDR* header, BOOL& handled);
    LRESULT OnDeleteItem(int, NMHDR* header, BOOL&);
    LRESULT OnItemExpanding(int, NMHDR* header, BOOL&);
    LRESULT OnRun(int, NMHDR*, BOOL&);
    LRESULT OnRightClick(int, NMHDR*, BOOL&);

    void MakeToolBar();
    void ApplyEvent(const QV_OUTLINE_EVENT& event);
    void SetAnalysisType(int32_t type);
    void ApplyFilterText(const std::wstring& text);
    void ShowContextMenu();
    void Detach();
    // Empties the tree, the groups and the root's child list.
    void Empty();
    // Moves the caret over two positions: the anchor at end, the caret at start.
    void SelectLines(int32_t start, int32_t end);
    void SelectItemRange(HTREEITEM item, bool braceBlock);

    // Mirror operations (under the outline's lock).
    QV_OUTLINE_NODE* InsertNode(HTREEITEM parent, HTREEITEM after, const CQVOutlineItem& item,
                                QV_OUTLINE_CLASS_GROUP* group);
    void FillTopLevel();
    QV_OUTLINE_CLASS_GROUP* GetClassGroup(const CQVOutlineItem& item);
    void ResetGroupCounts();
    void PruneGroups();
    void SortGroups();
    void SortRootChildren();
    void SortChildren(HTREEITEM parent, const std::vector<QV_OUTLINE_NODE*>& nodes);
    void RestoreChildOrder(HTREEITEM parent, const std::vector<QV_OUTLINE_NODE*>& nodes);
    void SetItemLook(QV_OUTLINE_NODE& node, const CQVOutlineItem& item);
    void ResetChildren(QV_OUTLINE_NODE& node);
    void LoadChildren(QV_OUTLINE_NODE& node);
    void UpdateTopLevel();
    void UpdateChildren(QV_OUTLINE_NODE& node, const CQVOutlineItem& item);
    // The tree item after which a node goes: the nearest shown node before index in the list.
    HTREEITEM AfterShown(const std::vector<QV_OUTLINE_NODE*>& nodes, size_t index, QV_OUTLINE_CLASS_GROUP* group) const;
    void DeleteNodeItem(QV_OUTLINE_NODE* node);
    void LeaveGroup(QV_OUTLINE_NODE* node);
    // The node at the path, walking loaded nodes; parentOut gets its parent node.
    QV_OUTLINE_NODE* NodeAt(const QVOutlinePath& path, QV_OUTLINE_NODE** parentOut) const;
    // The node whose child list holds the path's last index (the root node for a top-level
    // path), or null when the path leaves the shown nodes.
    QV_OUTLINE_NODE* ParentNodeOf(const QVOutlinePath& path) const;
    // The same, only when that list is loaded and holds the index.
    QV_OUTLINE_NODE* ListingParentOf(const QVOutlinePath& path) const;
    void InsertAtPath(const QVOutlinePath& path);
    void UpdateAtPath(const QVOutlinePath& path);
    void RemoveAtPath(const QVOutlinePath& path);
    void FixExpandButton(HTREEITEM item) const;
    QV_OUTLINE_NODE* NodeOf(HTREEITEM item) const;

    IQVPaneHost* const m_host;
    CQVTreeViewCtrl m_tree;
    CQVComboBox m_filterBox;
    HWND m_label = nullptr;
    CQVToolbar m_toolBar;
    HWND m_rebar = nullptr;
    HIMAGELIST m_treeImages = nullptr;  // owned

    CQVDocument* m_document = nullptr;
    CQVOutline* m_outline = nullptr;
    std::wstring m_filter;
    QVOutlineEventQueue m_events;
    QV_OUTLINE_NODE m_root;
    std::map<std::wstring, std::unique_ptr<QV_OUTLINE_CLASS_GROUP>> m_groups;
    bool m_busy = false;           // the pane moves the caret itself: its notices are ignored
    bool m_followPending = false;  // a follow is due: caret moves are not followed until then
    HTREEITEM m_contextItem = nullptr;
};
