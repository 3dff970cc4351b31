// FileReplaceQueue: a queue of files and notes, the files replaced by a few threads, all given to
// the sink in order.
#include "search/FileReplaceQueue.h"
#include "search/FileIdentityClaims.h"
#include <exception>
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
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool FileReplaceQueue::Stopped()
{
    if (m_stopSeen.load())
        return true;
    std::lock_guard<std::mutex> hold(m_stopLock);
    if (!m_stopSeen.load() && m_stopped && m_stopped())
        m_stopSeen = true;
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
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_work.wait(hold, [this] {
            // Notes queue as done; a thread passes them by.
            while (m_next < m_items.size() && m_items[m_next]->done)
                ++m_next;
            return m_ending || m_next < m_items.size();
        });
        if (m_ending)
            return;
        Item& item = *m_items[m_next++];
        hold.unlock();
        Replace(replace, item);
        hold.lock();
        item.done = true;
        m_done.notify_all();
    }
}

void FileReplaceQueue::Add(Item item)
{
    auto owned = std::make_unique<Item>(std::move(item));
    if (owned->kind != Item::File || m_ownReplace) {
        if (owned->kind == Item::File)
            Replace(*m_ownReplace, *owned);
        owned->done = true;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_items.push_back(std::move(owned));
    }
    m_work.notify_one();
    Drain(false);
    while (!m_items.empty() && m_items.size() >= m_ahead)
        Drain(true);
}

void FileReplaceQueue::Drain(bool wait)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (wait)
        m_done.wait(hold, [this] { return m_items.front()->done; });
    while (!m_items.empty() && m_items.front()->done) {
        std::unique_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        if (m_next > 0)
            --m_next;
        hold.unlock();
        m_sink(*item);
        hold.lock();
    }
}

void FileReplaceQueue::Finish()
{
    while (!m_items.empty())
        Drain(true);
}
