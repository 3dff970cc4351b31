// CQVChevronMenu: the popup that a rebar band's chevron drops: the buttons of the band's tool bar
// that its window does not show wholly, in their order, as items of their commands (greyed
// when the button is), with separators between groups but none first. A command bar's hidden
// top-level menus become its popups; a button that is one whole drop-down brings its menu.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

// Thread: the UI thread of the rebar; one object for one press of the chevron.
class CQVChevronMenu {
public:
    // The caption of a button that has no text of its own (its command's tip text).
    using CaptionSource = std::function<std::wstring(UINT commandId)>;
    // The menu of a button that is one whole drop-down, or null; the object destroys it.
    using DropDownSource = std::function<HMENU(UINT commandId)>;

    CQVChevronMenu(const NMREBARCHEVRON& chevron, CaptionSource caption, DropDownSource dropDown = nullptr);
    ~CQVChevronMenu();
    CQVChevronMenu(const CQVChevronMenu&) = delete;
    CQVChevronMenu& operator=(const CQVChevronMenu&) = delete;

    // The popup; null when the band shows every button (or holds no tool bar).
    HMENU GetPopup() const { return m_popup; }
    // The chevron in screen coordinates: the popup drops at its bottom left and keeps it free.
    const RECT& GetChevronOnScreen() const { return m_chevronOnScreen; }
    // After the popup closed: the click on the chevron that closed it must not open it again.
    void DropClosingClick() const;

private:
    void Build(HWND toolBar, const CaptionSource& caption, const DropDownSource& dropDown);

    HWND m_rebar;
    RECT m_chevron;           // in the rebar's coordinates
    RECT m_chevronOnScreen;
    HMENU m_popup = nullptr;
    std::vector<HMENU> m_dropDowns;  // fetched for this popup; destroyed with it
};
