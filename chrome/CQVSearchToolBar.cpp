// CQVSearchToolBar: the bar's window, the find box and its searches, the option toggles, the
// menus, the settings and the drop of text onto the bar.
#include "chrome/CQVSearchToolBar.h"

#include <algorithm>

#include "base/CUpdateCmdUI.h"
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "editing/CQVDropTarget.h"
#include "layout/CQVMarkerRanges.h"
#include "platform/AppModule.h"
#include "resources/FrameCommandIds.h"
#include "resources/SearchBarIds.h"
#include "search/FindText.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"
#include "text/CQVText.h"
#include "view/CQVEditorView.h"

namespace {

const wchar_t kSearchBarSection[] = L"SearchBar";
constexpr int kBoxPlaceSpaces = 37;

// The edit commands the box answers while its edit part has the focus.
constexpr UINT kEditCopy = 57634, kEditCut = 57635, kEditPaste = 57637, kEditSelectAll = 57642, kEditUndo = 57643;

// These ids are treated apart from the bar's other commands: HandlesCommand and UpdateCommand
// claim them while the box's edit part has the focus, and otherwise return false so that the
// caller can route the id elsewhere.
bool IsBoxEditCommand(UINT id)
{
    return id == kEditCopy || id == kEditCut || id == kEditPaste || id == kEditSelectAll || id == kEditUndo ||
           id == ID_SEARCH_BAR_LINE_START || id == ID_SEARCH_BAR_LINE_END;
}


// GetKeyState gives the key as it stood when the message now being handled was generated, so
// releasing Shift just after Enter still searches backwards.
bool IsShiftDown() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace

// ---- The nested tool bar ----

LRESULT CQVSearchToolBar::CQVInnnerToolBar::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The picture under the bar is its parent's parent's (the rebar's): let that window erase
    // our rectangle, with the context's origin moved to its own.
    HDC dc = reinterpret_cast<HDC>(wParam);
    HWND bar = GetParent();
    HWND back = bar ? ::GetParent(bar) : nullptr;
    // Without a window behind there is nothing to borrow a picture from. Returning 1 still reports
    // the background as erased, so the default brush does not fill it.
    if (!back)
        return 1;
    RECT rect{};
    GetClientRect(&rect);
    // The bar's corner in the other window's coordinates. With the bar at (10, 4) there, the
    // viewport moves by (-10, -4), so the pixel that window draws at (10, 4) lands on this bar's
    // (0, 0).
    POINT origin{0, 0};
    ::MapWindowPoints(m_hWnd, back, &origin, 1);
    // The clip is set before the origin moves, while the rectangle is still in this bar's own
    // coordinates. RestoreDC then removes the clip, so the bar's later drawing in this context is
    // not cut.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    POINT old{};
    ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    ::SendMessageW(back, WM_ERASEBKGND, wParam, 0);
    ::SetViewportOrgEx(dc, old.x, old.y, nullptr);
    ::RestoreDC(dc, saved);
    return 1;
}

// ---- Life ----

CQVSearchToolBar::CQVSearchToolBar(IQVSearchBarHost* host) : m_host(host) {}

CQVSearchToolBar::~CQVSearchToolBar()
{
    // This gives back the reference Create kept. OnDestroy has revoked and detached the target by
    // then but left the reference in place, since the pointer is still held here.
    if (m_pDropTarget)
        m_pDropTarget->Release();
    // After a normal WM_DESTROY the cache is already empty and this loop does nothing. The base
    // list lives until here because the tool bars were given duplicates of it.
    for (auto& [name, list] : m_imageCache)
        ::ImageList_Destroy(list);
    if (m_baseImages)
        ::ImageList_Destroy(m_baseImages);
}

// Builds the bar in a fixed order: window, subclassing, settings, child controls, buttons, drop
// target. It returns null if the window cannot be made or subclassed. A box or a drop target that
// fails does not fail the bar, so other methods test m_box.m_hWnd, GetBoxEdit() and m_pDropTarget
// before use.
HWND CQVSearchToolBar::Create(HWND parent)
{
    // The CCS_ flags stop the common control from placing and sizing itself along its parent's
    // edge, which leaves its position to whoever hosts it.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_LIST |
                        TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;
    HWND window = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 100, 24, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(ID_SEARCH_BAR_REBAR_BAND)),
                                    nullptr, nullptr);
    if (!window)
        return nullptr;
    // Without the subclass none of the handlers below would receive messages, so a plain tool bar
    // window is destroyed rather than returned half working.
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return nullptr;
    }
    LoadSettings();
    CreateControls();
    SetButtonsFromText(std::wstring());
    // Text dropped on the bar becomes the box's text; without a drop target the bar still works.
    auto* target = new (std::nothrow) ComObject<CQVDropTarget>();
    if (target) {
        // This reference is the bar's own. It passes to m_pDropTarget when registration succeeds
        // and is given back when it fails; RegisterDragDrop holds a separate one until
        // RevokeDragDrop.
        target->AddRef();
        target->Attach(m_hWnd, this);
        if (SUCCEEDED(::RegisterDragDrop(m_hWnd, target))) {
            m_pDropTarget = target;
        } else {
            target->Release();
        }
    }
    return m_hWnd;
}

