// CQVOutlineBar: the mirror of the outline, its entries, and the bar's window.
#include "panes/CQVOutlineBar.h"
#include <algorithm>
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "resources/PaneIds.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVEditorView.h"

namespace {

// Major items of a subtree, the node itself included.
int CountMajor(const QV_OUTLINE_BAR_NODE& node)
{
    // A minor node adds nothing for itself, but its major descendants still count: a minor node
    // with two major leaves gives 2. PathToIndex and IndexToPath use the sum to step over a whole
    // subtree, so it has to follow the same rule as FillEntries.
    int count = node.minor ? 0 : 1;
    for (const auto& child : node.children)
        count += CountMajor(*child);
    return count;
}

}  // namespace

CQVOutlineBar::CQVOutlineBar() = default;

CQVOutlineBar::~CQVOutlineBar()
{
    // The window has to go while this class's members and handlers still exist: WM_DESTROY then
    // reaches OnDestroy, which takes the bar off the outline's eventers.
    if (m_hWnd)
        DestroyWindow();
}

UINT CQVOutlineBar::GetTemplateId() const
{
    return IDD_OUTLINE_BAR;
}

std::wstring CQVOutlineBar::GetLineCaption(CQVDocument& document, int32_t line)
{
    CSingleLock lock(document.GetLock());
    const wchar_t* text = document.GetLineText(line);
    const int32_t length = document.GetLineLength(line);
    if (!text || length <= 0)
        return L"( 空行 )";
    return std::wstring(text, static_cast<size_t>(length));
}

// ---- The window --------------------------------------------------------------------------------

LRESULT CQVOutlineBar::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_outline = m_document ? dynamic_cast<CQVOutline*>(m_document->GetOutline()) : nullptr;
    RECT empty{};
    m_combo.Create(m_hWnd, &empty, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, kComboId);
    m_combo.EnableWindow(FALSE);
    if (m_outline) {
        // Registering comes before the pending test, so a rebuild that ends between the two is
        // reported by the outline itself. At worst two REBUILT events arrive, and the second only
        // makes the mirror afresh.
        m_outline->AddEventer(this);
        // A tree built before the bar came (another window on the document) is shown at once.
        if (!m_outline->IsRebuildPending())
            m_events.Post(m_hWnd, {QV_OUTLINE_EVENT_REBUILT, {}});
    }
    return TRUE;
}

LRESULT CQVOutlineBar::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_combo.m_hWnd)
        m_combo.SetWindowPos(nullptr, 2, 2, LOWORD(lParam) - 4, HIWORD(lParam) - 4, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT CQVOutlineBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_combo.m_hWnd)
        m_combo.DestroyWindow();
    // Leaving the outline comes before emptying the queue, or an event delivered in between would
    // stay in it.
    if (m_outline)
        m_outline->RemoveEventer(this);
    m_outline = nullptr;
    m_events.Clear();
    handled = FALSE;
    return 0;
}

LRESULT CQVOutlineBar::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    Jump();
    return 0;
}

// ---- Events ------------------------------------------------------------------------------------

void CQVOutlineBar::OnOutlineEvent(const QV_OUTLINE_EVENT& event)
{
    m_events.Deliver(m_hWnd, event);
}

LRESULT CQVOutlineBar::OnQvOutline(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    QV_OUTLINE_EVENT event;
    if (!m_events.Take(wParam, lParam, event) || !m_outline)
        return 0;
    // Held for the whole switch, so that the tree stays still while paths are resolved and lines
    // are read. GetLineCaption takes the document's lock inside it, so code that needs both must
    // keep this order: outline, then document.
    CSingleLock lock(m_outline->GetLock());
    switch (event.kind) {
    case QV_OUTLINE_EVENT_REBUILT:
    case QV_OUTLINE_EVENT_UPDATED:
        // FillEntries appends to the mirror, so the mirror has to start empty. The combo box keeps
        // its entries here, because Refresh reuses those that still fit.
        m_mirror.children.clear();
        Refresh();
        SelectCaretItem();
        if (event.kind == QV_OUTLINE_EVENT_REBUILT)
            m_combo.EnableWindow(TRUE);
        break;
    case QV_OUTLINE_EVENT_INSERTED: InsertItem(event.path); break;
    case QV_OUTLINE_EVENT_CHANGED: UpdateItem(event.path); break;
    case QV_OUTLINE_EVENT_REMOVED: RemoveItem(event.path); break;
    case QV_OUTLINE_EVENT_CLEARED:
        m_combo.Clear();
        m_mirror.children.clear();
        m_combo.Invalidate();
        break;
    default: break;
    }
    return 0;
}

// ---- The mirror and the entries ----------------------------------------------------------------

