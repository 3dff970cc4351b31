// The PopupMenu object.
#include "automation/CQVWshObjPopupMenu.h"

#include <unordered_map>
#include <unordered_set>

#include "automation/CQVWshObjWindow.h"
#include "automation/CQVWshSite.h"
#include "automation/IQVScriptFrame.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "view/CQVEditorView.h"

// {5B0E8C3A-7D21-4F6B-9A4E-2C8D1F0B6A73}
const IID IID_IQVWshPopupMenu = {0x5b0e8c3a, 0x7d21, 0x4f6b, {0x9a, 0x4e, 0x2c, 0x8d, 0x1f, 0x0b, 0x6a, 0x73}};

namespace {

// An unchecked cast, valid because kPopupMenuMembers is handed out by CQVWshObjPopupMenu alone.
CQVWshObjPopupMenu* MenuOf(CQVWshObj* object) { return static_cast<CQVWshObjPopupMenu*>(object); }

HRESULT MenuAdd(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 2, UINT_MAX, {VT_BSTR, VT_I4, VT_I4});
    if (FAILED(hr))
        return hr;
    // Without a third argument the flags are 0: a plain item, neither checked nor grey.
    return MenuOf(object)->AddItem(wsh::Text(params, 0), wsh::Int(params, 1), wsh::Has(params, 2) ? wsh::Int(params, 2) : 0);
}

HRESULT MenuAddPopup(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT*)
{
    HRESULT hr = wsh::CheckArgs(params, 2, 2, {VT_BSTR, VT_DISPATCH});
    if (FAILED(hr))
        return hr;
    // A VT_DISPATCH argument can still carry a null pointer, so the type check does not replace
    // this test.
    IDispatch* other = V_DISPATCH(&wsh::Arg(params, 1));
    if (!other)
        return E_NOINTERFACE;
    CQVWshObjPopupMenu* menu = nullptr;
    // The private id is answered with the object's own class pointer, which is what makes reading
    // the result as CQVWshObjPopupMenu valid. Other objects do not know the id, so the call fails
    // for them.
    hr = other->QueryInterface(IID_IQVWshPopupMenu, reinterpret_cast<void**>(&menu));
    if (FAILED(hr) || !menu)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = MenuOf(object)->AddSubMenu(wsh::Text(params, 0), menu);
    // Drops the reference QueryInterface gave. AddSubMenu has taken its own if it accepted the
    // menu, so this is right after success and failure alike.
    menu->Release();
    return hr;
}

HRESULT MenuGetText(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr = wsh::CheckArgs(params, 1, 1, {VT_I4});
    if (FAILED(hr))
        return hr;
    std::wstring text;
    if (!MenuOf(object)->FindText(wsh::Int(params, 0), text))
        return DISP_E_UNKNOWNINTERFACE;
    return wsh::ReturnText(result, text);
}

// Below the caret's line in the active view; at the mouse pointer without one.
POINT MenuCaretPoint(CQVWshObj* object)
{
    POINT point{};
    CQVWshObjWindow* window = object->GetSite()->GetWindowObject();
    CQVEditorView* view = window->GetActiveView();
    // All three are needed below: the window to convert the point, the document to choose how it
    // is measured.
    if (!view || !view->m_hWnd || !view->GetDocument()) {
        ::GetCursorPos(&point);
        return point;
    }
    const QV_TEXT_POS& caret = view->GetCursor().GetCaret();
    point = view->GetDocument()->GetDisplayMode() != QV_DISPLAY_NORMAL ? view->GetCellClientPos(caret.line, caret.column)
                                                                       : view->GetCharClientPos(caret.line, caret.column);
    ::ClientToScreen(view->m_hWnd, &point);
    // Moves the point down one line so that the menu does not cover the caret's text: a line
    // starting at screen row 300 with a height of 18 puts the menu at 318.
    point.y += view->GetLineHeight();
    return point;
}

