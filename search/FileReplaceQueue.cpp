// FileReplaceQueue: a queue of files and notes, the files replaced by a few threads, all given to
// the sink in order.
#include "search/FileReplaceQueue.h"
#include "search/FileIdentityClaims.h"
#include <exception>
#include <mutex>
#include <system_error>

// The documents windows have open, one call at a time: the calls wait for a frame's thread, and
// the frame takes them up in turn whichever replacing thread asks.
class FileReplaceQueue::LockedDocuments : public IQVReplaceDocuments {
public:
    explicit LockedDocuments(IQVReplaceDocuments* inner) : m_inner(inner) {}
    QV_DOCUMENT_REPLACE_RESULT ReplaceInOpenFile(const std::wstring& path, const QV_REPLACE_SPEC& spec,
                                                 const std::function<bool()>& stopped) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_inner->ReplaceInOpenFile(path, spec, stopped);
    }
    std::vector<HWND> GetDocumentWindows(bool all) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_inner->GetDocumentWindows(all);
    }
    QV_DOCUMENT_REPLACE_RESULT ReplaceInWindow(HWND window, const QV_REPLACE_SPEC& spec,
                                               const std::function<bool()>& stopped) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_inner->ReplaceInWindow(window, spec, stopped);
    }

private:
    IQVReplaceDocuments* m_inner;
    std::mutex m_lock;
};

FileReplaceQueue::FileReplaceQueue(const QV_REPLACE_SPEC& spec, std::function<bool()> stopped,
                                   IQVReplaceDocuments* documents, unsigned threads, Sink sink)
    : m_stopped(std::move(stopped)),
      m_documents(documents ? std::make_unique<LockedDocuments>(documents) : nullptr),
      m_spec(spec),
      m_sink(std::move(sink))
{
    if (!m_spec.claims)
        m_spec.claims = std::make_shared<FileIdentityClaims>();
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: the owner replaces what they would have
        }
    }
    m_ahead = kAheadPerThread * std::max<size_t>(1, m_threads.size());
    if (m_threads.empty())
        m_ownReplace = std::make_unique<CQVFileReplace>(m_spec, [this] { return Stopped(); }, m_documents.get());
}

FileReplaceQueue::~FileReplaceQueue()
{
    AcquireSRWLockExclusive(&m_lock);
    m_ending = true;
    ReleaseSRWLockExclusive(&m_lock);
    WakeAllConditionVariable(&m_work);
    for (std::thread& thread : m_threads)
        thread.join();
}

bool FileReplaceQueue::Stopped()
{
    if (m_stopSeen.load())
        return true;
    AcquireSRWLockExclusive(&m_stopLock);
    if (!m_stopSeen.load() && m_stopped && m_stopped())
        m_stopSeen = true;
    ReleaseSRWLockExclusive(&m_stopLock);
    return m_stopSeen.load();
}

void FileReplaceQueue::Replace(CQVFileReplace& replace, Item& item)
{
    if (Stopped())
        return;  // never begun: the file is as it was, and the report leaves it out
    item.started = true;
    try {
        item.result = replace.ReplaceInFile(item.path);
    } catch (const std::exception&) {
        // One file that cannot be handled ends neither the walk nor the thread; the file was not
        // put in place, and the report names it.
        item.threw = true;
    }
}

void FileReplaceQueue::Work()
{
    CQVFileReplace replace(m_spec, [this] { return Stopped(); }, m_documents.get());
    AcquireSRWLockExclusive(&m_lock);
    for (;;) {
        for (;;) {
            // Notes queue as done; a thread passes them by.
            while (m_next < m_items.size() && m_items[m_next]->done)
                ++m_next;
            if (m_ending || m_next < m_items.size())
                break;
            SleepConditionVariableSRW(&m_work, &m_lock, INFINITE, 0);
        }
        if (m_ending)
            break;
        Item& item = *m_items[m_next++];
        ReleaseSRWLockExclusive(&m_lock);
        Replace(replace, item);
        AcquireSRWLockExclusive(&m_lock);
        item.done = true;
        // Only the owner waits for a done item, and only for the oldest.
        if (&item == m_items.front().get())
            WakeAllConditionVariable(&m_done);
    }
    ReleaseSRWLockExclusive(&m_lock);
}

void FileReplaceQueue::Add(Item item)
{
    auto owned = std::make_unique<Item>(std::move(item));
    if (owned->kind != Item::File || m_ownReplace) {
        if (owned->kind == Item::File)
            Replace(*m_ownReplace, *owned);
        owned->done = true;
    }
    const bool file = !owned->done;
    AcquireSRWLockExclusive(&m_lock);
    m_items.push_back(std::move(owned));
    ReleaseSRWLockExclusive(&m_lock);
    if (file)
        WakeConditionVariable(&m_work);
    Drain(false);
    while (!m_items.empty() && m_items.size() >= m_ahead)
        Drain(true);
}

void FileReplaceQueue::Drain(bool wait)
{
    AcquireSRWLockExclusive(&m_lock);
    while (wait && !m_items.front()->done)
        SleepConditionVariableSRW(&m_done, &m_lock, INFINITE, 0);
    while (!m_items.empty() && m_items.front()->done) {
        std::unique_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        if (m_next > 0)
            --m_next;
        ReleaseSRWLockExclusive(&m_lock);
        m_sink(*item);
        AcquireSRWLockExclusive(&m_lock);
    }
    ReleaseSRWLockExclusive(&m_lock);
}

void FileReplaceQueue::Finish()
{
    while (!m_items.empty())
        Drain(true);
}
