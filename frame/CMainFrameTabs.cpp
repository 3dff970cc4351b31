// CMainFrameTabs: clicks, marks and tabs dragged out of the main frame's document tab strip.
#include "frame/CMainFrameTabs.h"
#include "base/ProgramMessages.h"
#include "document/CQVDocument.h"
#include "frame/CMainFrame.h"
#include "frame/TabStripActions.h"
#include "panes/CQVExpHlinkDataObject.h"
#include "settings/CQVSettings.h"
#include <vector>

bool CMainFrameTabs::AttachTabs(HWND mdiClient)
{
    return mdiClient && m_tabbedClient.SubclassWindow(mdiClient);
}

void CMainFrameTabs::DetachTabs()
{
    // Left bound when another procedure went over ours: the window's end unbinds it then.
    if (m_tabbedClient.m_hWnd)
        m_tabbedClient.UnsubclassWindow();
}

void CMainFrameTabs::ApplyTabSettings(const CQVOptionSet& options)
{
    m_tabbedClient.SetTabSettings(TabSettingsFromOptions(options));
    if (m_tabbedClient.m_hWnd)
        ::InvalidateRect(m_tabbedClient.GetTabCtrl().m_hWnd, nullptr, TRUE);
}

void CMainFrameTabs::GetSelectedTabWindows(std::vector<HWND>& windows) const
{
    if (!m_tabbedClient.m_hWnd)
        return;
    const CDotNetTabCtrl& strip = m_tabbedClient.GetTabCtrl();
    for (int i = 0; i < strip.GetItemCount(); ++i) {
        const CTabViewTabItem* item = strip.GetItem(i);
        if (item && item->m_highlighted && item->m_window)
            windows.push_back(item->m_window);
    }
}

CQVDocument* CMainFrameTabs::GetTabDocument(HWND child) const { return GetChildDocument(child); }

BOOL CMainFrameTabs::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                          DWORD mapId)
{
    if (mapId != 0)
        return FALSE;
    if (uMsg == WMDF2_TAB_OPERATION_MSG) {
        lResult = OnTabOperation((int)wParam, (int)lParam);
        return TRUE;
    }
    if (uMsg != WM_NOTIFY || !lParam || !IsOwnStrip(((const NMHDR*)lParam)->hwndFrom))
        return FALSE;
    const NMHDR* header = (const NMHDR*)lParam;
    switch ((int)header->code) {
    case QV_TABN_DRAGOUT:
        lResult = OnTabDropOutside(*(const QV_TAB_DRAG_OUT*)header);
        return TRUE;
    case QV_TABN_ICONDRAG:
        lResult = OnTabIconDrag(((const QV_NMTABITEM*)header)->index);
        return TRUE;
    case QV_TABN_SELCHANGING:
        MarkRelatedTabs(((const QV_NMTABPAIR*)header)->newIndex);
        return FALSE;  // the selection goes on
    default:
        return FALSE;
    }
}

bool CMainFrameTabs::IsOwnStrip(HWND window) const
{
    // Only the strip's own notices carry its records.
    return window && m_tabbedClient.m_hWnd && window == m_tabbedClient.GetTabCtrl().m_hWnd;
}

LRESULT CMainFrameTabs::OnTabOperation(int kind, int index)
{
    QV_TAB_CLICK_ACTION action = ResolveTabClick(kind, index, CQVSettings::GetInstance()->GetOptions());
    switch (action.kind) {
    case QV_TAB_CLICK_ACTION::Command:
        // A middle click does not select its tab as the other clicks do: the command is for
        // the tab that was clicked, so that tab becomes the active one first.
        if (kind == QV_TABN_MCLICK && index >= 0) {
            HWND child = GetTabWindow(index);
            if (!child)
                break;
            ActivateChild(child);
        }
        ::PostMessageW(GetFrameHandle(), WM_COMMAND, action.command, 0);
        break;
    case QV_TAB_CLICK_ACTION::CloseTab:
        if (HWND child = GetTabWindow(index))
            ::PostMessageW(child, WM_CLOSE, 0, 0);
        break;
    case QV_TAB_CLICK_ACTION::None:
        break;
    }
    return 0;
}