// Lays the bar out from two tool bar items. Item 0 is the folder button, or with themes a
// separator over which a nested tool bar holding that button is placed. Item 1 is a separator that
// reserves the room for the find box. The item rectangles are read back after the buttons are
// added and sized, because the child windows are placed by them.
void CQVSearchToolBar::CreateControls()
{
    // The control learns from this which version of TBBUTTON the program uses, so it has to come
    // before any button is added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    m_themed = !IsThemeUnavailable(m_hWnd);
    // The bitmap is a strip of images 16 pixels wide, in which magenta marks the transparent
    // pixels.
    m_baseImages = ::ImageList_LoadImageW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDB_SEARCH_BAR), 16, 0,
                                          RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
    // The bar gets a duplicate so that m_baseImages stays with this object. OnDestroy relies on
    // that when it destroys a shown list that is not in the cache.
    if (m_baseImages)
        SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(::ImageList_Duplicate(m_baseImages)));
    // The room of the find box: as wide as 37 characters of the bar's font. A separator holds it,
    // whose width is its own and not the control's measure of a text of blanks.
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // WM_GETFONT answers null for a control that uses the system font. The font chosen here
    // measures the room and is also given to the box, so the two agree.
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // The fallback is 37 * 6 = 222 pixels, used when no device context or metrics can be had. With
    // an average character width of 7 the room becomes 259 pixels.
    int boxWidth = kBoxPlaceSpaces * 6;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, font);
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc, &metrics) && metrics.tmAveCharWidth > 0)
            boxWidth = kBoxPlaceSpaces * metrics.tmAveCharWidth;
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    TBBUTTON buttons[2] = {};
    if (m_themed) {
        buttons[0].iBitmap = 39;  // a separator's width
        buttons[0].fsStyle = BTNS_SEP;
    } else {
        buttons[0].iBitmap = 0;
        buttons[0].idCommand = ID_SEARCH_BAR_FIND_IN_FOLDER;
        buttons[0].fsState = TBSTATE_ENABLED;
        buttons[0].fsStyle = BTNS_DROPDOWN;
        buttons[0].iString = -1;
    }
    // In a separator iBitmap is the width in pixels, not an image index.
    buttons[1].iBitmap = boxWidth;
    buttons[1].idCommand = ID_SEARCH_BAR_BOX_PLACE;
    buttons[1].fsStyle = BTNS_SEP;
    SendMessage(TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(22, 24));
    SendMessage(TB_AUTOSIZE);

    if (m_themed) {
        RECT item{};
        // The nested bar covers exactly the width of item 0 and is 2 pixels taller than it.
        SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        const DWORD innerStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_TOOLTIPS |
                                 CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE | TBSTYLE_FLAT;
        HWND inner = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, innerStyle, item.left, item.top,
                                       item.right - item.left, item.bottom - item.top + 2, m_hWnd, nullptr, nullptr,
                                       nullptr);
        // The nested bar needs its own erase handler to show the picture behind it, so a window
        // that cannot be subclassed is destroyed and m_inner stays without a handle. Code that
        // uses m_inner outside this block checks for that.
        if (inner && m_inner.SubclassWindow(inner)) {
            ::SendMessageW(inner, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
            // A second duplicate, owned by the nested bar and destroyed separately in OnDestroy.
            if (m_baseImages)
                ::SendMessageW(inner, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(::ImageList_Duplicate(m_baseImages)));
            ::SendMessageW(inner, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
            ::SendMessageW(inner, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
            ::SendMessageW(inner, TB_SETPADDING, 0, 0);
            // This button does the same as the one in the unthemed bar, but its drop-down
            // notification carries the nested bar's handle. HandleFrameNotify therefore accepts
            // both windows.
            TBBUTTON folder{};
            folder.iBitmap = 0;
            folder.idCommand = ID_SEARCH_BAR_FIND_IN_FOLDER;
            folder.fsState = TBSTATE_ENABLED;
            folder.fsStyle = BTNS_DROPDOWN | BTNS_AUTOSIZE;
            folder.iString = -1;
            ::SendMessageW(inner, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&folder));
            ::SendMessageW(inner, TB_SETBUTTONSIZE, 0, MAKELPARAM(22, 24));
        } else if (inner) {
            ::DestroyWindow(inner);
        }
    }

    // The find box over the room the second button keeps; its list about fifteen buttons long.
    RECT item{};
    SendMessage(TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // A separator's rectangle is as high as the bar's buttons.
    const int itemHeight = std::max<int>(item.bottom - item.top, HIWORD(SendMessage(TB_GETBUTTONSIZE)));
    item.bottom = item.top + itemHeight;
    // The height given to a drop-down combo box includes its open list. With 24-pixel buttons the
    // rectangle runs from top + 1 to top + 1 + 15 * 23 = top + 346; the closed box is much lower
    // than that.
    RECT boxRect{item.left + 1, item.top + 1, item.right - 3, item.top + 1 + 15 * (itemHeight - 1)};
    // On failure the bar goes on without a box: GetBoxText then answers an empty string and
    // SetBoxText does nothing.
    if (!m_box.Create(m_hWnd, boxRect,
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                      IDC_SEARCH_BAR_BOX))
        return;
    m_box.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Index -1 addresses the closed box's own field rather than a list item. For 24-pixel buttons
    // the field becomes 24 / 3 * 2 = 16 pixels high.
    m_box.SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), (itemHeight / 3) * 2);
    // The combo box decides its closed height itself from the field height, so it is measured
    // after that is set and then centred. A 22-pixel box in a 24-pixel item starts 1 pixel below
    // the item's top.
    RECT shown{};
    m_box.GetWindowRect(&shown);
    const int boxHeight = shown.bottom - shown.top;
    m_box.SetWindowPos(nullptr, item.left + 1, item.top + (itemHeight - boxHeight) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_box.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    // The margins are 0 on the left and 16 pixels on the right, so typed text stops short of the
    // edit part's right end. With themes the edit part is also made 2 pixels taller.
    if (HWND edit = GetBoxEdit()) {
        ::SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 16));
        if (m_themed) {
            RECT e{};
            ::GetWindowRect(edit, &e);
            ::MapWindowPoints(nullptr, m_box.m_hWnd, reinterpret_cast<POINT*>(&e), 2);
            ::SetWindowPos(edit, nullptr, e.left, e.top, e.right - e.left, e.bottom - e.top + 2,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    SetPlaceholder();
}

// Shows the shortcut of the focus command as a cue in the empty box. Without a host or a shortcut
// an empty cue is set, which clears an earlier one. The TRUE keeps the cue visible while the box
// has the focus but no text.
void CQVSearchToolBar::SetPlaceholder()
{
    HWND edit = GetBoxEdit();
    if (!edit)
        return;
    const std::wstring keys = m_host ? m_host->GetShortcutText(ID_SEARCH_BAR_FOCUS) : std::wstring();
    const std::wstring text = keys.empty() ? std::wstring() : FormatResource(IDS_SEARCH_BAR_PLACEHOLDER, keys);
    ::SendMessageW(edit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT CQVSearchToolBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The registration is revoked while the window handle is still valid, and the target is
    // detached so that it no longer points at this bar even if someone else holds a reference to
    // it.
    if (m_pDropTarget) {
        ::RevokeDragDrop(m_hWnd);
        m_pDropTarget->Attach(nullptr, nullptr);
    }
    SaveSettings();
    // Setting a null list returns the one the bar was showing. The bar has to let go of it before
    // it is destroyed, and a cached list is left to the loop below so that it is not destroyed
    // twice.
    if (HIMAGELIST shown = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0))) {
        // The bar shows a cached list or a copy of the base list; only the copy is its own.
        if (std::none_of(m_imageCache.begin(), m_imageCache.end(), [shown](const auto& e) { return e.second == shown; }))
            ::ImageList_Destroy(shown);
    }
    for (auto& [name, list] : m_imageCache)
        ::ImageList_Destroy(list);
    // Emptying the map keeps the destructor from destroying the same lists again.
    m_imageCache.clear();
    // Child windows get WM_DESTROY after their parent, so the nested bar still answers here and
    // can hand back its copy.
    if (m_inner.m_hWnd) {
        if (HIMAGELIST list = reinterpret_cast<HIMAGELIST>(::SendMessageW(m_inner.m_hWnd, TB_SETIMAGELIST, 0, 0)))
            ::ImageList_Destroy(list);
    }
    // The tool bar control's own procedure must see WM_DESTROY too, to free what it holds.
    handled = FALSE;
    return 0;
}

