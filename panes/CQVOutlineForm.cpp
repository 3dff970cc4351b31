// CQVOutlineForm: the form's window, its commands, following the document and the caret, and the
// jumps and selections it makes in the view.
#include "panes/CQVOutlineForm.h"
#include <algorithm>
#include "base/CQVExceptionDlg.h"
#include "base/SingleLock.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "outline/CQVOutline.h"
#include "platform/AppModule.h"
#include "platform/ModuleInstance.h"
#include "platform/WideFormat.h"
#include "view/CQVEditorView.h"

// The host may be null: the places that ask it for the active view test it first and then do
// nothing.
CQVOutlineForm::CQVOutlineForm(IQVPaneHost* host) : CQVForm(IDD_OUTLINE_FORM), m_host(host) {}

CQVOutlineForm::~CQVOutlineForm()
{
    // A tree view does not destroy the image list it is given, so the form has to.
    if (m_treeImages)
        ::ImageList_Destroy(m_treeImages);
}

// ---- Creation and layout -----------------------------------------------------------------------

LRESULT CQVOutlineForm::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    JoinMessageLoop(this);
    m_tree.Subclass(GetDlgItem(IDC_OUTLINE_TREE));
    m_filterBox.Attach(m_hWnd, IDC_OUTLINE_FILTER);
    m_label = GetDlgItem(IDC_OUTLINE_FILTER_LABEL);
    ::SetWindowTextW(m_filterBox.GetEdit().m_hWnd ? m_filterBox.GetEdit().m_hWnd : m_filterBox.m_hWnd, m_filter.c_str());
    LoadToolbarImages(IDR_OUTLINE_TOOLS);
    MakeToolBar();
    TreeView_SetIndent(m_tree, 0);
    m_treeImages = CreateImageListFromBitmap(IDB_OUTLINE_TREE);
    if (m_treeImages)
        TreeView_SetImageList(m_tree, m_treeImages, TVSIL_NORMAL);
    ::SendMessageW(m_filterBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    return TRUE;
}

void CQVOutlineForm::MakeToolBar()
{
    m_rebar = CreateReBar(m_hWnd);
    if (!m_rebar)
        return;
    HIMAGELIST images = ::ImageList_LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_OUTLINE_TOOLS), 16, 1,
                                               RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    // Ties each command to its picture's place in the strip. The whole type button opens the menu,
    // as BTNS_WHOLEDROPDOWN leaves no separate part to click. The number of rows has to agree with
    // buttons, the loop and the count given to Create.
    const struct {
        int image;
        int command;
        BYTE style;
    } order[] = {{0, ID_OUTLINE_GROUP, BTNS_BUTTON},
                 {1, ID_OUTLINE_SORT, BTNS_BUTTON},
                 {2, ID_OUTLINE_TYPE, BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN}};
    TBBUTTON buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        buttons[i].iBitmap = order[i].image;
        buttons[i].idCommand = order[i].command;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = order[i].style;
        buttons[i].iString = -1;
    }
    if (!m_toolBar.Create(m_rebar, 0xE801, images, buttons, 3, TBSTYLE_EX_DRAWDDARROWS))
        return;
    InsertReBarBand(m_rebar, m_toolBar, 0xE801, RBBS_BREAK | RBBS_USECHEVRON, 0);
    AddToolBar(m_toolBar);
}

LRESULT CQVOutlineForm::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    int rebarHeight = 0;
    if (m_rebar) {
        rebarHeight = static_cast<int>(::SendMessageW(m_rebar, RB_GETBARHEIGHT, 0, 0));
        ::MoveWindow(m_rebar, 0, 0, width, rebarHeight, TRUE);
    }
    const int right = width - 2;
    RECT label{}, box{};
    ::GetWindowRect(m_label, &label);
    ::GetWindowRect(m_filterBox, &box);
    const int labelWidth = label.right - label.left, labelHeight = label.bottom - label.top;
    const int boxHeight = box.bottom - box.top;
    // The filter row is anchored to the bottom and the tree takes what is left. At height 300,
    // with a rebar of 26, a label of 13 and a box of 21, the row starts at 277, the label at 281,
    // and the tree runs from 28 for 245 pixels, down to 273.
    const int rowHeight = std::max(labelHeight, boxHeight);
    const int rowTop = height - 2 - rowHeight;
    ::MoveWindow(m_label, 2, rowTop + (rowHeight - labelHeight) / 2, labelWidth, labelHeight, TRUE);
    // A combo box's height is that of its box and its open list together.
    ::MoveWindow(m_filterBox, labelWidth + 2, rowTop, std::max(right - (labelWidth + 2), 0), 250, TRUE);
    ::MoveWindow(m_tree, 2, rebarHeight + 2, std::max(right - 2, 0), std::max(rowTop - 4 - (rebarHeight + 2), 0), TRUE);
    return 0;
}