HRESULT MenuTrack(CQVWshObj* object, WORD, DISPPARAMS* params, VARIANT* result)
{
    HRESULT hr = wsh::CheckArgs(params, 0, 1, {VT_I4});
    if (FAILED(hr))
        return hr;
    // 3 means the mouse pointer. Every other number, like a missing argument, means the caret.
    const LONG kind = wsh::Has(params, 0) ? wsh::Int(params, 0) : 1;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return E_OUTOFMEMORY;
    // BuildMenu refuses a menu with too many entries, and the script sees that as E_OUTOFMEMORY.
    // The empty menu handle still has to be destroyed.
    if (!MenuOf(object)->BuildMenu(menu)) {
        ::DestroyMenu(menu);
        return E_OUTOFMEMORY;
    }
    POINT point{};
    if (kind == 3)
        ::GetCursorPos(&point);
    else
        point = MenuCaretPoint(object);
    // TPM_RETURNCMD asks for the chosen command id as the result in place of a WM_COMMAND message
    // to the frame.
    const UINT chosen = object->GetFrame()->TrackPopupMenu(menu, TPM_RETURNCMD, point.x, point.y);
    // The sub-menus went into the menu with it, so one destruction takes them all.
    ::DestroyMenu(menu);
    // Takes the base off again: 10005 answers 5. No choice comes back as 0 and answers 0, which is
    // also the answer for an item whose id is 0.
    return wsh::ReturnInt(result, chosen >= CQVWshObjPopupMenu::kIdBase
                                      ? static_cast<LONG>(chosen - CQVWshObjPopupMenu::kIdBase) : 0);
}

const QV_WSH_MEMBER kPopupMenuMembers[] = {
    {L"Add", MenuAdd, nullptr, 0, QV_WSH_METHOD},
    {L"AddPopup", MenuAddPopup, nullptr, 0, QV_WSH_METHOD},
    {L"GetText", MenuGetText, nullptr, 0, QV_WSH_METHOD},
    {L"Track", MenuTrack, nullptr, 0, QV_WSH_METHOD},
    {nullptr, nullptr, nullptr, 0, 0},
};

}  // namespace

// Matches the AddRef in AddSubMenu. Since no menu can lie below itself, releasing from the top
// reaches every level.
CQVWshObjPopupMenu::~CQVWshObjPopupMenu()
{
    for (QV_WSH_MENU_ITEM& item : m_items) {
        if (item.subMenu)
            item.subMenu->Release();
    }
}

HRESULT CQVWshObjPopupMenu::QueryInterface(REFIID iid, void** out)
{
    if (out && IsEqualIID(iid, IID_IQVWshPopupMenu)) {
        *out = this;
        AddRef();
        return S_OK;
    }
    return CQVWshObj::QueryInterface(iid, out);
}

const QV_WSH_MEMBER* CQVWshObjPopupMenu::GetMemberTable() { return kPopupMenuMembers; }

HRESULT CQVWshObjPopupMenu::AddItem(const std::wstring& text, LONG id, LONG flags)
{
    // kMostId is 32767 - 10000 = 22767, so the largest command id is 32767. A separator passes
    // with any id because FillMenu gives it none.
    if (!(flags & 4) && (id < 0 || id > kMostId))
        return E_INVALIDARG;
    QV_WSH_MENU_ITEM item;
    item.text = text;
    item.id = id;
    item.flags = flags;
    m_items.push_back(std::move(item));
    return S_OK;
}

HRESULT CQVWshObjPopupMenu::AddSubMenu(const std::wstring& text, CQVWshObjPopupMenu* menu)
{
    // Contains is also true when menu is this object. Besides endless walks, a loop would leave
    // each menu holding a reference to the next, so none of them would ever be destroyed.
    if (menu->Contains(this))
        return E_INVALIDARG;
    QV_WSH_MENU_ITEM item;
    item.text = text;
    item.subMenu = menu;
    menu->AddRef();
    m_items.push_back(std::move(item));
    return S_OK;
}

// A menu may sit below another in many places (a diamond), so each walk visits a menu once: a
// walk down every path would cost twice as much for each level of such a script's menu.
bool CQVWshObjPopupMenu::Contains(const CQVWshObjPopupMenu* menu) const
{
    std::unordered_set<const CQVWshObjPopupMenu*> seen;
    return ContainsOnce(menu, seen);
}

