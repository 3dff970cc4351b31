// What the outline bar and pane tests share: a host window, message pumping, and pictures of the
// bar's entries, its mirror and the pane's tree.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>
#include "base/SingleLock.h"
#include "panes/CQVOutlineBar.h"
#include "panes/CQVOutlineForm.h"
#include "platform/WindowImpl.h"
#include "tests/outline/OutlineTestSupport.h"
#include "tests/support/TestLayout.h"
#include "view/CQVEditorView.h"

// A plain top-level window the bar or the form lives in.
class OutlineHostWindow : public WindowImpl<OutlineHostWindow> {
public:
    VM_BEGIN_MSG_MAP(OutlineHostWindow)
    VM_END_MSG_MAP()
};

inline void PumpOutline()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

inline std::string Narrow(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// The bar's entries, "|"-separated.
inline std::string BarEntries(CQVOutlineBar& bar)
{
    std::string s;
    for (const std::wstring& text : bar.GetCombo().GetTexts())
        s += (s.empty() ? "" : "|") + Narrow(text);
    return s;
}

// What the bar should show for the outline now: its major items' captions in preorder.
inline void ExpectedBarEntries(CQVDocument& doc, const CQVOutlineItem& item, std::string& s)
{
    for (const CQVOutlineItem* child : item.children) {
        if (!child->minor)
            s += (s.empty() ? "" : "|") + Narrow(CQVOutlineBar::GetLineCaption(doc, child->line));
        ExpectedBarEntries(doc, *child, s);
    }
}

inline std::string TreeShape(const CQVOutlineItem& item);

// What the bar should show for the outline now: its entries and the shape of its mirror.
inline void ExpectedBar(OutlineDoc& d, std::string& entries, std::string& shape)
{
    CSingleLock lock(d.Outline().GetLock());
    ExpectedBarEntries(d.doc, *d.Outline().GetRoot(), entries);
    shape = TreeShape(*d.Outline().GetRoot());
}

// The shape of the bar's mirror or of an outline tree: "(" children ")" with "*" for minor items.
inline std::string MirrorShape(const QV_OUTLINE_BAR_NODE& node)
{
    std::string s;
    for (const auto& child : node.children)
        s += std::string(child->minor ? "*" : "o") + (child->children.empty() ? "" : "(" + MirrorShape(*child) + ")");
    return s;
}
inline std::string TreeShape(const CQVOutlineItem& item)
{
    std::string s;
    for (const CQVOutlineItem* child : item.children)
        s += std::string(child->minor ? "*" : "o") + (child->children.empty() ? "" : "(" + TreeShape(*child) + ")");
    return s;
}

// A picture of a tree control's items under parent: caption, image and children; siblings in
// the order shown, or sorted when the order is the tree's own alphabetical one.
inline std::string TreePicture(HWND tree, HTREEITEM parent, bool sortSiblings)
{
    std::vector<std::string> items;
    for (HTREEITEM item = TreeView_GetChild(tree, parent); item; item = TreeView_GetNextSibling(tree, item)) {
        wchar_t text[512] = L"";
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 512;
        TreeView_GetItem(tree, &data);
        std::string s = Narrow(text) + "#" + std::to_string(data.iImage);
        const std::string children = TreePicture(tree, item, sortSiblings);
        if (!children.empty())
            s += "(" + children + ")";
        items.push_back(s);
    }
    if (sortSiblings)
        std::sort(items.begin(), items.end());
    std::string s;
    for (const std::string& item : items)
        s += (s.empty() ? "" : " ") + item;
    return s;
}

// The paths of the nodes whose children are loaded, parents first.
inline void LoadedPaths(const CQVOutlineForm& form, const QV_OUTLINE_NODE& node, QVOutlinePath path,
                        std::vector<QVOutlinePath>& paths)
{
    for (size_t i = 0; i < node.children.size(); ++i) {
        const QV_OUTLINE_NODE* child = node.children[i];
        if (!child || !child->loaded)
            continue;
        QVOutlinePath at = path;
        at.push_back(static_cast<int32_t>(i));
        paths.push_back(at);
        LoadedPaths(form, *child, at, paths);
    }
}

// Loads the children of the node at the path (its parents are loaded already).
inline bool ExpandPath(CQVOutlineForm& form, const QVOutlinePath& path)
{
    const QV_OUTLINE_NODE* node = &form.GetRootNode();
    for (int32_t index : path) {
        if (static_cast<size_t>(index) >= node->children.size() || !node->children[static_cast<size_t>(index)])
            return false;
        node = node->children[static_cast<size_t>(index)];
    }
    TreeView_Expand(form.GetTree(), node->item, TVE_EXPAND);
    return node->loaded;
}

// A document outlined by braces with its text, and a view of it (no window): what a jump or a
// selection moves.
struct BraceOutlineView {
    // The file type outlines by braces: its file says so.
    TestLayout layout{0, 4,
                      "[Outline]\r\nFlag=" +
                          std::to_string(static_cast<int32_t>(0x08u | (uint32_t(QV_OUTLINE_TYPE_BRACE) << 24))) +
                          "\r\n"};
    CQVOutline* outline = nullptr;
    CQVEditorView view;

    explicit BraceOutlineView(const std::wstring& text)
    {
        layout.SetText(text);
        outline = dynamic_cast<CQVOutline*>(layout.document.GetOutline());
        if (outline)
            outline->Build(1);
        view.SetDocument(&layout.document);
        view.AttachArea(&layout.area);
    }
    int32_t CaretLine() { return view.GetCursor().GetCaret().line; }
};