LRESULT CQVSearchToolBar::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    // The click goes to the top-level window, wherever the bar is nested. It is posted, so this
    // handler has returned before that window reacts.
    if (HWND top = ::GetAncestor(m_hWnd, GA_ROOT))
        ::PostMessageW(top, WM_QV_TOOLBAR_RCLICK, 0, 0);
    return 0;
}

// ---- Settings ----

void CQVSearchToolBar::LoadSettings(const std::wstring& iniPath)
{
    // The path is chosen in this order: the caller's, the bar's own m_iniPath, then the program's
    // settings file. SaveSettings uses the same order, so both work on the same file.
    const std::wstring path = !iniPath.empty() ? iniPath : !m_iniPath.empty() ? m_iniPath : GetSettingsIniPath();
    CQVProfile& profile = *CQVProfile::GetInstance();
    std::wstring value;
    // A missing key means 1 here and 0 for the word button setting. SaveSettings deletes the key
    // for exactly these values, so the defaults in the two methods must be changed together.
    m_reflectSelect = profile.GetString(kSearchBarSection, L"ReflectSelect", path.c_str(), value)
                          ? ParseIniInt(value.c_str())
                          : 1;
    m_wordBtnIsHilight = profile.GetString(kSearchBarSection, L"WordBtnIsHilight", path.c_str(), value)
                             ? ParseIniInt(value.c_str())
                             : 0;
    // The loaded values become the baseline against which SaveSettings detects a change.
    m_savedReflectSelect = m_reflectSelect;
    m_savedWordBtnIsHilight = m_wordBtnIsHilight;
}

void CQVSearchToolBar::SaveSettings(const std::wstring& iniPath) const
{
    const std::wstring path = !iniPath.empty() ? iniPath : !m_iniPath.empty() ? m_iniPath : GetSettingsIniPath();
    CQVProfile& profile = *CQVProfile::GetInstance();
    // Only a setting this bar changed is written, each key alone: the bar of another frame or of
    // another running Vemo may have changed the other one meanwhile. A default value is stored as
    // no key, and a frame that closes unchanged touches no settings file.
    auto put = [&](const wchar_t* key, int32_t value, int32_t& saved, int32_t standard) {
        // For example, ReflectSelect loaded as 1 and switched to 0 writes 0 and moves the baseline
        // to 0; switched back to 1 it deletes the key; closing the frame after that writes
        // nothing.
        if (value == saved)
            return;
        if (value == standard)
            profile.DeleteKey(kSearchBarSection, key, path.c_str());
        else
            profile.WriteInt(kSearchBarSection, key, value, path.c_str());
        saved = value;
    };
    put(L"ReflectSelect", m_reflectSelect, m_savedReflectSelect, 1);
    put(L"WordBtnIsHilight", m_wordBtnIsHilight, m_savedWordBtnIsHilight, 0);
}

// ---- The box ----

std::wstring CQVSearchToolBar::GetBoxText() const
{
    return m_box.m_hWnd ? m_box.GetWindowText() : std::wstring();
}

void CQVSearchToolBar::SetBoxText(const std::wstring& text)
{
    if (!m_box.m_hWnd)
        return;
    // The text is put straight into the edit part when there is one; the combo box itself is the
    // fallback. The repaint covers the whole box, not just the edit part.
    if (HWND edit = GetBoxEdit())
        ::SetWindowTextW(edit, text.c_str());
    else
        m_box.SetWindowText(text.c_str());
    m_box.Invalidate();
}

void CQVSearchToolBar::FocusBox()
{
    // Selecting the whole text lets the next typed character replace the old search.
    if (HWND edit = GetBoxEdit()) {
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
    }
}

void CQVSearchToolBar::SendFind(const CQVFindCondition& condition, bool incremental)
{
    // The host may still name a view whose window is gone, so the handle is tested before anything
    // is sent to it.
    HWND view = m_host ? m_host->GetLastActiveView() : nullptr;
    if (!view || !::IsWindow(view))
        return;
    // The selection the find makes is its own answer, not a new text for the box.
    const bool was = m_finding;
    // The former value is put back afterwards, not false, so a search started inside another one
    // does not lift the guard before the outer one ends. OnViewSelectionChanged reads this flag.
    m_finding = true;
    SendLocalRecord(view, WM_QV_FIND, &condition, incremental ? 1 : 0);
    m_finding = was;
}

