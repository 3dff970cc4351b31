// CQVToolIconReadAhead: the tools' icons read on a thread of their own at start.
#include "widgets/CQVToolIconReadAhead.h"

#include <objbase.h>
#include <shellapi.h>
#include <commctrl.h>

#include <system_error>
#include <thread>

#include "platform/SentMessageWait.h"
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
std::shared_ptr<CQVToolIconReadAhead::State> CQVToolIconReadAhead::s_offered;

CQVToolIconReadAhead::State::~State()
{
    if (done)
        ::CloseHandle(done);
}

CQVToolIconReadAhead::CQVToolIconReadAhead(CQVToolList* list, Reader read) : m_state(std::make_shared<State>())
{
    m_state->paths = GetToolPaths(list);
    m_state->done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_state->done)
        return;  // nothing is offered, and the bar reads its own icons
    try {
        std::thread([state = m_state, read = std::move(read)] {
            // The shell wants COM on a thread that asks it for icons.
            const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            QV_TOOL_ICONS result;
            try {
                result = read(state->paths);
            } catch (...) {
                // Nothing is read: the bar reads its own, and meets and reports the same trouble.
                result = QV_TOOL_ICONS();
            }
            if (SUCCEEDED(com))
                ::CoUninitialize();
            try {
                std::lock_guard<std::mutex> lock(state->lock);
                state->finished = true;
                if (state->taken)
                    DestroyToolIcons(result);
                else
                    state->result = std::move(result);
                for (const auto& [window, message] : state->late)
                    ::PostMessageW(window, message, 1, 0);
            } catch (...) {
                DestroyToolIcons(result);
            }
            // Set on every path, so no Take waits for a reader that is gone.
            ::SetEvent(state->done);
        }).detach();
    } catch (const std::system_error&) {
        return;
    }
    std::lock_guard<std::mutex> offer(s_offerLock);
    s_offered = m_state;
}

CQVToolIconReadAhead::~CQVToolIconReadAhead()
{
    {
        std::lock_guard<std::mutex> offer(s_offerLock);
        if (s_offered == m_state)
            s_offered.reset();
    }
    std::lock_guard<std::mutex> lock(m_state->lock);
    if (!m_state->taken) {
        m_state->taken = true;
        DestroyToolIcons(m_state->result);
    }
    m_state->late.clear();
    if (m_state->done)
        ::SetEvent(m_state->done);
}

CQVToolIconReadAhead::TakeResult CQVToolIconReadAhead::Take(const std::vector<std::wstring>& paths,
                                                            QV_TOOL_ICONS& icons, DWORD ms, HWND window,
                                                            UINT message)
{
    std::shared_ptr<State> state;
    {
        std::lock_guard<std::mutex> offer(s_offerLock);
        state = s_offered;
    }
    if (!state || state->paths != paths)
        return TakeResult::kNone;
    const DWORD waited = platform::WaitAnsweringSentMessages(state->done, ms);
    std::lock_guard<std::mutex> lock(state->lock);
    if (state->taken)
        return TakeResult::kNone;
    if (!state->finished) {
        if (waited != WAIT_TIMEOUT)
            return TakeResult::kNone;
        if (window)
            state->late.emplace_back(window, message);
        return TakeResult::kLate;
    }
    // A reader that read nothing (it failed) leaves the bar to read its own.
    if (state->result.paths != state->paths || state->result.icons.size() != state->paths.size())
        return TakeResult::kNone;
    state->taken = true;
    icons = std::move(state->result);
    state->result = QV_TOOL_ICONS();
    return TakeResult::kTaken;
}