bool CQVWshObjPopupMenu::ContainsOnce(const CQVWshObjPopupMenu* menu,
                                      std::unordered_set<const CQVWshObjPopupMenu*>& seen) const
{
    if (menu == this)
        return true;
    // A menu met again was searched before or is being searched now; a hit there ends the whole
    // walk, so false loses nothing.
    if (!seen.insert(this).second)
        return false;
    for (const QV_WSH_MENU_ITEM& item : m_items) {
        if (item.subMenu && item.subMenu->ContainsOnce(menu, seen))
            return true;
    }
    return false;
}

bool CQVWshObjPopupMenu::FindText(LONG id, std::wstring& text) const
{
    std::unordered_set<const CQVWshObjPopupMenu*> seen;
    return FindTextOnce(id, text, seen);
}

// A menu searched once without finding the id holds it nowhere else either.
bool CQVWshObjPopupMenu::FindTextOnce(LONG id, std::wstring& text,
                                      std::unordered_set<const CQVWshObjPopupMenu*>& seen) const
{
    if (!seen.insert(this).second)
        return false;
    for (const QV_WSH_MENU_ITEM& item : m_items) {
        // Sub-menu entries keep the default id 0, so without the first test a search for 0 would
        // stop at one of them.
        if (!item.subMenu && item.id == id) {
            text = item.text;
            return true;
        }
        if (item.subMenu && item.subMenu->FindTextOnce(id, text, seen))
            return true;
    }
    return false;
}

size_t CQVWshObjPopupMenu::ShownItemCount() const
{
    // A map of sums, not a set of visited menus: a sub-menu shown twice must count twice. One with
    // 3 items added in two places gives 2 * (1 + 3) = 8.
    std::unordered_map<const CQVWshObjPopupMenu*, size_t> counted;
    return ShownItemCountOnce(counted);
}

// Counted once per menu; the sums stop at one past the most a menu shows, so no diamond of any
// depth overflows them.
size_t CQVWshObjPopupMenu::ShownItemCountOnce(std::unordered_map<const CQVWshObjPopupMenu*, size_t>& counted) const
{
    const auto known = counted.find(this);
    if (known != counted.end())
        return known->second;
    size_t count = 0;
    for (const QV_WSH_MENU_ITEM& item : m_items) {
        // At this point count is at most 10000 and a sub-menu's answer at most 10001, so the sum
        // cannot pass 20002.
        count += 1 + (item.subMenu ? item.subMenu->ShownItemCountOnce(counted) : 0);
        if (count > kMostShownItems) {
            count = kMostShownItems + 1;
            break;
        }
    }
    counted.emplace(this, count);
    return count;
}

bool CQVWshObjPopupMenu::BuildMenu(HMENU menu) const
{
    // Counted before anything is created, because FillMenu builds a shared sub-menu anew in each
    // place. Exactly 10000 entries are still built.
    if (ShownItemCount() > kMostShownItems)
        return false;
    FillMenu(menu);
    return true;
}

void CQVWshObjPopupMenu::FillMenu(HMENU menu) const
{
    // Counts the entries really inserted, so one that fails is left out and the next takes its
    // position.
    UINT position = 0;
    for (const QV_WSH_MENU_ITEM& item : m_items) {
        if (item.subMenu) {
            // Each place needs a handle of its own: destroying a menu destroys its sub-menus, and
            // a shared handle would be destroyed twice.
            HMENU sub = ::CreatePopupMenu();
            if (!sub)
                continue;
            item.subMenu->FillMenu(sub);
            // Until the insertion succeeds the sub-menu belongs to no menu, so a failure has to
            // destroy it here.
            if (!::InsertMenuW(menu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                               item.text.c_str())) {
                ::DestroyMenu(sub);
                continue;
            }
        } else {
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            if (item.flags & 4) {
                info.fMask = MIIM_TYPE;
                info.fType = MFT_SEPARATOR;
            } else {
                info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
                info.fType = MFT_STRING;
                info.wID = static_cast<UINT>(item.id) + kIdBase;
                info.dwTypeData = const_cast<wchar_t*>(item.text.c_str());
                info.cch = static_cast<UINT>(item.text.size());
                // The two flags combine: 3 gives an item both checked and grey.
                info.fState = ((item.flags & 1) ? MFS_CHECKED : 0) | ((item.flags & 2) ? MFS_GRAYED : 0);
            }
            if (!::InsertMenuItemW(menu, position, TRUE, &info))
                continue;
        }
        ++position;
    }
}