// Searches for the box's text with the frame's current options. The condition is a local copy: the
// text and the direction are not stored in the frame, unlike in FindInFolder and ShowFindDialog.
// The list is brought up to date even when there is no view to search.
void CQVSearchToolBar::Find()
{
    if (!m_host)
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    condition.Text = GetBoxText();
    condition.Reverse = IsShiftDown() ? 1 : 0;
    SendFind(condition, false);
    m_box.PromoteItem(condition.Text, 0);
    m_box.RemoveEmptyItems();
}

// Takes the text as a parameter because on CBN_SELCHANGE the edit part does not hold the chosen
// item yet. With the incremental option off nothing is searched, but the buttons still follow the
// text.
void CQVSearchToolBar::IncrementalFind(const std::wstring& text)
{
    if (!m_host)
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    condition.Text = text;
    if (condition.Incremental) {
        // A search while typing runs forward, whatever direction the frame's condition holds.
        condition.Reverse = 0;
        SendFind(condition, true);
    }
    // Posted, so the combo box finishes its notification first and the handler reads the settled
    // text. The zero wParam marks typed text, which leaves the selection marker alone.
    PostMessage(WM_QV_SEARCHBAR_UPDATE, 0, 0);
}

void CQVSearchToolBar::Clear()
{
    // The selection marker is emptied and repainted if it had a text, while the find highlight is
    // cleared in any case. Without an active view the box and its buttons are still reset.
    if (CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr) {
        if (!view->GetSelectionCondition().Text.empty()) {
            view->GetSelectionCondition().Text.clear();
            view->InvalidateAll();
            view->RestartTimer(CQVEditorView::QV_TIMER_HIGHLIGHT);
        }
        view->ClearHighlight();
    }
    SetBoxText(std::wstring());
    SetButtonsFromText(std::wstring());
}

LRESULT CQVSearchToolBar::OnComboKey(UINT, WPARAM key, LPARAM, BOOL&)
{
    if (key == VK_RETURN) {
        Find();
    } else if (key == VK_ESCAPE) {
        // Escape hands the focus back to the last view and keeps the box's text.
        HWND view = m_host ? m_host->GetLastActiveView() : nullptr;
        if (view && ::IsWindow(view))
            ::SetFocus(view);
    }
    return 0;
}

LRESULT CQVSearchToolBar::OnComboDeleteButton(UINT, WPARAM, LPARAM, BOOL&)
{
    // Posted as a command, so the box is done with its own message before its text is cleared. It
    // comes back through OnOwnCommand and HandleFrameCommand to Clear.
    PostMessage(WM_COMMAND, ID_SEARCH_BAR_CLEAR, 0);
    return 0;
}

LRESULT CQVSearchToolBar::OnSearchBarUpdate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr;
    if (!view)
        return 0;
    // The text is read when the message is handled, so when several updates are waiting they all
    // work with the newest text.
    const std::wstring text = GetBoxText();
    SetButtonsFromText(text);
    // The message parameters give three cases: (0, 0) is typed text and updates the buttons; (1,
    // 0) is a selection inside a line and also sets the marker; (1, 1) is a whole line and leaves
    // the marker as it was.
    if (lParam == 0 && wParam != 0) {
        // A selection inside a line also becomes the selection marker's text.
        CQVFindCondition marker;
        // The active format supplies the marker's options and the box supplies its text. Without a
        // format the options stay those of a new CQVFindCondition.
        if (CQVFormat* format = GetActiveFormat())
            marker = GetMarkerCondition(format->GetRecord().Markers.GetSelectMarker());
        marker.Text = text;
        view->GetSelectionCondition() = marker;
        view->InvalidateAll();
        view->RestartTimer(CQVEditorView::QV_TIMER_HIGHLIGHT);
    }
    return 0;
}

LRESULT CQVSearchToolBar::OnOwnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // A non-zero lParam is a control's window and marks a notification; a command from a menu or a
    // shortcut has zero there. Box notifications end in the first branch, handled or not, so a
    // notification code is not mistaken for a command.
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (lParam && reinterpret_cast<HWND>(lParam) == m_box.m_hWnd) {
        if (code == CBN_EDITCHANGE) {
            IncrementalFind(GetBoxText());
        } else if (code == CBN_DROPDOWN && m_host) {
            CQVHistoryData& histories = m_host->GetHistories();
            // The history is loaded whenever the list opens, so the list is filled from the
            // current entries and not from those at start-up.
            histories.Load(QV_HISTORY_FIND);
            m_box.SyncItems(histories.Items(QV_HISTORY_FIND));
        } else if (code == CBN_SELCHANGE) {
            const LRESULT index = m_box.SendMessage(CB_GETCURSEL);
            // CB_GETCURSEL answers a negative value when nothing is selected.
            if (index >= 0) {
                const LRESULT length = m_box.SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
                // The reported length leaves out the closing null. For a text of 5 characters
                // CB_GETLBTEXT writes 6, and the sixth lands on the string's own terminator. A
                // length of zero or an error gives an empty text.
                std::wstring text(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
                if (length > 0)
                    m_box.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
                IncrementalFind(text);
            }
        }
        return 0;
    }
    // The dialog keys of the box's edit part (its own Enter and Escape are handled above).
    if (!lParam && (id == IDOK || id == IDCANCEL))
        return 0;
    // Commands the bar does not know fall through with handled set to FALSE, so the default
    // processing gets them.
    if (HandleFrameCommand(id))
        return 0;
    handled = FALSE;
    return 0;
}

LRESULT CQVSearchToolBar::OnOwnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The nested bar notifies its parent, which is this window, so its drop-down clicks arrive
    // here. TBDDRET_DEFAULT tells the tool bar that the drop-down was dealt with.
    if (header && HandleFrameNotify(header))
        return TBDDRET_DEFAULT;
    handled = FALSE;
    return 0;
}

// ---- Commands ----

void CQVSearchToolBar::ToggleFindOption(int32_t CQVFindCondition::*field)
{
    if (!m_host)
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    // One field is flipped in a fresh copy and the whole condition is stored again, so the other
    // options keep their values. Any non-zero value counts as on: 0 becomes 1, and both 1 and 5
    // become 0.
    condition.*field = condition.*field ? 0 : 1;
    m_host->SetFindCondition(condition);
}