void CQVOutlineBar::Refresh()
{
    int k = 0;
    FillEntries(*m_outline->GetRoot(), m_mirror, k);
    // k is now the number of major items; entries from there on are left from a longer tree. With
    // 5 old entries and 3 major items, index 3 is deleted twice.
    while (m_combo.GetCount() > k)
        m_combo.DeleteString(k);
    m_combo.Invalidate();
}

// Walks the tree in preorder, with k passed by reference through the recursion as the next entry
// index. A minor item gets a mirror node but no entry, and its children are still walked.
// PathToIndex counts in the same order, which keeps entries and mirror matched.
void CQVOutlineBar::FillEntries(const CQVOutlineItem& item, QV_OUTLINE_BAR_NODE& node, int& k)
{
    for (const CQVOutlineItem* child : item.children) {
        auto made = std::make_unique<QV_OUTLINE_BAR_NODE>();
        made->minor = child->minor;
        QV_OUTLINE_BAR_NODE& next = *made;
        node.children.push_back(std::move(made));
        if (!child->minor) {
            const uint64_t stamp = static_cast<uint32_t>(child->stamp);
            const std::wstring caption = GetLineCaption(*m_document, child->line);
            // An entry is kept only when it shows this very text: lines never edited since the
            // load all carry stamp 0, so the stamp alone cannot tell them apart.
            const bool keep = k < m_combo.GetCount() && m_combo.m_data[static_cast<size_t>(k)] == stamp &&
                              m_combo.GetText(k) == caption;
            if (!keep) {
                if (k < m_combo.GetCount())
                    m_combo.DeleteString(k);
                m_combo.InsertString(k, caption);
                m_combo.m_data[static_cast<size_t>(k)] = stamp;
            }
            ++k;
        }
        FillEntries(*child, next, k);
    }
}

int CQVOutlineBar::PathToIndex(const QVOutlinePath& path) const
{
    // Take A and B as major top-level items, A holding a minor x and a major y. Path {1} counts
    // A's subtree (2) and B, giving 3 - 1 = 2. Path {0, 0} counts A alone, as x adds nothing, and
    // gives 0, A's entry.
    int count = 0;
    const QV_OUTLINE_BAR_NODE* node = &m_mirror;
    for (int32_t index : path) {
        if (index < 0 || static_cast<size_t>(index) >= node->children.size())
            break;
        for (int32_t c = 0; c < index; ++c)
            count += CountMajor(*node->children[static_cast<size_t>(c)]);
        node = node->children[static_cast<size_t>(index)].get();
        if (!node->minor)
            ++count;
    }
    return count - 1;
}

QVOutlinePath CQVOutlineBar::IndexToPath(int index) const
{
    if (index < 0)
        return {};
    QVOutlinePath path;
    const QV_OUTLINE_BAR_NODE* node = &m_mirror;
    // With a first item A holding a minor x and a major y, index 1 is below A's count of 2, so the
    // walk enters A and left falls to 0. x is passed over, having no major items, and y is
    // returned as {0, 1}.
    int left = index;  // major items still to pass
    while (true) {
        bool descended = false;
        for (size_t c = 0; c < node->children.size(); ++c) {
            const QV_OUTLINE_BAR_NODE& child = *node->children[c];
            const int inside = CountMajor(child);
            if (left >= inside) {
                left -= inside;
                continue;
            }
            path.push_back(static_cast<int32_t>(c));
            if (!child.minor) {
                if (left == 0)
                    return path;
                --left;
            }
            node = &child;
            descended = true;
            break;
        }
        // Only an index past the last major item gets here, at the top level: a subtree is entered
        // only when left is below its count.
        if (!descended)
            return {};
    }
}

QV_OUTLINE_BAR_NODE* CQVOutlineBar::NodeAt(const QVOutlinePath& path, size_t depth)
{
    // Depth 0 gives the mirror's root, which stands for no item. Unlike in PathToIndex, a bad
    // index gives null instead of the part reached, so a path outside the mirror changes nothing.
    QV_OUTLINE_BAR_NODE* node = &m_mirror;
    for (size_t d = 0; d < depth && d < path.size(); ++d) {
        const int32_t index = path[d];
        if (index < 0 || static_cast<size_t>(index) >= node->children.size())
            return nullptr;
        node = node->children[static_cast<size_t>(index)].get();
    }
    return node;
}

void CQVOutlineBar::SelectPath(QVOutlinePath path)
{
    if (path.empty())
        path = {0};
    m_combo.SetSelection(PathToIndex(path));
}

void CQVOutlineBar::SelectCaretItem()
{
    CQVEditorView* view = m_frame ? m_frame->GetActiveView() : nullptr;
    if (!view || !m_outline)
        return;
    SelectPath(m_outline->FindItemPath(view->GetCursor().GetCaret().line));
}