void CQVOutlineForm::FocusMainControl()
{
    m_tree.SetFocus();
}

HMENU CQVOutlineForm::GetDropDownMenu(UINT commandId)
{
    if (commandId != ID_OUTLINE_TYPE)
        return nullptr;
    // The menu is loaded anew for each call and belongs to the caller, which has to destroy it.
    return ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_OUTLINE_MENU));
}

BOOL CQVOutlineForm::OnIdle()
{
    // The buttons are brought up to date here in idle time, so code that changes the outline, its
    // sorting or its type need not touch the toolbar.
    UpdateToolBar(m_toolBar);
    return FALSE;
}

LRESULT CQVOutlineForm::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    LeaveMessageLoop(this);
    Detach();
    handled = FALSE;
    return 0;
}

// ---- Commands ----------------------------------------------------------------------------------

BOOL CQVOutlineForm::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    switch (id) {
    case ID_OUTLINE_SORT:
        ui->Enable(m_outline != nullptr);
        ui->SetCheck(m_outline && m_outline->GetSort() ? 1 : 0);
        return TRUE;
    case ID_OUTLINE_GROUP:
        ui->Enable(m_outline != nullptr);
        ui->SetCheck(m_outline && m_outline->GetGroupByClass() ? 1 : 0);
        return TRUE;
    case ID_OUTLINE_TYPE:
        ui->Enable(m_outline != nullptr);
        return TRUE;
    case ID_OUTLINE_TYPE_NORMAL:
    case ID_OUTLINE_TYPE_BRACE:
    case ID_OUTLINE_TYPE_SPACE: {
        const int32_t type = id == ID_OUTLINE_TYPE_NORMAL ? QV_OUTLINE_TYPE_NORMAL
                             : id == ID_OUTLINE_TYPE_BRACE ? QV_OUTLINE_TYPE_BRACE
                                                           : QV_OUTLINE_TYPE_SPACE;
        ui->Enable(m_outline != nullptr);
        ui->SetCheck(m_outline && m_outline->GetType() == type ? 1 : 0);
        return TRUE;
    }
    case ID_OUTLINE_JUMP:
    case ID_OUTLINE_SELECT:
        ui->Enable(TRUE);
        return TRUE;
    case ID_OUTLINE_SELECT_BRACE:
        ui->Enable(m_outline && m_outline->GetType() == QV_OUTLINE_TYPE_BRACE);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CQVOutlineForm::OnOutlineCommand(WORD, WORD id, HWND, BOOL& handled)
{
    switch (id) {
    case ID_OUTLINE_GROUP:
        // Grouping and sorting leave the analysis as it is, so only the tree is made again;
        // SetAnalysisType has to build the outline first.
        if (m_outline) {
            m_outline->SetGroupByClass(!m_outline->GetGroupByClass());
            Rebuild();
        }
        break;
    case ID_OUTLINE_SORT:
        if (m_outline) {
            m_outline->SetSort(!m_outline->GetSort());
            Rebuild();
        }
        break;
    case ID_OUTLINE_TYPE_NORMAL: SetAnalysisType(QV_OUTLINE_TYPE_NORMAL); break;
    case ID_OUTLINE_TYPE_BRACE: SetAnalysisType(QV_OUTLINE_TYPE_BRACE); break;
    case ID_OUTLINE_TYPE_SPACE: SetAnalysisType(QV_OUTLINE_TYPE_SPACE); break;
    case ID_OUTLINE_JUMP:
        // m_contextItem is the node ShowContextMenu last found under the mouse, so the context
        // commands act on that node whatever the tree's selection is.
        if (m_contextItem) {
            TreeView_SelectItem(m_tree, m_contextItem);
            JumpToItem(m_contextItem);
        }
        break;
    case ID_OUTLINE_SELECT: SelectItemText(m_contextItem); break;
    case ID_OUTLINE_SELECT_BRACE: SelectBraceBlock(m_contextItem); break;
    case ID_OUTLINE_COLLAPSE_BELOW: ExpandRecursive(m_contextItem, false); break;
    case ID_OUTLINE_EXPAND_BELOW: ExpandRecursive(m_contextItem, true); break;
    case ID_OUTLINE_COLLAPSE_ALL:
    case ID_OUTLINE_EXPAND_ALL:
        for (HTREEITEM item = TreeView_GetRoot(m_tree); item; item = TreeView_GetNextSibling(m_tree, item))
            ExpandRecursive(item, id == ID_OUTLINE_EXPAND_ALL);
        break;
    default:
        handled = FALSE;
        break;
    }
    return 0;
}

void CQVOutlineForm::SetAnalysisType(int32_t type)
{
    // Choosing the current type again costs no analysis. Otherwise the type has to be set before
    // Build, and the tree filled after it.
    if (!m_outline || m_outline->GetType() == type)
        return;
    m_outline->SetType(type);
    m_outline->Build(1);
    Rebuild();
}

LRESULT CQVOutlineForm::OnToolbarDropDown(int, NMHDR* header, BOOL& handled)
{
    auto* drop = reinterpret_cast<NMTOOLBARW*>(header);
    if (header->hwndFrom != m_toolBar.m_hWnd || drop->iItem != ID_OUTLINE_TYPE) {
        handled = FALSE;
        return TBDDRET_DEFAULT;
    }
    HMENU menu = GetDropDownMenu(ID_OUTLINE_TYPE);
    if (!menu)
        return TBDDRET_DEFAULT;
    RECT button{};
    ::SendMessageW(m_toolBar, TB_GETRECT, ID_OUTLINE_TYPE, reinterpret_cast<LPARAM>(&button));
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_toolBar, &corner);
    TrackPopupMenu(::GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y);
    ::DestroyMenu(menu);
    return TBDDRET_DEFAULT;
}

