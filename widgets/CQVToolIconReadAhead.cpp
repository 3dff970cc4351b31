// CQVToolIconReadAhead: the tools' icons read on a thread of their own at start.
#include "widgets/CQVToolIconReadAhead.h"

#include <objbase.h>
#include <shellapi.h>
#include <commctrl.h>

#include "settings/CQVToolList.h"

namespace {

// The shell's small icon of a program that exists, or null (the caller destroys it). A path of
// MAX_PATH characters or more counts as missing.
HICON ReadToolIcon(HIMAGELIST system, const std::wstring& path)
{
    if (!system || path.empty() || path.size() >= MAX_PATH)
        return nullptr;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return nullptr;
    ::FindClose(find);
    SHFILEINFOW info{};
    if (!::SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX))
        return nullptr;
    return ::ImageList_GetIcon(system, info.iIcon, ILD_NORMAL);
}

}  // namespace

QV_TOOL_ICONS ReadToolIcons(const std::vector<std::wstring>& paths)
{
    QV_TOOL_ICONS result;
    result.paths = paths;
    result.icons.assign(paths.size(), nullptr);
    if (paths.empty())
        return result;
    SHFILEINFOW info{};
    auto system = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    result.system = system != nullptr;
    for (size_t n = 0; n < paths.size(); ++n)
        result.icons[n] = ReadToolIcon(system, paths[n]);
    return result;
}

void DestroyToolIcons(QV_TOOL_ICONS& icons)
{
    for (HICON& icon : icons.icons) {
        if (icon)
            ::DestroyIcon(icon);
        icon = nullptr;
    }
}

std::vector<std::wstring> GetToolPaths(CQVToolList* list)
{
    CQVToolList& tools = list ? *list : CQVToolList::GetInstance();
    std::vector<std::wstring> paths(tools.GetItems()->size());
    for (size_t n = 0; n < paths.size(); ++n)
        tools.GetToolPath(n, paths[n]);
    return paths;
}

std::mutex CQVToolIconReadAhead::s_offerLock;
CQVToolIconReadAhead* CQVToolIconReadAhead::s_offered = nullptr;

CQVToolIconReadAhead::CQVToolIconReadAhead(CQVToolList* list)
{
    try {
        m_thread = std::thread(&CQVToolIconReadAhead::Read, this, list);
    } catch (const std::system_error&) {
        // No thread: nothing is offered, and the bar reads its own icons.
        return;
    }
    std::lock_guard<std::mutex> offer(s_offerLock);
    s_offered = this;
}

CQVToolIconReadAhead::~CQVToolIconReadAhead()
{
    {
        std::lock_guard<std::mutex> offer(s_offerLock);
        if (s_offered == this)
            s_offered = nullptr;
    }
    if (m_thread.joinable())
        m_thread.join();
    if (!m_taken)
        DestroyToolIcons(m_result);
}

void CQVToolIconReadAhead::Read(CQVToolList* list)
{
    // The shell wants COM on a thread that asks it for icons.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    QV_TOOL_ICONS result = ReadToolIcons(GetToolPaths(list));
    if (SUCCEEDED(com))
        ::CoUninitialize();
    std::lock_guard<std::mutex> lock(m_lock);
    m_result = std::move(result);
    m_done = true;
    m_doneChanged.notify_all();
}

bool CQVToolIconReadAhead::Take(const std::vector<std::wstring>& paths, QV_TOOL_ICONS& icons)
{
    std::lock_guard<std::mutex> offer(s_offerLock);
    CQVToolIconReadAhead* ahead = s_offered;
    if (!ahead)
        return false;
    std::unique_lock<std::mutex> lock(ahead->m_lock);
    ahead->m_doneChanged.wait(lock, [ahead] { return ahead->m_done; });
    if (ahead->m_taken || ahead->m_result.paths != paths)
        return false;
    ahead->m_taken = true;
    icons = std::move(ahead->m_result);
    ahead->m_result = QV_TOOL_ICONS();
    return true;
}
