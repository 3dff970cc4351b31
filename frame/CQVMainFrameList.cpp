// CQVMainFrameList: the process-wide list of main frames.
#include "frame/CQVMainFrameList.h"
#include "frame/CMainFrame.h"
#include "base/Singletons.h"

namespace {
std::mutex g_instanceLock;
CQVMainFrameList* g_pInstance = nullptr;
const CQVSingletonRegistrar s_registrar(QV_SINGLETON_MAIN_FRAME_LIST, &CQVMainFrameList::DeleteInstance);
}  // namespace

CQVMainFrameList* CQVMainFrameList::GetInstance()
{
    // The lock spans both the test and the creation, so two threads asking at once cannot each
    // make a list.
    std::lock_guard<std::mutex> hold(g_instanceLock);
    if (!g_pInstance)
        g_pInstance = new CQVMainFrameList;
    return g_pInstance;
}

void CQVMainFrameList::DeleteInstance()
{
    // The pointer is detached under the lock and the list deleted after it is released. A second
    // call finds null, and deleting null does nothing.
    CQVMainFrameList* list;
    {
        std::lock_guard<std::mutex> hold(g_instanceLock);
        list = g_pInstance;
        g_pInstance = nullptr;
    }
    delete list;
}

CQVMainFrameList::~CQVMainFrameList()
{
    // The frames belonged to their threads, which deleted them; whatever is left was never shown
    // (its thread failed before its loop) and nothing refers to it any more.
    for (Entry& e : m_entries)
        delete e.frame;
}

CMainFrame* CQVMainFrameList::CreateFrame()
{
    CMainFrame* frame = new CMainFrame;
    AddFrame(frame);
    return frame;
}

void CQVMainFrameList::AddFrame(CMainFrame* frame)
{
    Entry e;
    e.frame = frame;
    // Records the caller as the owning thread. RemoveClosedFrames compares this id, so a frame has
    // to be added on the thread that will later delete it.
    e.threadId = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.push_back(e);
}

void CQVMainFrameList::SetFrameWindow(const CMainFrame* frame, HWND window)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& e : m_entries)
        if (e.frame == frame)
            e.window = window;
}

void CQVMainFrameList::MarkClosed(const CMainFrame* frame)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (Entry& e : m_entries) {
        if (e.frame == frame) {
            e.closed = true;
            // Window handles can be reused by the system, so a closed entry must not keep its old
            // one.
            e.window = nullptr;
            m_bHasClosed = true;
        }
    }
}

CMainFrame* CQVMainFrameList::FindFrame(HWND hWnd) const
{
    // Climbs by owner first and by parent where there is no owner, until a window has neither. A
    // control in a dialog owned by a frame thus leads through the dialog to the frame. A null hWnd
    // leaves root null and goes straight to the thread fallback.
    HWND root = hWnd;
    for (HWND up = hWnd; up;) {
        root = up;
        HWND owner = GetWindow(up, GW_OWNER);
        up = owner ? owner : GetParent(up);
    }
    DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(m_lock);
    if (root) {
        for (const Entry& e : m_entries)
            if (!e.closed && e.window == root)
                return e.frame;
    }
    for (const Entry& e : m_entries)
        if (!e.closed && e.window && GetWindowThreadProcessId(e.window, nullptr) == thread)
            return e.frame;
    return nullptr;
}

bool CQVMainFrameList::GetNewFrameRect(HWND window, RECT& rect) const
{
    // An entry whose window is not made yet also holds null, so a null argument would match it.
    if (!window)
        return false;
    // The mutex is not recursive: what the frame runs under it must not call back into this list.
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& e : m_entries) {
        if (!e.closed && e.window == window) {
            rect = e.frame->GetNewFrameRect();
            return true;
        }
    }
    return false;
}

std::vector<std::wstring> CQVMainFrameList::TakeNewFramePaths(HWND window) const
{
    if (!window)
        return {};
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& e : m_entries)
        if (!e.closed && e.window == window)
            return e.frame->TakeNewFramePaths();
    return {};
}

CMainFrame* CQVMainFrameList::GetCurrentThreadFrame() const
{
    DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(m_lock);
    // A frame still without a window is passed over, even on its own thread.
    for (const Entry& e : m_entries)
        if (!e.closed && e.window && GetWindowThreadProcessId(e.window, nullptr) == thread)
            return e.frame;
    return nullptr;
}

HWND CQVMainFrameList::GetCurrentThreadFrameWindow() const
{
    DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& e : m_entries)
        if (!e.closed && e.window && GetWindowThreadProcessId(e.window, nullptr) == thread)
            return e.window;
    return nullptr;
}

// Splits the entries into the caller's closed ones and the rest. With one closed frame of this
// thread, one closed frame of another and one open, it deletes the first, returns 2 and leaves
// m_bHasClosed true for the other thread's call.
size_t CQVMainFrameList::RemoveClosedFrames()
{
    std::vector<CMainFrame*> dead;
    size_t left;
    {
        DWORD thread = GetCurrentThreadId();
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_bHasClosed) {
            bool othersClosed = false;
            std::vector<Entry> kept;
            for (const Entry& e : m_entries) {
                if (e.closed && e.threadId == thread)
                    dead.push_back(e.frame);
                else {
                    othersClosed = othersClosed || e.closed;
                    kept.push_back(e);
                }
            }
            m_entries.swap(kept);
            m_bHasClosed = othersClosed;
        }
        left = m_entries.size();
    }
    // Outside the lock: a destructor may look frames up.
    for (CMainFrame* frame : dead)
        delete frame;
    return left;
}

std::vector<CQVMainFrameList::Entry> CQVMainFrameList::GetOpenEntries() const
{
    // The copy can age: a frame may close after the lock is released, so a window in it may be
    // gone when the caller uses it.
    std::vector<Entry> open;
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& e : m_entries)
        if (!e.closed)
            open.push_back(e);
    return open;
}

size_t CQVMainFrameList::GetCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Closed entries still waiting for RemoveClosedFrames count too.
    return m_entries.size();
}

HWND CQVMainFrameList::GetLoneFrameWindow() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // One open frame beside a closed one not yet removed makes two entries and gives null, as does
    // a lone frame whose window is not set yet.
    return m_entries.size() == 1 && !m_entries[0].closed ? m_entries[0].window : nullptr;
}

CMainFrame* FindMainFrame(HWND hWnd)
{
    return CQVMainFrameList::GetInstance()->FindFrame(hWnd);
}
