// CQVFolderCheck: the checking thread and the answer kept for the last path.
#include "search/FolderCheck.h"
#include <shlwapi.h>
#include <mutex>
#include <thread>

namespace {

CQVFolderCheck::DirectoryCheck& DirectoryCheckSeam()
{
    static CQVFolderCheck::DirectoryCheck check;
    return check;
}

}  // namespace

struct CQVFolderCheck::State {
    mutable std::mutex lock;
    HWND window = nullptr;  // null once closed
    UINT message = 0;
    std::wstring wanted;    // the path asked last
    bool busy = false;      // a checking thread runs
    bool answered = false;  // answerPath and isFolder hold an answer
    std::wstring answerPath;
    bool isFolder = false;
};

void CQVFolderCheck::SetDirectoryCheck(DirectoryCheck check)
{
    DirectoryCheckSeam() = std::move(check);
}

CQVFolderCheck::CQVFolderCheck(HWND window, UINT message) : m_state(std::make_shared<State>())
{
    m_state->window = window;
    m_state->message = message;
}

CQVFolderCheck::~CQVFolderCheck()
{
    Close();
}

void CQVFolderCheck::Close()
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->window = nullptr;
}

bool CQVFolderCheck::IsChecking() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->busy;
}

bool CQVFolderCheck::Answer(const std::wstring& path, bool& isFolder)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (m_state->answered && m_state->answerPath == path) {
        isFolder = m_state->isFolder;
        return true;
    }
    m_state->wanted = path;
    if (m_state->busy)
        return false;  // the running check takes the new path when it is done
    try {
        std::thread(&CQVFolderCheck::Check, m_state).detach();
        m_state->busy = true;
    } catch (...) {
        // No thread to be had: the path stays unanswered, as a folder not known to exist.
    }
    return false;
}

void CQVFolderCheck::Check(std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock(state->lock);
    for (;;) {
        const std::wstring path = state->wanted;
        lock.unlock();
        bool isFolder = false;
        try {
            const DirectoryCheck& check = DirectoryCheckSeam();
            isFolder = check ? check(path) : ::PathIsDirectoryW(path.c_str()) != FALSE;
        } catch (...) {
        }
        lock.lock();
        state->answered = true;
        state->answerPath = path;
        state->isFolder = isFolder;
        if (state->wanted == path || !state->window)
            break;
    }
    state->busy = false;
    if (state->window)
        ::PostMessageW(state->window, state->message, 0, 0);
}