void CQVOutlineForm::ShowContextMenu()
{
    POINT screen{};
    ::GetCursorPos(&screen);
    POINT client = screen;
    ::ScreenToClient(m_tree, &client);
    TVHITTESTINFO hit{};
    hit.pt = client;
    TreeView_HitTest(m_tree, &hit);
    // Submenu 3 serves empty space, 2 a group's heading and 1 an ordinary item. Headings are the
    // nodes without a parent while grouping is on; with grouping off a top-level node gets 1. Hits
    // on the expand button, the indent or beside the label count as empty space.
    int popup = 3;
    if (hit.hItem && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMSTATEICON))) {
        const bool group = m_outline && m_outline->GetGroupByClass() && !TreeView_GetParent(m_tree, hit.hItem);
        popup = group ? 2 : 1;
        m_contextItem = hit.hItem;
    }
    HMENU menu = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_OUTLINE_MENU));
    if (!menu)
        return;
    TrackPopupMenu(::GetSubMenu(menu, popup), TPM_RIGHTBUTTON | TPM_VERPOSANIMATION, screen.x, screen.y);
    ::DestroyMenu(menu);
}

LRESULT CQVOutlineForm::OnRightClick(int, NMHDR*, BOOL&)
{
    ShowContextMenu();
    // Nonzero tells the tree view to skip its own handling of the right click.
    return 1;
}

LRESULT CQVOutlineForm::OnRun(int, NMHDR*, BOOL&)
{
    JumpToItem(TreeView_GetSelection(m_tree));
    return 0;
}

// ---- The filter box ----------------------------------------------------------------------------

void CQVOutlineForm::ApplyFilterText(const std::wstring& text)
{
    if (SetFilter(text))
        m_filterBox.PromoteItem(text, 0);
}

LRESULT CQVOutlineForm::OnComboKey(UINT, WPARAM key, LPARAM, BOOL&)
{
    // Typing alone filters nothing; the text is applied on Enter. A combo box without an edit
    // control of its own is read directly.
    if (key == VK_RETURN) {
        const HWND edit = m_filterBox.GetEdit().m_hWnd ? m_filterBox.GetEdit().m_hWnd : m_filterBox.m_hWnd;
        ApplyFilterText(Window(edit).GetWindowText());
    }
    return 0;
}

LRESULT CQVOutlineForm::OnFilterSelChange(WORD, WORD, HWND, BOOL&)
{
    // At CBN_SELCHANGE the edit does not show the new choice yet, so the text is read from the
    // list.
    const int index = static_cast<int>(::SendMessageW(m_filterBox, CB_GETCURSEL, 0, 0));
    if (index < 0)
        return 0;
    const int length = static_cast<int>(::SendMessageW(m_filterBox, CB_GETLBTEXTLEN, index, 0));
    if (length < 0)
        return 0;
    // One more for the terminator. CB_GETLBTEXTLEN may report more than the real length, so the
    // string is cut at the first null afterwards.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(m_filterBox, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcsnlen(text.c_str(), text.size()));
    ApplyFilterText(text);
    return 0;
}