void CMainFrameTabs::MarkRelatedTabs(int index)
{
    m_markedIndex = index;
    if (!m_tabbedClient.m_hWnd)
        return;
    CDotNetTabCtrl& strip = m_tabbedClient.GetTabCtrl();
    std::vector<QV_TAB_DOCUMENT> tabs((size_t)strip.GetItemCount());
    for (int i = 0; i < (int)tabs.size(); ++i) {
        if (const CQVDocument* document = GetTabDocument(GetTabWindow(i))) {
            tabs[(size_t)i].hasDocument = true;
            tabs[(size_t)i].path = document->GetPathName();
        }
    }
    DWORD tabFlag = (DWORD)CQVSettings::GetInstance()->GetOptions().tabFlag;
    std::vector<DWORD> marks = ComputeRelatedTabMarks(tabs, index, tabFlag);
    bool changed = false;
    for (int i = 0; i < (int)marks.size(); ++i) {
        CTabViewTabItem* item = strip.GetItem(i);
        if (item && item->m_displayBits != marks[(size_t)i]) {
            item->m_displayBits = marks[(size_t)i];
            changed = true;
        }
    }
    if (changed)
        ::InvalidateRect(strip.m_hWnd, nullptr, FALSE);
}

LRESULT CMainFrameTabs::OnTabIconDrag(int index)
{
    const CQVDocument* document = GetTabDocument(GetTabWindow(index));
    if (!document)
        return 0;
    const std::wstring path = document->GetPathName();
    if (path.empty())
        return 0;
    IDataObject* data = nullptr;
    if (FAILED(CQVExpHlinkDataObject::CreateForPath(path, &data)))
        return 0;
    DragFileOut(data);
    data->Release();
    return 0;
}

DWORD CMainFrameTabs::DragFileOut(IDataObject* data)
{
    IDropSource* source = nullptr;
    if (FAILED(CQVExpTreeSource::CreateInstance(&source)) || !source)
        return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    // Copy only: the user's file stays where it is whatever the program it is dropped on.
    if (::DoDragDrop(data, source, DROPEFFECT_COPY, &effect) != DRAGDROP_S_DROP)
        effect = DROPEFFECT_NONE;
    source->Release();
    return effect;
}

LRESULT CMainFrameTabs::OnTabDropOutside(const QV_TAB_DRAG_OUT& drop)
{
    HWND child = GetTabWindow(drop.index);
    if (!child)
        return 0;
    if (drop.target) {
        HandOverChild(child, drop.target, drop.move != 0);
        return 0;
    }
    m_handOverChild = child;
    m_handOverClose = drop.move != 0;
    RequestNewFrame(drop.rect);
    return 0;
}

void CMainFrameTabs::HandOverChild(HWND child, HWND target, bool close)
{
    if (!child || !target)
        return;
    GiveAway(child, target, close);
    ::PostMessageW(target, WM_QV_ACTIVATE_FRAME, 0, 0);
}

void CMainFrameTabs::HandOverToNewFrame(HWND newFrame)
{
    HWND child = m_handOverChild;
    bool close = m_handOverClose;
    m_handOverChild = nullptr;
    m_handOverClose = false;
    // The tab may have been closed while the new frame was starting.
    if (child && newFrame && FindTabIndex(child) >= 0)
        GiveAway(child, newFrame, close);
}

void CMainFrameTabs::GiveAway(HWND child, HWND target, bool close)
{
    // Only a frame takes a document; dropped on any other window of the program the tab stays
    // where it was instead of closing with nowhere to go.
    if (!::SendMessageW(target, WM_QV_ADOPT_DOCUMENT, (WPARAM)child, 0))
        return;
    if (close && ::IsWindow(child))
        ::SendMessageW(child, WM_CLOSE, 0, 0);
    if (GetTabCount() == 0)
        ::PostMessageW(GetFrameHandle(), WM_CLOSE, 0, 0);
}