void CQVOutlineBar::OnCaretMoved(const QV_TEXT_POS& position)
{
    if (m_outline)
        SelectPath(m_outline->FindItemPath(position.line));
}

void CQVOutlineBar::Jump()
{
    const QVOutlinePath path = IndexToPath(m_combo.m_selection);
    if (path.empty() || !m_outline)
        return;
    int32_t line;
    {
        // The path comes from the mirror, which can lag behind the tree until queued events are
        // handled, so the item may be gone. The line is copied and the lock released before the
        // view moves.
        CSingleLock lock(m_outline->GetLock());
        const CQVOutlineItem* item = m_outline->GetItemFromPath(path);
        if (!item)
            return;
        line = item->line;
    }
    CQVEditorView* view = m_frame ? m_frame->GetActiveView() : nullptr;
    if (!view)
        return;
    if (view->GetCursor().GetCaret().line != line)
        view->GoToLineColumn(line, 0);
    view->SetFocus();
}

void CQVOutlineBar::InsertItem(const QVOutlinePath& path)
{
    if (path.empty())
        return;
    const CQVOutlineItem* item = m_outline->GetItemFromPath(path);
    QV_OUTLINE_BAR_NODE* parent = NodeAt(path, path.size() - 1);
    if (!item || !parent)
        return;
    auto node = std::make_unique<QV_OUTLINE_BAR_NODE>();
    node->minor = item->minor;
    // An index beyond the mirror's children is clamped: 7 among 3 children becomes 3, a negative
    // one 0. The entry is then counted from this place, not from the event's path.
    const size_t at = std::min(static_cast<size_t>(std::max(path.back(), 0)), parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<ptrdiff_t>(at), std::move(node));
    if (item->minor)
        return;
    QVOutlinePath placed(path.begin(), path.end() - 1);
    placed.push_back(static_cast<int32_t>(at));
    const int entry = PathToIndex(placed);
    m_combo.InsertString(entry, GetLineCaption(*m_document, item->line));
    m_combo.m_data[static_cast<size_t>(entry)] = static_cast<uint32_t>(item->stamp);
    // The selected entry keeps its item.
    if (m_combo.m_selection >= entry)
        m_combo.SetSelection(m_combo.m_selection + 1);
    m_combo.Invalidate();
}

void CQVOutlineBar::UpdateItem(const QVOutlinePath& path)
{
    const CQVOutlineItem* item = path.empty() ? nullptr : m_outline->GetItemFromPath(path);
    QV_OUTLINE_BAR_NODE* node = item ? NodeAt(path, path.size()) : nullptr;
    if (!node || node == &m_mirror)
        return;
    // Computed while the mirror still holds the old minor flag. For a major node this is its own
    // entry; for a minor one it is the last entry before it, so a new entry goes to i + 1. With no
    // major item before, i is -1 and the entry lands at 0.
    const int i = PathToIndex(path);
    const uint64_t stamp = static_cast<uint32_t>(item->stamp);
    if (!node->minor && !item->minor) {
        m_combo.DeleteString(i);
        m_combo.InsertString(i, GetLineCaption(*m_document, item->line));
        m_combo.m_data[static_cast<size_t>(i)] = stamp;
        m_combo.SetSelection(i);
    } else if (!node->minor && item->minor) {
        m_combo.DeleteString(i);
        m_combo.SetSelection(std::max(i - 1, 0));
        node->minor = 1;
    } else if (node->minor && !item->minor) {
        m_combo.InsertString(i + 1, GetLineCaption(*m_document, item->line));
        m_combo.m_data[static_cast<size_t>(i + 1)] = stamp;
        m_combo.SetSelection(i + 1);
        node->minor = 0;
    }
    m_combo.Invalidate();
}

void CQVOutlineBar::RemoveItem(const QVOutlinePath& path)
{
    if (path.empty())
        return;
    QV_OUTLINE_BAR_NODE* parent = NodeAt(path, path.size() - 1);
    const int32_t index = path.back();
    if (!parent || index < 0 || static_cast<size_t>(index) >= parent->children.size())
        return;
    const int majors = CountMajor(*parent->children[static_cast<size_t>(index)]);
    // The count and this index must both be read before the erase, which takes the node out of the
    // mirror.
    const int last = PathToIndex(path);  // the node's own entry when it is major
    parent->children.erase(parent->children.begin() + index);
    // A removed item has no children: at most its own entry goes.
    if (majors > 0) {
        m_combo.DeleteString(last);
        if (m_combo.m_selection > last)
            m_combo.SetSelection(m_combo.m_selection - 1);
    }
    m_combo.Invalidate();
}
