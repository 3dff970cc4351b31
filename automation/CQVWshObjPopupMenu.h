// CQVWshObjPopupMenu: a popup menu a script builds (items, nested sub-menus, checked, grey and
// separator items), shows at the caret or the mouse pointer, and whose chosen item it learns.
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "automation/CQVWshObj.h"

// Answered only by PopupMenu objects, so that AddPopup can tell them from other objects.
extern const IID IID_IQVWshPopupMenu;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjPopupMenu : public CQVWshObj {
public:
    // The menu's own command ids are the script's ids plus this.
    static constexpr UINT kIdBase = 10000;
    // The ids a script may give its items: 0 up to this, so that the menu's own command ids stay
    // below 0x8000, where the frame's commands begin, which its menu bar names, greys and fills
    // while a menu is open, and within the 16 bits of a menu command.
    static constexpr LONG kMostId = 0x7FFF - static_cast<LONG>(kIdBase);
    // The most entries, sub-menus' own counted wherever they are shown, that Track builds: a
    // sub-menu added in many places shows in each of them.
    static constexpr size_t kMostShownItems = 10000;

    using CQVWshObj::CQVWshObj;
    // Releases the sub-menus its items hold.
    ~CQVWshObjPopupMenu() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    const QV_WSH_MEMBER* GetMemberTable() override;

    // Appends an item; E_INVALIDARG, and nothing appended, for an id outside 0 to kMostId (a
    // separator's id is not used).
    HRESULT AddItem(const std::wstring& text, LONG id, LONG flags);
    // Appends an item that opens the menu; E_INVALIDARG when the menu is this one or holds this
    // one somewhere below it (showing or searching it would never end).
    HRESULT AddSubMenu(const std::wstring& text, CQVWshObjPopupMenu* menu);
    // The text of the first item with the id, depth first; false when there is none. Sub-menu
    // items have no id of their own.
    bool FindText(LONG id, std::wstring& text) const;
    // Whether the menu is this one or lies below it.
    bool Contains(const CQVWshObjPopupMenu* menu) const;
    // Entries as shown, each sub-menu's counted wherever it is shown; past kMostShownItems it
    // answers kMostShownItems + 1.
    size_t ShownItemCount() const;
    // Fills a popup menu with the items (sub-menus made on the way belong to it); false, the menu
    // left empty, when it would show more than kMostShownItems entries.
    bool BuildMenu(HMENU menu) const;

private:
    bool ContainsOnce(const CQVWshObjPopupMenu* menu, std::unordered_set<const CQVWshObjPopupMenu*>& seen) const;
    bool FindTextOnce(LONG id, std::wstring& text, std::unordered_set<const CQVWshObjPopupMenu*>& seen) const;
    size_t ShownItemCountOnce(std::unordered_map<const CQVWshObjPopupMenu*, size_t>& counted) const;
    void FillMenu(HMENU menu) const;

    struct QV_WSH_MENU_ITEM {
        std::wstring text;
        LONG id = 0;
        LONG flags = 0;                         // eMenuChecked 1, eMenuGrayed 2, eMenuSeparator 4
        CQVWshObjPopupMenu* subMenu = nullptr;  // one reference
    };
    std::vector<QV_WSH_MENU_ITEM> m_items;
};
