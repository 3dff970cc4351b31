// CQVTaskbarTabs: a main frame's side of the per-document taskbar buttons: the system's taskbar
// list, the stand-ins registered as tabs of the frame's button, and their order, which follows
// the tab strip.
#pragma once
#include <windows.h>
#include <shobjidl.h>

#include <utility>
#include <vector>

#include "platform/ComPtr.h"

// Threads: the frame's UI thread only (the taskbar list is an apartment object of that thread).
class CQVTaskbarTabs {
public:
    // Makes the taskbar list; tests put a stand-in of the interface in place.
    using ListFactory = HRESULT (*)(ITaskbarList3** list);
    static void SetListFactory(ListFactory factory);

    CQVTaskbarTabs() = default;
    CQVTaskbarTabs(const CQVTaskbarTabs&) = delete;
    CQVTaskbarTabs& operator=(const CQVTaskbarTabs&) = delete;

    bool HasList() const { return static_cast<bool>(m_list); }
    // Makes the list and initialises it, once; false when there is none (the system offers none,
    // or its set-up failed).
    bool CreateList();

    // Registers the stand-in as a tab of the frame's button and puts it before the stand-in of the
    // nearest following tab (proxies: one per tab in tab order, null for a tab without one).
    // A failed registration is returned as it is.
    HRESULT Register(HWND proxy, HWND frame, const std::vector<HWND>& proxies);
    void Unregister(HWND proxy);
    // Puts every stand-in in tab order.
    void UpdateOrder(const std::vector<HWND>& proxies);
    // Marks the stand-in as the active tab of the frame's button.
    void Activate(HWND proxy, HWND frame);

    // The stand-in of the nearest tab after the one whose stand-in is proxy; null for the last
    // one and for a proxy that belongs to no tab (it then goes last).
    static HWND FollowingProxy(const std::vector<HWND>& proxies, HWND proxy);
    // The calls that put the stand-ins in tab order, from the last tab to the first: each one
    // goes before the one placed just before it (the first placed goes last).
    static std::vector<std::pair<HWND, HWND>> OrderSteps(const std::vector<HWND>& proxies);

private:
    ComPtr<ITaskbarList3> m_list;
};