void CQVSearchToolBar::FindInFolder()
{
    if (!m_host)
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    // The text is stored in the frame's condition before the host is asked to show the search, so
    // it is already there when the host acts.
    condition.Text = GetBoxText();
    m_host->SetFindCondition(condition);
    m_host->ShowFindInFolder();
}

void CQVSearchToolBar::ShowFindDialog()
{
    // The same test decides in UpdateCommand whether the command is enabled; it is repeated here
    // for calls that skip the update.
    if (!m_host || !m_host->GetLastActiveView())
        return;
    CQVFindCondition condition;
    m_host->GetFindCondition(condition);
    condition.Text = GetBoxText();
    m_host->SetFindCondition(condition);
    m_host->ShowFindDialog();
}

// Runs a command if it belongs to the bar and returns whether it did. OnOwnCommand comes through
// here as well, so a command works the same from the bar's own window.
bool CQVSearchToolBar::HandleFrameCommand(UINT id)
{
    if (!HandlesCommand(id))
        return false;
    // HandlesCommand has just confirmed that the edit part exists and has the focus, so it is used
    // below without another check.
    if (IsBoxEditCommand(id)) {
        HWND edit = GetBoxEdit();
        switch (id) {
        case kEditCopy: ::SendMessageW(edit, WM_COPY, 0, 0); break;
        case kEditCut: ::SendMessageW(edit, WM_CUT, 0, 0); break;
        case kEditPaste: ::SendMessageW(edit, WM_PASTE, 0, 0); break;
        case kEditUndo: ::SendMessageW(edit, EM_UNDO, 0, 0); break;
        case kEditSelectAll:
            ::SendMessageW(edit, EM_SETSEL, 0, -1);
            ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            break;
        // An empty selection at 0 moves the caret to the start and drops what was selected.
        case ID_SEARCH_BAR_LINE_START:
            ::SendMessageW(edit, EM_SETSEL, 0, 0);
            ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            break;
        case ID_SEARCH_BAR_LINE_END: {
            const LRESULT length = ::SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(-1), 0);
            ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
            ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            break;
        }
        }
        return true;
    }
    if ((id >= ID_SEARCH_BAR_WORD_FIRST && id <= ID_SEARCH_BAR_WORD_LAST) ||
        (id >= ID_SEARCH_BAR_MARKER_FIRST && id <= ID_SEARCH_BAR_MARKER_LAST)) {
        OnButtonClick(id);
        return true;
    }
    if (id >= ID_SEARCH_BAR_WEB_FIRST && id <= ID_SEARCH_BAR_WEB_LAST) {
        // The web entries are numbered from the first id, so the third one asks for address 2.
        // With an empty box, or when no address comes back, nothing is opened, but the command
        // still counts as handled.
        const std::wstring text = GetBoxText();
        const std::wstring url = text.empty() ? std::wstring()
                                              : BuildWebLookupUrl(static_cast<int>(id - ID_SEARCH_BAR_WEB_FIRST), text);
        if (!url.empty() && m_host)
            m_host->OpenWebAddress(url);
        return true;
    }
    switch (id) {
    case ID_SEARCH_BAR_FIND_IN_FOLDER: FindInFolder(); return true;
    case ID_SEARCH_BAR_FIND_DIALOG: ShowFindDialog(); return true;
    case ID_SEARCH_BAR_REFLECT_SELECT:
        // The switch is saved at once, so it lasts even if the frame does not close normally.
        // SaveSettings writes this one key.
        m_reflectSelect = m_reflectSelect ? 0 : 1;
        SaveSettings();
        return true;
    case ID_SEARCH_BAR_WORD_HILIGHT:
        m_wordBtnIsHilight = m_wordBtnIsHilight ? 0 : 1;
        SaveSettings();
        return true;
    case ID_SEARCH_BAR_MATCH_CASE: ToggleFindOption(&CQVFindCondition::MatchCase); return true;
    case ID_SEARCH_BAR_WORD_LAP: ToggleFindOption(&CQVFindCondition::WordLap); return true;
    case ID_SEARCH_BAR_REGEXP: ToggleFindOption(&CQVFindCondition::Regexp); return true;
    case ID_SEARCH_BAR_HILIGHT: ToggleFindOption(&CQVFindCondition::Hilight); return true;
    case ID_SEARCH_BAR_LOOP: ToggleFindOption(&CQVFindCondition::Loop); return true;
    case ID_SEARCH_BAR_INCREMENTAL: ToggleFindOption(&CQVFindCondition::Incremental); return true;
    case ID_SEARCH_BAR_CLEAR: Clear(); return true;
    // An explicit request takes the selection even when automatic reflection is off, because it
    // calls ReflectSelection directly and passes by the tests in OnViewSelectionChanged.
    case ID_SEARCH_BAR_REFLECT_NOW:
        if (CQVEditorView* view = m_host ? m_host->GetActiveChildView() : nullptr)
            ReflectSelection(view->GetDocument(), view->GetCursor());
        return true;
    case ID_SEARCH_BAR_FOCUS: FocusBox(); return true;
    default: return HandleMarkerCommand(id);
    }
}