bool CQVOutlineForm::SetFilter(const std::wstring& text)
{
    if (text == m_filter)
        return false;
    m_filter = text;
    // Without an outline the text is just remembered; AttachDocument replaces it with the filter
    // of the outline it attaches.
    if (m_outline)
        m_outline->SetFilter(text);
    Rebuild();
    return true;
}

// ---- Following the document and the caret --------------------------------------------------------

void CQVOutlineForm::RequestFollow()
{
    if (!m_hWnd)
        return;
    // Each request starts the wait again, so a burst of them leads to one follow after the last.
    // Meanwhile m_followPending keeps OnCaretMoved from selecting in a tree that may be about to
    // change.
    KillTimer(kFollowTimer);
    SetTimer(kFollowTimer, kFollowDelayMs);
    m_followPending = true;
}

LRESULT CQVOutlineForm::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kFollowTimer) {
        handled = FALSE;
        return 0;
    }
    // The flag falls only after the attach, which selects the caret's item itself when the outline
    // changes. A window timer repeats, so it is stopped after its first tick.
    FollowActiveDocument();
    KillTimer(kFollowTimer);
    m_followPending = false;
    return 0;
}

void CQVOutlineForm::FollowActiveDocument()
{
    CQVEditorView* view = m_host ? m_host->GetActiveEditorView() : nullptr;
    CQVDocument* document = view ? view->GetDocument() : nullptr;
    if (document)
        AttachDocument(document);
}

void CQVOutlineForm::Detach()
{
    // Unregistering comes before clearing the queue, or a late event of the old outline could be
    // applied to the next one: an event carries a kind and a path, not its sender.
    if (m_outline)
        m_outline->RemoveEventer(this);
    // What the old outline told is no news of the next one.
    m_events.Clear();
    m_outline = nullptr;
    m_document = nullptr;
    Empty();
}

void CQVOutlineForm::AttachDocument(CQVDocument* document)
{
    CQVOutline* outline = document ? dynamic_cast<CQVOutline*>(document->GetOutline()) : nullptr;
    // The same outline again is left alone, so its nodes are not filled anew. A document with no
    // outline of this class leaves the current one attached.
    if (!outline || outline == m_outline)
        return;
    m_tree.SetRedraw(FALSE);
    Detach();
    {
        // Registering and filling happen under one lock: a change made before it is in the fill,
        // one made after it comes as an event, and none falls between.
        CSingleLock lock(outline->GetLock());
        // The filter belongs to the outline, so the form and its box take over the new one's.
        m_filter = outline->GetFilter();
        if (m_filterBox.m_hWnd) {
            const HWND edit = m_filterBox.GetEdit().m_hWnd ? m_filterBox.GetEdit().m_hWnd : m_filterBox.m_hWnd;
            ::SetWindowTextW(edit, m_filter.c_str());
        }
        outline->AddEventer(this);
        m_outline = outline;
        m_document = document;
        FillTopLevel();
    }
    m_tree.SetRedraw(TRUE);
    ReselectCaretItem();
}

void CQVOutlineForm::DetachOutline(CQVDocument* document)
{
    if (document && m_outline && dynamic_cast<CQVOutline*>(document->GetOutline()) == m_outline)
        Detach();
}

void CQVOutlineForm::OnCaretMoved(CQVDocument* document, const QV_TEXT_POS& position)
{
    // m_busy marks caret moves that the form makes itself; following them would move the tree's
    // selection away from the node just chosen.
    if (!document || document != m_document || m_busy || m_followPending || !m_outline)
        return;
    SelectPath(m_outline->FindItemPath(position.line));
}

void CQVOutlineForm::ReselectCaretItem()
{
    CQVEditorView* view = m_host ? m_host->GetActiveEditorView() : nullptr;
    if (!m_outline || !view || view->GetDocument() != m_document)
        return;
    SelectPath(m_outline->FindItemPath(view->GetCursor().GetCaret().line));
}

// ---- Jumps and selections ----------------------------------------------------------------------

void CQVOutlineForm::JumpToItem(HTREEITEM item)
{
    if (!item || !m_outline)
        return;
    const QVOutlinePath path = GetNodePath(item);
    if (path.empty())
        return;
    CQVEditorView* view = m_host ? m_host->GetActiveEditorView() : nullptr;
    if (!view || view->GetDocument() != m_document)
        return;
    m_busy = true;
    const int32_t line = m_outline->LineFromPath(path);
    if (view->GetCursor().GetCaret().line != line)
        view->GoToLineColumn(line, 0);
    view->SetFocus();
    m_busy = false;
}

