// MultiPaneStatusBar: a status bar whose parts are panes named by id. Each pane is as wide as
// the string resource of its id; the default pane (id 0) takes the width that is left.
#pragma once
#include "platform/StatusBarCtrl.h"
#include "platform/ModuleInstance.h"
#include "platform/WindowImpl.h"
#include <string>
#include <vector>

namespace platform {
// Right edges of the panes: a pane of id 0 reaches 0x3FFFFFFF (the layout brings it back),
// any other is as wide as its text plus the gap between parts and a margin of 3 on each side.
std::vector<int> ComputePaneEdges(const std::vector<int>& ids, const std::vector<int>& textWidths,
                                  int horizontalBorder, int gap);
// Moves the default pane's right edge and every later edge by the width that is left (or
// missing), as long as the default pane keeps a positive width.
void LayoutPaneEdges(const std::vector<int>& ids, std::vector<int>& edges, int clientWidth,
                     int gripWidth);
// The width of string resource id in the window's font (0 when there is no such string).
int MeasureStringResource(HWND hWnd, int id);
}  // namespace platform

template <class T, class TBase = WindowImplRoot>
class MultiPaneStatusBarImpl : public WindowImpl<T, TBase> {
public:
    static WindowClassSpec GetWindowClassSpec()
    {
        WindowClassSpec spec;
        // The class name other windows look for when they write into the frame's status bar.
        spec.name = L"WTL_MultiPaneStatusBar";
        spec.superclassOf = STATUSCLASSNAMEW;
        return spec;
    }

    HWND Create(HWND hWndParent, LPCWSTR text, UINT id = 0xE801,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP)
    {
        return WindowImpl<T, TBase>::Create(hWndParent, nullptr, text, style, 0, id);
    }
    // The idle text from the string table.
    HWND Create(HWND hWndParent, UINT textId, UINT id = 0xE801,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP)
    {
        const wchar_t* s = nullptr;
        int n = ::LoadStringW(platform::ThisModule(), textId, (LPWSTR)&s, 0);
        std::wstring text = n > 0 ? std::wstring(s, n) : std::wstring();
        return Create(hWndParent, text.c_str(), id, style);
    }

    // Gives the bar one part per id. FALSE for no ids or more than a status bar holds (256).
    BOOL SetPanes(const int* ids, int count)
    {
        if (!ids || count <= 0 || count > 256)
            return FALSE;
        std::vector<int> paneIds(ids, ids + count);
        std::vector<int> widths;
        for (int id : paneIds)
            widths.push_back(id == 0 ? 0 : platform::MeasureStringResource(this->m_hWnd, id));
        int borders[3] = {0, 0, 0};
        Bar().GetBorders(borders);
        std::vector<int> edges = platform::ComputePaneEdges(paneIds, widths, borders[0], borders[2]);
        m_paneIds = paneIds;
        Bar().SetParts(count, edges.data());
        UpdatePanesLayout();
        return TRUE;
    }
    int GetPaneCount() const { return (int)m_paneIds.size(); }
    // The index of the first pane with the id, or -1.
    int GetPaneIndexFromID(int id) const
    {
        for (size_t i = 0; i < m_paneIds.size(); ++i)
            if (m_paneIds[i] == id)
                return (int)i;
        return -1;
    }
    // An id that no pane has does nothing.
    BOOL SetPaneText(int id, LPCWSTR text, UINT type = 0)
    {
        int index = GetPaneIndexFromID(id);
        return index >= 0 && Bar().SetText(index, text, type);
    }
    std::wstring GetPaneText(int id) const
    {
        int index = GetPaneIndexFromID(id);
        return index >= 0 ? Bar().GetText(index) : std::wstring();
    }
    BOOL GetPaneRect(int id, RECT* rect) const
    {
        int index = GetPaneIndexFromID(id);
        return index >= 0 && Bar().GetRect(index, rect);
    }
    // Changes one pane's width; the panes after it move with it.
    BOOL SetPaneWidth(int id, int width)
    {
        int index = GetPaneIndexFromID(id);
        if (index < 0 || width < 0)
            return FALSE;
        std::vector<int> edges(m_paneIds.size());
        Bar().GetParts((int)edges.size(), edges.data());
        int left = index > 0 ? edges[index - 1] : 0;
        int delta = left + width - edges[index];
        for (size_t i = index; i < edges.size(); ++i)
            edges[i] += delta;
        Bar().SetParts((int)edges.size(), edges.data());
        UpdatePanesLayout();
        return TRUE;
    }

    void UpdatePanesLayout()
    {
        if (m_paneIds.empty())
            return;
        std::vector<int> edges(m_paneIds.size());
        Bar().GetParts((int)edges.size(), edges.data());
        RECT rc{};
        this->GetClientRect(&rc);
        int grip = (this->GetStyle() & SBARS_SIZEGRIP)
            ? ::GetSystemMetrics(SM_CXVSCROLL) + ::GetSystemMetrics(SM_CXEDGE)
            : 0;
        platform::LayoutPaneEdges(m_paneIds, edges, rc.right - rc.left, grip);
        Bar().SetParts((int)edges.size(), edges.data());
    }

    VM_BEGIN_MSG_MAP(MultiPaneStatusBarImpl)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
    VM_END_MSG_MAP()

    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        LRESULT r = this->DefWindowProc(uMsg, wParam, lParam);  // the bar places itself first
        UpdatePanesLayout();
        return r;
    }

protected:
    StatusBarCtrl Bar() const { return StatusBarCtrl(this->m_hWnd); }

    std::vector<int> m_paneIds;
};

class MultiPaneStatusBar : public MultiPaneStatusBarImpl<MultiPaneStatusBar> {
};
