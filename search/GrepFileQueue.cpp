// Files of a folder search searched ahead on a few threads, taken in order.
#include "search/GrepFileQueue.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "search/CQVRegex.h"

namespace {

CQVGrepFileQueue::ThreadStarter& Starter()
{
    static CQVGrepFileQueue::ThreadStarter starter;
    return starter;
}

CQVGrepFileQueue::SearchHook& Hook()
{
    static CQVGrepFileQueue::SearchHook hook;
    return hook;
}

}  // namespace

void CQVGrepFileQueue::SetThreadStarter(ThreadStarter starter)
{
    Starter() = std::move(starter);
}

void CQVGrepFileQueue::SetSearchHook(SearchHook hook)
{
    Hook() = std::move(hook);
}

bool CQVGrepFileQueue::TakerWaits()
{
    Hold hold(m_lock);
    return m_takerWaits;
}

CQVGrepFileQueue::CQVGrepFileQueue(const std::atomic<bool>* stop, const QV_GREP_OPTIONS& options, unsigned threads)
    : m_stop(stop), m_options(options)
{
    // A system out of threads or memory gives fewer searching threads, down to none: then the
    // owner searches each file itself when it takes it.
    try {
        m_threads.reserve(std::max(threads, 1u));
        for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
            if (Starter())
                m_threads.push_back(Starter()([this] { Search(); }));
            else
                m_threads.emplace_back([this] { Search(); });
        }
    } catch (...) {
    }
}

CQVGrepFileQueue::~CQVGrepFileQueue()
{
    {
        Hold hold(m_lock);
        m_ending = true;
    }
    WakeAllConditionVariable(&m_work);
    for (std::thread& thread : m_threads)
        thread.join();
}

void CQVGrepFileQueue::QueueFolder(const std::wstring& folder)
{
    auto slot = std::make_shared<Slot>();
    slot->result.folder = true;
    slot->result.path = folder;
    slot->done = true;
    Push(std::move(slot));
}

void CQVGrepFileQueue::QueueFile(const std::wstring& path, const std::wstring& name, int fallbackCodePage)
{
    auto slot = std::make_shared<Slot>();
    slot->result.path = path;
    slot->result.name = name;
    slot->result.fallbackCodePage = fallbackCodePage;
    Push(std::move(slot));
}

void CQVGrepFileQueue::Push(std::shared_ptr<Slot> slot)
{
    const bool file = !slot->done;
    bool wakeTaker = false;
    {
        Hold hold(m_lock);
        m_slots.push_back(std::move(slot));
        // A taker waits for a first item, or for the front to be done: a folder at the front is.
        wakeTaker = m_takerWaits && m_slots.size() == 1;
    }
    if (file)
        WakeConditionVariable(&m_work);
    if (wakeTaker)
        WakeConditionVariable(&m_ready);
}

bool CQVGrepFileQueue::WaitForRoom()
{
    Hold hold(m_lock);
    if (m_slots.size() >= kAhead) {
        // Once full, the walk goes on when half is taken: one wake for many files, not one each.
        m_walkerWaits = true;
        WaitUntil(m_room, [this] { return m_abandoned || m_slots.size() <= kAhead / 2; });
        m_walkerWaits = false;
    }
    return !m_abandoned;
}

void CQVGrepFileQueue::CloseInput()
{
    {
        Hold hold(m_lock);
        m_closed = true;
    }
    WakeAllConditionVariable(&m_ready);
}

void CQVGrepFileQueue::Abandon()
{
    {
        Hold hold(m_lock);
        m_abandoned = true;
    }
    WakeAllConditionVariable(&m_room);
}

bool CQVGrepFileQueue::Take(Result& result, bool wait)
{
    Hold hold(m_lock);
    if (wait && !m_closed && m_slots.empty()) {
        m_takerWaits = true;
        WaitUntil(m_ready, [this] { return m_closed || !m_slots.empty(); });
        m_takerWaits = false;
    }
    if (m_slots.empty())
        return false;
    if (wait && m_threads.empty() && !m_slots.front()->done) {
        std::shared_ptr<Slot> slot = m_slots.front();
        hold.Unlock();
        SearchSlot(m_ownGrep, *slot);
        hold.Lock();
        slot->done = true;
    }
    if (wait && !m_slots.front()->done) {
        // The searching threads wake the taker for a few results at once; a long file behind the
        // front keeps them waiting no longer than this.
        m_takerWaits = true;
        while (!m_slots.front()->done)
            SleepConditionVariableSRW(&m_ready, &m_lock, static_cast<DWORD>(m_batchWait.count()), 0);
        m_takerWaits = false;
    } else if (!m_slots.front()->done) {
        return false;
    }
    result = std::move(m_slots.front()->result);
    m_slots.pop_front();
    if (m_started > 0)
        --m_started;
    const bool wakeWalker = m_walkerWaits && m_slots.size() <= kAhead / 2;
    hold.Unlock();
    if (wakeWalker)
        WakeConditionVariable(&m_room);
    return true;
}

size_t CQVGrepFileQueue::GetQueued()
{
    Hold hold(m_lock);
    return m_slots.size();
}

void CQVGrepFileQueue::Search()
{
    // Regular expressions compiled for this thread alone: the threads search side by side.
    CQVRegexThreadExpression ownExpression;
    std::unique_ptr<CQVFileGrep> grep;
    Hold hold(m_lock);
    for (;;) {
        WaitUntil(m_work, [this] {
            while (m_started < m_slots.size() && m_slots[m_started]->done)
                ++m_started;  // a folder's start: nothing to search
            return m_ending || m_started < m_slots.size();
        });
        if (m_ending)
            return;
        std::shared_ptr<Slot> slot = m_slots[m_started++];
        ++m_searching;
        hold.Unlock();
        SearchSlot(grep, *slot);
        hold.Lock();
        slot->done = true;
        --m_searching;
        if (m_takerWaits && m_slots.front()->done && (DoneFromFront() >= kBatch || Idle()))
            WakeConditionVariable(&m_ready);
    }
}

size_t CQVGrepFileQueue::DoneFromFront() const
{
    size_t n = 0;
    while (n < m_slots.size() && n < kBatch && m_slots[n]->done)
        ++n;
    return n;
}

bool CQVGrepFileQueue::Idle()
{
    while (m_started < m_slots.size() && m_slots[m_started]->done)
        ++m_started;
    return m_searching == 0 && m_started == m_slots.size();
}

void CQVGrepFileQueue::SearchSlot(std::unique_ptr<CQVFileGrep>& grep, Slot& slot)
{
    Result& r = slot.result;
    if (Hook())
        Hook()(r.path);
    if (Stopped()) {
        r.stopped = true;  // not opened
        return;
    }
    try {
        if (!grep)
            grep = std::make_unique<CQVFileGrep>(m_stop);
        r.matched = grep->SearchFile(r.path, m_options, r.fallbackCodePage);
        r.givenUp = grep->IsGivenUp();
        if (r.matched) {
            r.text = grep->GetResult();
            r.lines = grep->GetResultLineCount();
        } else {
            r.failed = grep->IsFailed();
            r.skipped = grep->IsSkipped();
            r.skippedLine = grep->GetSkippedLine();
            r.lineBound = grep->GetLineBound();
        }
        grep->Clear();
    } catch (...) {
        // One file that cannot be searched (or a grep that cannot be made) ends neither the walk
        // nor this thread.
        r.matched = false;
        r.text.clear();
        r.threw = true;
    }
    r.stopped = Stopped();
}
