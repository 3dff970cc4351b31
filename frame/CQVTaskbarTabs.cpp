// CQVTaskbarTabs: the taskbar list and the order of the stand-ins.
#include "frame/CQVTaskbarTabs.h"

#include <algorithm>
#include <atomic>

namespace {

// The factory used unless SetListFactory puts another in place. CoCreateInstance needs COM
// initialised on the calling thread; otherwise it fails and CreateList returns false.
HRESULT CreateSystemList(ITaskbarList3** list)
{
    return ::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_ALL, IID_ITaskbarList3,
                              reinterpret_cast<void**>(list));
}

std::atomic<CQVTaskbarTabs::ListFactory> g_factory{&CreateSystemList};

}  // namespace

// A null factory brings the system's back, so g_factory is never null and CreateList can call it
// unchecked.
void CQVTaskbarTabs::SetListFactory(ListFactory factory) { g_factory = factory ? factory : &CreateSystemList; }

bool CQVTaskbarTabs::CreateList()
{
    if (m_list)
        return true;
    ComPtr<ITaskbarList3> list;
    // m_list is set only after HrInit has succeeded, so HasList never reports a half-made list,
    // and a failed attempt can be repeated.
    if (FAILED(g_factory.load()(&list)) || !list || FAILED(list->HrInit()))
        return false;
    m_list = list;
    return true;
}

HWND CQVTaskbarTabs::FollowingProxy(const std::vector<HWND>& proxies, HWND proxy)
{
    HWND following = nullptr;
    for (auto it = proxies.rbegin(); it != proxies.rend(); ++it) {
        if (*it == proxy)
            return following;
        if (*it)
            following = *it;
    }
    return nullptr;
}

// With {A, null, B} the steps are (B, null), then (A, B): each call names a neighbour that is
// already in place.
std::vector<std::pair<HWND, HWND>> CQVTaskbarTabs::OrderSteps(const std::vector<HWND>& proxies)
{
    std::vector<std::pair<HWND, HWND>> steps;
    HWND placed = nullptr;
    for (auto it = proxies.rbegin(); it != proxies.rend(); ++it) {
        if (!*it)
            continue;
        steps.emplace_back(*it, placed);
        placed = *it;
    }
    return steps;
}

HRESULT CQVTaskbarTabs::Register(HWND proxy, HWND frame, const std::vector<HWND>& proxies)
{
    if (!m_list)
        return E_NOTIMPL;
    const HRESULT registered = m_list->RegisterTab(proxy, frame);
    if (FAILED(registered))
        return registered;
    // Ordering comes after registration because only a registered tab can be placed. Its result is
    // dropped, so S_OK speaks for the registration alone.
    m_list->SetTabOrder(proxy, FollowingProxy(proxies, proxy));
    return S_OK;
}

void CQVTaskbarTabs::Unregister(HWND proxy)
{
    if (m_list)
        m_list->UnregisterTab(proxy);
}

void CQVTaskbarTabs::UpdateOrder(const std::vector<HWND>& proxies)
{
    if (!m_list)
        return;
    for (const auto& [proxy, before] : OrderSteps(proxies))
        m_list->SetTabOrder(proxy, before);
}

void CQVTaskbarTabs::Activate(HWND proxy, HWND frame)
{
    if (m_list && proxy)
        m_list->SetTabActive(proxy, frame, 0);
}