void CQVOutlineForm::SelectLines(int32_t start, int32_t end)
{
    CQVEditorView* view = m_host ? m_host->GetActiveEditorView() : nullptr;
    if (!view || view->GetDocument() != m_document)
        return;
    m_busy = true;
    CQVCursor& cursor = view->GetCursor();
    cursor.MoveCaret(MakeTextPos(0, end), false, true, false);
    cursor.MoveCaret(MakeTextPos(0, start), true, true, false);
    m_busy = false;
}

void CQVOutlineForm::SelectItemRange(HTREEITEM item, bool braceBlock)
{
    if (!item || !m_outline || !m_document)
        return;
    QVOutlinePath path = GetNodePath(item);
    if (path.empty())
        return;
    int32_t start = 0, end = 0;
    {
        // Lines are read under the lock but selected after its release, so the view's caret code
        // does not run inside it.
        CSingleLock lock(m_outline->GetLock());
        const CQVOutlineItem* own = m_outline->GetItemFromPath(path);
        if (!own)
            return;
        start = own->line;
        const int32_t last = m_document->GetLineCount() - 1;
        if (braceBlock) {
            end = own->closeLine >= 0 ? own->closeLine + 1 : last;
        } else {
            // The next item: the next sibling, else the next sibling of the nearest parent that
            // has one (the top level excepted).
            ++path.back();
            const CQVOutlineItem* next = m_outline->GetItemFromPath(path);
            // For {1, 0, 2} the tries are {1, 0, 3}, then {1, 1}, then {2}. Once the path is down
            // to one index and that finds nothing, the range goes to the document's last line.
            while (!next && path.size() >= 2) {
                path.pop_back();
                ++path.back();
                next = m_outline->GetItemFromPath(path);
            }
            end = next ? next->line : last;
        }
    }
    SelectLines(start, end);
}

void CQVOutlineForm::ExpandRecursive(HTREEITEM item, bool expand)
{
    if (!item)
        return;
    // Children are looked up only after the item is expanded, so nodes added while it opens are
    // visited too.
    TreeView_Expand(m_tree, item, expand ? TVE_EXPAND : TVE_COLLAPSE);
    for (HTREEITEM child = TreeView_GetChild(m_tree, item); child; child = TreeView_GetNextSibling(m_tree, child))
        ExpandRecursive(child, expand);
}

// ---- Events ------------------------------------------------------------------------------------

void CQVOutlineForm::OnOutlineEvent(const QV_OUTLINE_EVENT& event)
{
    m_events.Deliver(m_hWnd, event);
}

LRESULT CQVOutlineForm::OnQvOutline(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    QV_OUTLINE_EVENT event;
    if (!m_events.Take(wParam, lParam, event))
        return 0;
    // No exception may leave a window procedure. The lock taken by ApplyEvent is released as the
    // exception unwinds, so the dialog opens without it.
    try {
        ApplyEvent(event);
    } catch (...) {
        CQVExceptionDlg report(nullptr, FormatText(L"CQVOutlineForm::OnQvOutline\r\nevtData.enCode = %d", event.kind));
        report.DoModal(::GetActiveWindow());
    }
    return 0;
}

void CQVOutlineForm::ApplyEvent(const QV_OUTLINE_EVENT& event)
{
    if (!m_outline) {
        // With no outline a path has nothing to refer to, so only CLEARED is acted on.
        if (event.kind == QV_OUTLINE_EVENT_CLEARED)
            Empty();
        return;
    }
    // Held through the whole event, so that the path and the outline agree while nodes are
    // changed; the methods called below run inside it.
    CSingleLock lock(m_outline->GetLock());
    switch (event.kind) {
    case QV_OUTLINE_EVENT_REBUILT:
        Rebuild();
        break;
    case QV_OUTLINE_EVENT_UPDATED:
        m_tree.SetRedraw(FALSE);
        UpdateTopLevel();
        m_tree.SetRedraw(TRUE);
        ReselectCaretItem();
        break;
    case QV_OUTLINE_EVENT_INSERTED: InsertAtPath(event.path); break;
    case QV_OUTLINE_EVENT_CHANGED: UpdateAtPath(event.path); break;
    case QV_OUTLINE_EVENT_REMOVED: RemoveAtPath(event.path); break;
    case QV_OUTLINE_EVENT_CLEARED: Empty(); break;
    default: break;
    }
}
