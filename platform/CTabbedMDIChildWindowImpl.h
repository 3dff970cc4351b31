// CTabbedMDIChildWindowImpl: the child side of the tabbed MDI layer. An MDI child that derives
// from it tells the MDI client (and so its tab) when it is activated, renamed, maximised or
// restored, and answers the tab owner's questions through the virtual operations below.
#pragma once
#include "platform/LocalRecord.h"
#include "platform/MdiChildImpl.h"
#include "platform/TabbedMdiMessages.h"
#include <string>

// T chains to this map: VM_CHAIN_MSG_MAP(CTabbedMDIChildWindowImpl<T>).
template <class T, class TBase = WindowImplRoot>
class CTabbedMDIChildWindowImpl : public MdiChildImpl<T, TBase> {
public:
    // The tab's texts: kind QV_TAB_TEXT_NAME and QV_TAB_TEXT_TOOLTIP replace the string,
    // QV_TAB_TEXT_SUFFIX appends to it. Without an override the caption serves as name and tip.
    virtual void OnTabGetText(WPARAM kind, std::wstring& text)
    {
        if (kind == QV_TAB_TEXT_NAME || kind == QV_TAB_TEXT_TOOLTIP)
            text = this->GetWindowText();
    }
    // Whether the tab's icon may be dragged out (to other programs).
    virtual bool IsTabIconDraggable() { return false; }
    // Where a new tab goes: QV_TAB_ADD_FIRST, _AFTER_SELECTED, _AT_SELECTED, anything else last.
    virtual int GetTabAddPosition() { return 0; }
    // Lays out the child's content after a size change.
    virtual void UpdateLayout() {}

    VM_BEGIN_MSG_MAP(CTabbedMDIChildWindowImpl)
        VM_MESSAGE_HANDLER(WM_SIZE, OnTabbedSize)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnTabbedSetText)
        VM_MESSAGE_HANDLER(WM_MDIACTIVATE, OnTabbedMDIActivate)
        VM_MESSAGE_HANDLER(UWM_MDICHILDSAVEMODIFIED_MSG, OnSaveModified)
        VM_MESSAGE_HANDLER(UWM_MDICHILDCLOSEWITHNOPROMPT_MSG, OnCloseWithNoPrompt)
        VM_MESSAGE_HANDLER(WMDF2_TAB_GETTEXT_MGS, OnTabGetTextMessage)
        VM_MESSAGE_HANDLER(WMDF2_TAB_ISICONDRAG_MSG, OnTabIsIconDrag)
        VM_MESSAGE_HANDLER(WMDF2_TAB_ADDPOS_MSG, OnTabAddPos)
    VM_END_MSG_MAP()

protected:
    LRESULT OnTabbedSize(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        // Minimised from maximised is no longer maximised either: the menu bar takes its buttons away.
        bool maximized = wParam == SIZE_MAXIMIZED;
        if (maximized != m_maximized) {
            m_maximized = maximized;
            ::SendMessageW(this->GetMDIClient(),
                           maximized ? UWM_MDICHILDMAXIMIZED_MSG : UWM_MDICHILDUNMAXIMIZED_MSG,
                           (WPARAM)this->m_hWnd, 0);
        }
        UpdateLayout();
        handled = FALSE;  // the MDI child's own processing must run
        return 0;
    }
    LRESULT OnTabbedSetText(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        LRESULT result = this->DefWindowProc(uMsg, wParam, lParam);
        ::SendMessageW(this->GetMDIClient(), UWM_MDICHILDTABTEXTCHANGE_MSG, (WPARAM)this->m_hWnd, 0);
        ::PostMessageW(this->GetTopLevelParent(), UWM_MDICHILDTABTEXTCHANGE_MSG, (WPARAM)this->m_hWnd, 0);
        return result;
    }
    LRESULT OnTabbedMDIActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        LRESULT result = this->DefWindowProc(uMsg, wParam, lParam);
        HWND activated = (HWND)lParam;
        // The activated child reports itself; a child that leaves no child active reports none.
        if (activated == this->m_hWnd || !activated)
            ::SendMessageW(this->GetMDIClient(), UWM_MDICHILDACTIVATIONCHANGE_MSG,
                           (WPARAM)activated, 0);
        return result;
    }
    LRESULT OnSaveModified(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnCloseWithNoPrompt(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Past the child's own close handling, which would ask about saving.
        return this->DefWindowProc(WM_CLOSE, 0, 0);
    }
    LRESULT OnTabGetTextMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        // Only a string this process is sending: another program could name any address.
        if (lParam && platform::IsLocalRecord((const void*)lParam))
            OnTabGetText(wParam, *(std::wstring*)lParam);
        return 0;
    }
    LRESULT OnTabIsIconDrag(UINT, WPARAM, LPARAM, BOOL&) { return IsTabIconDraggable() ? 1 : 0; }
    LRESULT OnTabAddPos(UINT, WPARAM, LPARAM, BOOL&) { return GetTabAddPosition(); }

    bool m_maximized = false;
};