bool CQVSearchToolBar::HandlesCommand(UINT id)
{
    if (!m_hWnd)
        return false;
    if (IsBoxEditCommand(id)) {
        HWND edit = GetBoxEdit();
        // Copy, paste and the like belong to the box only while the user is in its edit part.
        return edit && ::GetFocus() == edit;
    }
    // HandleFrameCommand asks this method first, so a command added to its switch or to
    // HandleMarkerCommand must also be listed here, or it is turned away before the switch is
    // reached.
    static const UINT kCommands[] = {
        ID_SEARCH_BAR_FIND_IN_FOLDER, ID_SEARCH_BAR_FIND_DIALOG, ID_SEARCH_BAR_REFLECT_SELECT,
        ID_SEARCH_BAR_MATCH_CASE,     ID_SEARCH_BAR_WORD_LAP,    ID_SEARCH_BAR_REGEXP,
        ID_SEARCH_BAR_HILIGHT,        ID_SEARCH_BAR_LOOP,        ID_SEARCH_BAR_INCREMENTAL,
        ID_SEARCH_BAR_CLEAR,          ID_SEARCH_BAR_WORD_HILIGHT, ID_SEARCH_BAR_REFLECT_NOW,
        ID_SEARCH_BAR_FOCUS,          ID_MARKER_MATCH_CASE,      ID_MARKER_WORD_LAP,
        ID_MARKER_REGEXP,             ID_MARKER_ENABLE,          ID_MARKER_REGISTER,
        ID_MARKER_DELETE,             ID_MARKER_EDIT,            ID_MARKER_ALL_ENABLE,
        ID_MARKER_ALL_DISABLE,        ID_MARKER_ALL_DELETE,      ID_MARKER_COPY,
        ID_MARKER_PASTE,              ID_MARKER_HIDDEN,          ID_AUTO_MARKER_ENABLE,
        ID_AUTO_MARKER_MATCH_CASE,    ID_AUTO_MARKER_WORD_LAP,   ID_SELECT_MARKER_ENABLE,
        ID_SELECT_MARKER_MATCH_CASE,  ID_SELECT_MARKER_WORD_LAP, ID_MARKER_RENAME,
    };
    return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands) ||
           (id >= ID_SEARCH_BAR_WEB_FIRST && id <= ID_SEARCH_BAR_WEB_LAST) ||
           (id >= ID_SEARCH_BAR_WORD_FIRST && id <= ID_SEARCH_BAR_WORD_LAST) ||
           (id >= ID_SEARCH_BAR_MARKER_FIRST && id <= ID_SEARCH_BAR_MARKER_LAST);
}

bool CQVSearchToolBar::HandleFrameNotify(const NMHDR* header)
{
    if (!m_hWnd || header->code != TBN_DROPDOWN)
        return false;
    // Other tool bars may send the same notification, so the sender has to be this bar or its
    // nested one.
    if (header->hwndFrom != m_hWnd && header->hwndFrom != m_inner.m_hWnd)
        return false;
    const auto* drop = reinterpret_cast<const NMTOOLBARW*>(header);
    const UINT id = static_cast<UINT>(drop->iItem);
    if (id != ID_SEARCH_BAR_FIND_IN_FOLDER && !(id >= ID_SEARCH_BAR_WORD_FIRST && id <= ID_SEARCH_BAR_WORD_LAST) &&
        !(id >= ID_SEARCH_BAR_MARKER_FIRST && id <= ID_SEARCH_BAR_MARKER_LAST))
        return false;
    ShowDropDown(header->hwndFrom, id);
    return true;
}

void CQVSearchToolBar::ShowDropDown(HWND toolBar, UINT id)
{
    // The button is made current before the menu opens, because the entries are enabled and
    // checked for the current button. This happens even without a host to show the menu.
    SetCurrentButton(id);
    if (!m_host)
        return;
    // The menu is loaded anew for each drop-down and destroyed after tracking, which frees the
    // popup too, since a submenu belongs to its menu.
    HMENU menu = ::LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_COMMAND_LIST));
    if (!menu)
        return;
    // The second test has no upper bound: it relies on the marker ids lying above the word ids.
    // HandleFrameNotify has already limited the ids to the folder button and these two ranges.
    const int sub = id == ID_SEARCH_BAR_FIND_IN_FOLDER ? IDM_SEARCH_BAR_MENU
                    : id >= ID_SEARCH_BAR_MARKER_FIRST ? IDM_SEARCH_BAR_MARKER_MENU
                                                       : IDM_SEARCH_BAR_WORD_MENU;
    // TB_GETRECT takes the command id rather than an index and answers in the tool bar's client
    // coordinates. After the mapping to the screen the popup opens at the button's lower left
    // corner.
    RECT rect{};
    ::SendMessageW(toolBar, TB_GETRECT, id, reinterpret_cast<LPARAM>(&rect));
    ::MapWindowPoints(toolBar, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    if (HMENU popup = ::GetSubMenu(menu, sub))
        m_host->TrackPopupMenu(popup, TPM_VERTICAL | TPM_RIGHTBUTTON, rect.left, rect.bottom);
    ::DestroyMenu(menu);
}

