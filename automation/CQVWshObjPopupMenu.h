// CQVWshObjPopupMenu: a popup menu a script builds (items, nested sub-menus, checked, grey and
// separator items), shows at the caret or the mouse pointer, and whose chosen item it learns.
#pragma once
#include <string>
#include <vector>

#include "automation/CQVWshObj.h"

// Answered only by PopupMenu objects, so that AddPopup can tell them from other objects.
extern const IID IID_IQVWshPopupMenu;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjPopupMenu : public CQVWshObj {
public:
    // The menu's own command ids are the script's ids plus this.
    static constexpr UINT kIdBase = 10000;

    using CQVWshObj::CQVWshObj;
    // Releases the sub-menus its items hold.
    ~CQVWshObjPopupMenu() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    const QV_WSH_MEMBER* GetMemberTable() override;

    void AddItem(const std::wstring& text, LONG id, LONG flags);
    // Appends an item that opens the menu; E_INVALIDARG when the menu is this one or holds this
    // one somewhere below it (showing or searching it would never end).
    HRESULT AddSubMenu(const std::wstring& text, CQVWshObjPopupMenu* menu);
    // The text of the first item with the id, depth first; false when there is none. Sub-menu
    // items have no id of their own.
    bool FindText(LONG id, std::wstring& text) const;
    // Whether the menu is this one or lies below it.
    bool Contains(const CQVWshObjPopupMenu* menu) const;
    // Fills a popup menu with the items (sub-menus made on the way belong to it).
    void BuildMenu(HMENU menu) const;

private:
    struct QV_WSH_MENU_ITEM {
        std::wstring text;
        LONG id = 0;
        LONG flags = 0;                         // eMenuChecked 1, eMenuGrayed 2, eMenuSeparator 4
        CQVWshObjPopupMenu* subMenu = nullptr;  // one reference
    };
    std::vector<QV_WSH_MENU_ITEM> m_items;
};
