// Files of a folder search searched ahead on a few threads, taken in order.
#include "search/GrepFileQueue.h"

#include <algorithm>
#include <exception>

CQVGrepFileQueue::CQVGrepFileQueue(const std::atomic<bool>* stop, const QV_GREP_OPTIONS& options, unsigned threads)
    : m_stop(stop), m_options(options)
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_threads.emplace_back([this] { Search(); });
}

CQVGrepFileQueue::~CQVGrepFileQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void CQVGrepFileQueue::QueueFolder(const std::wstring& folder)
{
    auto slot = std::make_shared<Slot>();
    slot->result.folder = true;
    slot->result.path = folder;
    slot->done = true;
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots.push_back(std::move(slot));
}

void CQVGrepFileQueue::QueueFile(const std::wstring& path, const std::wstring& name)
{
    auto slot = std::make_shared<Slot>();
    slot->result.path = path;
    slot->result.name = name;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_slots.push_back(std::move(slot));
    }
    m_changed.notify_all();
}

bool CQVGrepFileQueue::Take(Result& result, bool wait)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_slots.empty())
        return false;
    if (wait)
        m_changed.wait(lock, [this] { return m_slots.front()->done; });
    else if (!m_slots.front()->done)
        return false;
    result = std::move(m_slots.front()->result);
    m_slots.pop_front();
    if (m_started > 0)
        --m_started;
    return true;
}

size_t CQVGrepFileQueue::GetQueued()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_slots.size();
}

void CQVGrepFileQueue::Search()
{
    CQVFileGrep grep(m_stop);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] {
            while (m_started < m_slots.size() && m_slots[m_started]->done)
                ++m_started;  // a folder's start: nothing to search
            return m_ending || m_started < m_slots.size();
        });
        if (m_ending)
            return;
        std::shared_ptr<Slot> slot = m_slots[m_started++];
        lock.unlock();
        Result& r = slot->result;
        try {
            r.matched = grep.SearchFile(r.path, m_options);
            if (r.matched) {
                r.text = grep.GetResult();
                r.lines = grep.GetResultLineCount();
            } else {
                r.failed = grep.IsFailed();
                r.skipped = grep.IsSkipped();
                r.skippedLine = grep.GetSkippedLine();
                r.lineBound = grep.GetLineBound();
            }
        } catch (...) {
            // One file that cannot be searched ends neither the walk nor this thread.
            r.matched = false;
            r.threw = true;
        }
        grep.Clear();
        lock.lock();
        slot->done = true;
        m_changed.notify_all();
    }
}