// Sets the enabled and checked state of a command and returns true, or returns false for one that
// is not the bar's at the moment. The edit commands follow the same focus rule as in
// HandlesCommand.
bool CQVSearchToolBar::UpdateCommand(UINT id, CCmdUI* ui)
{
    if (!m_hWnd)
        return false;
    if (IsBoxEditCommand(id)) {
        HWND edit = GetBoxEdit();
        if (!edit || ::GetFocus() != edit)
            return false;
        if (id == kEditCopy || id == kEditCut) {
            DWORD start = 0, end = 0;
            ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // With no selection the start and end are equal, and there is nothing to copy or cut.
            ui->Enable(start != end);
        } else if (id == kEditPaste) {
            ui->Enable(::IsClipboardFormatAvailable(CF_UNICODETEXT));
        } else if (id == kEditUndo) {
            ui->Enable(::SendMessageW(edit, EM_CANUNDO, 0, 0) != 0);
        } else {
            ui->Enable(TRUE);
        }
        return true;
    }
    CQVFindCondition condition;
    // Any non-zero option value shows as a plain check mark.
    auto check = [&](int32_t value) {
        ui->Enable(TRUE);
        ui->SetCheck(value ? 1 : 0);
        return true;
    };
    switch (id) {
    case ID_SEARCH_BAR_MATCH_CASE:
    case ID_SEARCH_BAR_WORD_LAP:
    case ID_SEARCH_BAR_REGEXP:
    case ID_SEARCH_BAR_HILIGHT:
    case ID_SEARCH_BAR_LOOP:
    case ID_SEARCH_BAR_INCREMENTAL:
        // Without a host the marks show the defaults of a new condition.
        if (m_host)
            m_host->GetFindCondition(condition);
        return check(id == ID_SEARCH_BAR_MATCH_CASE  ? condition.MatchCase
                     : id == ID_SEARCH_BAR_WORD_LAP  ? condition.WordLap
                     : id == ID_SEARCH_BAR_REGEXP    ? condition.Regexp
                     : id == ID_SEARCH_BAR_HILIGHT   ? condition.Hilight
                     : id == ID_SEARCH_BAR_LOOP      ? condition.Loop
                                                     : condition.Incremental);
    case ID_SEARCH_BAR_REFLECT_SELECT: return check(m_reflectSelect);
    case ID_SEARCH_BAR_WORD_HILIGHT: return check(m_wordBtnIsHilight);
    // The web entries are listed one by one, so a longer id range needs more case labels here; ids
    // between the third and the last would otherwise reach the default.
    case ID_SEARCH_BAR_WEB_FIRST:
    case ID_SEARCH_BAR_WEB_FIRST + 1:
    case ID_SEARCH_BAR_WEB_FIRST + 2:
    case ID_SEARCH_BAR_WEB_LAST: ui->Enable(!GetBoxText().empty()); return true;
    case ID_SEARCH_BAR_FIND_DIALOG:
        ui->Enable(m_host && m_host->GetLastActiveView() != nullptr);
        return true;
    case ID_SEARCH_BAR_REFLECT_NOW:
        ui->Enable(m_host && m_host->GetActiveChildView() != nullptr);
        return true;
    case ID_SEARCH_BAR_FIND_IN_FOLDER:
    case ID_SEARCH_BAR_CLEAR: ui->Enable(TRUE); return true;
    case ID_SEARCH_BAR_FOCUS:
        // Keys typed into a hidden box would go nowhere the user can see.
        ui->Enable(m_hWnd && ::IsWindowVisible(m_hWnd));
        return true;
    case ID_MARKER_MATCH_CASE:
    case ID_MARKER_WORD_LAP:
    case ID_MARKER_REGEXP:
        // A word button's menu shows the frame's switches under these ids too.
        ui->Enable(TRUE);
        ui->SetCheck(IsOptionChecked(id) ? 1 : 0);
        return true;
    case ID_MARKER_ENABLE:
    case ID_MARKER_HIDDEN:
    case ID_MARKER_RENAME:
        ui->Enable(IsMarkerCurrent());
        ui->SetCheck(IsOptionChecked(id) ? 1 : 0);
        return true;
    case ID_MARKER_DELETE:
    case ID_MARKER_EDIT: ui->Enable(IsMarkerCurrent()); return true;
    // Registering needs a current word button that still has an entry in m_words; being the
    // current button is not enough.
    case ID_MARKER_REGISTER: ui->Enable(IsWordCurrent() && m_words.count(m_currentButton)); return true;
    case ID_MARKER_COPY: ui->Enable(!CurrentButtonText().empty()); return true;
    case ID_MARKER_PASTE:
        ui->Enable(!CurrentButtonText().empty() && m_host && m_host->GetActiveChildView());
        return true;
    // These act on the markers as a whole, so they do not depend on which button is current.
    case ID_MARKER_ALL_ENABLE:
    case ID_MARKER_ALL_DISABLE:
    case ID_MARKER_ALL_DELETE: ui->Enable(TRUE); return true;
    case ID_AUTO_MARKER_ENABLE:
    case ID_AUTO_MARKER_MATCH_CASE:
    case ID_AUTO_MARKER_WORD_LAP:
    case ID_SELECT_MARKER_ENABLE:
    case ID_SELECT_MARKER_MATCH_CASE:
    case ID_SELECT_MARKER_WORD_LAP:
        ui->Enable(TRUE);
        ui->SetCheck(IsOptionChecked(id) ? 1 : 0);
        return true;
    default: return false;
    }
}

// ---- The selection into the box ----

std::wstring CQVSearchToolBar::TrimReflectedText(const wchar_t* text, size_t length)
{
    // A null text is treated as empty whatever length is given, which ends in the empty result
    // below.
    size_t begin = 0, end = text ? length : 0;
    // One pass for each blank, in this order: space, ideographic space, tab. A text of space, tab,
    // abc, tab, space loses its spaces first and then its tabs, leaving abc. A tab followed by a
    // space and abc keeps the space, because the space pass is over when the tab goes.
    for (wchar_t c : {L' ', L'\x3000', L'\t'}) {
        while (begin < end && text[begin] == c)
            ++begin;
        // Text made up of blanks ends here. Past this test text[begin] is a character other than
        // c, which stops the loop below without a check of its bounds.
        if (begin == end)
            return std::wstring();
        while (text[end - 1] == c)
            --end;
    }
    // Cutting comes after trimming, so leading blanks do not use up the room.
    return CutBoxText(text + begin, end - begin);
}

std::wstring CQVSearchToolBar::CutBoxText(const wchar_t* text, size_t length)
{
    // The limit counts UTF-16 units. If the last unit kept is the first half of a surrogate pair
    // it is dropped as well, so the text can end one unit below the limit but not in half a
    // character.
    if (length > kMaxBoxText) {
        length = kMaxBoxText;
        if (IS_HIGH_SURROGATE(text[length - 1]))
            --length;
    }
    return std::wstring(text, length);
}

// Puts the two ends of a selection in document order and folds a selection that ends at the start
// of the next line back onto its own line.
void CQVSearchToolBar::OrderSelection(CQVDocument* document, const CQVCursor& cursor, QV_TEXT_POS& start,
                                      QV_TEXT_POS& end, bool& wholeLine)
{
    start = cursor.GetAnchor();
    end = cursor.GetCaret();
    wholeLine = false;
    if (cursor.GetSelMode() == QV_SELMODE_BOX) {
        // In a box selection rows and columns are ordered separately, since it may be dragged down
        // and to the left. The wrapped row inside a line counts as well. The columns are exchanged
        // by comparing x, and the x values themselves stay where they are.
        if (end.line < start.line || (end.line == start.line && end.subRow < start.subRow))
            std::swap(start, end);
        if (start.x > end.x)
            std::swap(start.column, end.column);
    } else if (end.line < start.line || (end.line == start.line && end.column < start.column)) {
        std::swap(start, end);
    }
    if (document && end.column == 0 && end.line == start.line + 1) {
        end.line = start.line;
        end.column = document->GetLineLength(start.line);
        wholeLine = true;
    }
}

