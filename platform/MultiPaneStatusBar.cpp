// MultiPaneStatusBar: pane widths and their layout.
#include "platform/MultiPaneStatusBar.h"
#include "platform/ModuleInstance.h"

std::vector<int> platform::ComputePaneEdges(const std::vector<int>& ids,
                                            const std::vector<int>& textWidths,
                                            int horizontalBorder, int gap)
{
    const int kMargin = 3;
    const int kDefaultEdge = 0x3FFFFFFF;
    std::vector<int> edges;
    int x = horizontalBorder;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 0) {
            x = kDefaultEdge;
        } else {
            int w = i < textWidths.size() ? textWidths[i] : 0;
            // Saturate: panes after the default one start near the top of the int range.
            long long next = (long long)x + w + gap + 2 * kMargin;
            x = next > 0x7FFFFFFF ? 0x7FFFFFFF : (int)next;
        }
        edges.push_back(x);
    }
    return edges;
}

void platform::LayoutPaneEdges(const std::vector<int>& ids, std::vector<int>& edges,
                               int clientWidth, int gripWidth)
{
    if (edges.empty() || edges.size() != ids.size())
        return;
    size_t def = 0;
    while (def < ids.size() && ids[def] != 0)
        ++def;
    if (def == ids.size())
        return;
    long long spare = (long long)clientWidth - edges.back() - gripWidth;
    long long newEdge = edges[def] + spare;
    int previous = def > 0 ? edges[def - 1] : 0;
    if (newEdge <= previous)
        return;  // too narrow: leave the panes as they are rather than cross them
    for (size_t i = def; i < edges.size(); ++i)
        edges[i] = (int)(edges[i] + spare);
}

int platform::MeasureStringResource(HWND hWnd, int id)
{
    const wchar_t* s = nullptr;
    int n = ::LoadStringW(platform::ThisModule(), (UINT)id, (LPWSTR)&s, 0);
    if (n <= 0 || !s)
        return 0;
    HDC dc = ::GetDC(hWnd);
    if (!dc)
        return 0;
    // A bar that was never given a font draws with the default GUI font, not the DC's own.
    HFONT font = (HFONT)::SendMessageW(hWnd, WM_GETFONT, 0, 0);
    HGDIOBJ old = ::SelectObject(dc, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, s, n, &size);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(hWnd, dc);
    return size.cx;
}