// Puts a selection within one line into the box and posts the update of the buttons and the
// marker. Box selections and those over several lines leave the box as it is; an empty selection
// gives an empty text, which replaces the box's.
void CQVSearchToolBar::ReflectSelection(CQVDocument* document, const CQVCursor& cursor)
{
    if (!document || !m_hWnd)
        return;
    QV_TEXT_POS start, end;
    bool wholeLine = false;
    OrderSelection(document, cursor, start, end, wholeLine);
    if (cursor.GetSelMode() != QV_SELMODE_STREAM || start.line != end.line)
        return;
    std::wstring text;
    {
        // Read in place: a selection over a long line is not copied whole for the box's part.
        CSingleLock lock(document->GetLock());
        // The pointer leads into the document's own text, so it is used only while the lock is
        // held; the trimmed copy is what leaves the block.
        const wchar_t* line = document->GetLineText(start.line);
        const int32_t length = document->GetLineLength(start.line);
        // The columns are limited to the line as it is now. In a line of 10 characters, columns 8
        // to 14 become 8 to 10. Using from as the lower limit for the end keeps the length from
        // going negative.
        const int32_t from = std::clamp(start.column, 0, length);
        const int32_t to = std::clamp(end.column, from, length);
        if (line)
            text = TrimReflectedText(line + from, static_cast<size_t>(to - from));
    }
    // The lock is released by now, since setting the text sends window messages. An equal text is
    // not set again, which spares a repaint.
    if (text != GetBoxText())
        SetBoxText(text);
    // The update is posted even when the text is unchanged, because the marker may still have to
    // take it over.
    PostMessage(WM_QV_SEARCHBAR_UPDATE, 1, wholeLine ? 1 : 0);
}

// The automatic way from the view's selection to the box, limited by the user's switch, by a
// search in progress and by the focus.
void CQVSearchToolBar::OnViewSelectionChanged(CQVDocument* document, const CQVCursor& cursor)
{
    // While the user types in the box, the view's selection is the box's own search: putting it
    // back would overwrite what is being typed (and fold its case).
    if (!m_reflectSelect || m_finding || !m_hWnd)
        return;
    if (HWND edit = GetBoxEdit(); edit && ::GetFocus() == edit)
        return;
    ReflectSelection(document, cursor);
}

// Refreshes the buttons from the box's text; it sends no search to the view.
void CQVSearchToolBar::FindCurrentText() { SetButtonsFromText(GetBoxText()); }

// ---- Drop of text ----

void CQVSearchToolBar::InvertDropFrame()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    // Nothing was drawn, so the flag stays as it is and still matches the screen.
    if (!dc)
        return;
    // The frame is a ring 2 pixels wide, set 2 pixels in. For a client area of 100 by 24 the outer
    // edge is (2, 2) to (98, 22) and the hole is (4, 4) to (96, 20).
    RECT outer{};
    GetClientRect(&outer);
    ::InflateRect(&outer, -2, -2);
    RECT inner = outer;
    ::InflateRect(&inner, -2, -2);
    HRGN frame = ::CreateRectRgnIndirect(&outer);
    HRGN hole = ::CreateRectRgnIndirect(&inner);
    ::CombineRgn(frame, frame, hole, RGN_DIFF);
    ::SelectClipRgn(dc, frame);
    // The half-tone pattern, inverted: drawing it again restores the pixels.
    static const WORD pattern[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    // A row of 8 one-bit pixels takes one WORD, because the rows of such a bitmap are aligned to
    // 16 bits.
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = ::CreatePatternBrush(bits);
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::PatBlt(dc, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, PATINVERT);
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(hole);
    ::DeleteObject(frame);
    ::ReleaseDC(m_hWnd, dc);
    // The flag follows each drawing. Callers test it first, since a second call in the same state
    // would wipe the frame or draw it when it should go.
    m_dropFrameShown = !m_dropFrameShown;
}

int32_t CQVSearchToolBar::OnDragEnter(IDataObject*, DWORD, POINT, DWORD*)
{
    // A repeated enter must not invert the frame away again.
    if (!m_dropFrameShown)
        InvertDropFrame();
    return 1;
}

int32_t CQVSearchToolBar::OnDragLeave()
{
    if (m_dropFrameShown)
        InvertDropFrame();
    return 1;
}

int32_t CQVSearchToolBar::OnDragOver(POINT, DWORD, DWORD* effect)
{
    // Text is copied into the box; the source keeps it.
    if (effect)
        *effect = (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return 1;
}

int32_t CQVSearchToolBar::OnDragOverData(POINT, IDataObject* data, DWORD, DWORD* effect, int32_t* handled)
{
    // Files are refused; anything else goes on to the text test.
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // A refused drag returns without clearing handled, which keeps the text test from being
    // reached.
    if (data && data->QueryGetData(&files) == S_OK) {
        *effect = DROPEFFECT_NONE;
        return 1;
    }
    *handled = 0;
    return 1;
}

int32_t CQVSearchToolBar::OnDrop(POINT, const CQVText& text, DWORD, DWORD* effect)
{
    // OLE does not call DragLeave after a drop, so the frame has to be removed here.
    if (m_dropFrameShown)
        InvertDropFrame();
    // Dropped text is shortened like a reflected selection, but its blanks are kept. An empty drop
    // leaves the box unchanged.
    const std::wstring whole = text.ToString();
    const std::wstring dropped = CutBoxText(whole.data(), whole.size());
    if (!dropped.empty())
        SetBoxText(dropped);
    // Reporting a copy keeps a source that offered a move from deleting its text.
    if (effect)
        *effect = DROPEFFECT_COPY;
    return 1;
}

int32_t CQVSearchToolBar::OnDropData(POINT, IDataObject* data, DWORD, DWORD* effect, int32_t* handled)
{
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Files are refused again at the drop itself. The frame goes here because OnDrop, which
    // removes it for text, is not reached through this branch.
    if (data && data->QueryGetData(&files) == S_OK) {
        if (m_dropFrameShown)
            InvertDropFrame();
        *effect = DROPEFFECT_NONE;
        // Zero marks the refused drop; the path on to the text test returns 1.
        return 0;
    }
    *handled = 0;
    return 1;
}
