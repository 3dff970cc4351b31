// CQVExplorerWorker: the job queue, the thread that runs it, and the shell lister.
#include "panes/CQVExplorerWorker.h"
#include <shlwapi.h>
#include <algorithm>
#include <utility>

namespace {
// What the lister asks of each child: the attributes that decide how it is shown.
constexpr SFGAOF kChildAttributes = SFGAO_LINK | SFGAO_SHARE | SFGAO_STREAM | SFGAO_FOLDER | SFGAO_FILESYSTEM;

std::wstring ExplorerStrRet(STRRET& value, PCUITEMID_CHILD child)
{
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(::StrRetToBufW(&value, child, buffer, MAX_PATH)))
        return {};
    return buffer;
}

// The shell's file-system path of an absolute list, whatever its length; empty when it has none,
// or when the answer fills the whole buffer (it may have been cut to fit).
std::wstring ShellPathOf(const QVIdList& list)
{
    constexpr DWORD kLongestPath = 32768;  // the longest path the file calls take, terminator included
    std::wstring path(kLongestPath, L'\0');
    if (!::SHGetPathFromIDListEx(AsAbsolute(list), path.data(), kLongestPath, GPFIDL_DEFAULT))
        return {};
    path.resize(wcsnlen(path.c_str(), kLongestPath));
    if (path.size() >= kLongestPath - 1)
        return {};
    return path;
}

class CQVShellExplorerLister final : public IQVExplorerLister {
public:
    CQVShellExplorerLister()
    {
        m_com = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        if (FAILED(::SHGetDesktopFolder(&m_desktop)))
            m_desktop = nullptr;
    }
    ~CQVShellExplorerLister() override
    {
        if (m_desktop)
            m_desktop->Release();
        if (m_com)
            ::CoUninitialize();
    }

    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        if (!m_desktop || !IsWellFormedIdList(parent.data(), parent.size()))
            return false;
        IShellFolder* folder = Bind(parent);
        if (!folder)
            return false;
        IEnumIDList* items = nullptr;
        const HRESULT hr = folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items);
        if (hr != S_OK || !items) {
            folder->Release();
            return hr == S_FALSE;  // an empty folder
        }
        // The children's paths are the folder's path and their names in it: asking the shell
        // for each child's whole path costs in proportion to the folder, a name does not, and a
        // path made so is never cut short, however long it grows.
        const std::wstring folderPath = !parentPath.empty() || IdCount(parent) == 0 ? parentPath : ShellPathOf(parent);
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &child, &fetched) == S_OK && child) {
            QV_EXPLORER_CHILD entry;
            const bool shown = Describe(folder, parent, folderPath, child, entry);
            ::CoTaskMemFree(child);
            child = nullptr;
            if (shown && !each(std::move(entry)))
                break;
        }
        items->Release();
        folder->Release();
        return true;
    }

    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override
    {
        if (children.size() < 2 || !m_desktop || !IsWellFormedIdList(parent.data(), parent.size()))
            return;
        IShellFolder* folder = Bind(parent);
        if (!folder)
            return;
        // By the folder's first column, as the shell's own views show it; each child is
        // compared by its own ID in the folder.
        std::vector<QVIdList> own;
        own.reserve(children.size());
        for (const QV_EXPLORER_CHILD& child : children)
            own.push_back(LastId(child.list));
        std::vector<size_t> order(children.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const HRESULT hr = folder->CompareIDs(0, AsRelative(own[a]), AsRelative(own[b]));
            return SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) < 0;
        });
        folder->Release();
        std::vector<QV_EXPLORER_CHILD> sorted;
        sorted.reserve(children.size());
        for (size_t i : order)
            sorted.push_back(std::move(children[i]));
        children = std::move(sorted);
    }

    bool SameItem(const QVIdList& a, const QVIdList& b) override
    {
        if (!m_desktop)
            return a == b;
        return HRESULT_CODE(m_desktop->CompareIDs(0, AsRelative(a), AsRelative(b))) == 0;
    }

    QVIdList ParsePath(const std::wstring& path) override
    {
        if (!m_desktop || path.empty())
            return {};
        PIDLIST_RELATIVE list = nullptr;
        std::wstring text = path;
        if (FAILED(m_desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr)) || !list)
            return {};
        QVIdList copy = CopyIdList(list);
        ::CoTaskMemFree(list);
        return copy;
    }

private:
    // The folder of an absolute list (the desktop itself for the empty list), one reference.
    IShellFolder* Bind(const QVIdList& list)
    {
        IShellFolder* folder = nullptr;
        if (IdCount(list) > 0 && SUCCEEDED(m_desktop->BindToObject(AsRelative(list), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) && folder)
            return folder;
        if (IdCount(list) > 0)
            return nullptr;
        m_desktop->AddRef();
        return m_desktop;
    }

    bool Describe(IShellFolder* folder, const QVIdList& parent, const std::wstring& folderPath, PCUITEMID_CHILD child,
                  QV_EXPLORER_CHILD& entry)
    {
        const QVIdList relative = CopyIdList(child);
        if (relative.empty())
            return false;
        SFGAOF attributes = kChildAttributes;
        PCUITEMID_CHILD children[1] = {child};
        if (FAILED(folder->GetAttributesOf(1, children, &attributes)))
            attributes = 0;
        // Shortcuts, and archives the shell browses as folders, are not the editor's business.
        if ((attributes & SFGAO_LINK) || ((attributes & SFGAO_STREAM) && (attributes & SFGAO_FOLDER)))
            return false;
        entry.list = ConcatIdLists(parent, relative);
        if (entry.list.size() > kMaxIdListBytes)
            return false;
        if (attributes & SFGAO_FOLDER) {
            IShellFolder* sub = nullptr;
            if (SUCCEEDED(folder->BindToObject(child, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&sub))) && sub) {
                sub->Release();
                entry.folder = true;
            }
        }
        entry.shared = (attributes & SFGAO_SHARE) != 0;
        STRRET name{};
        if (FAILED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &name)))
            return false;
        entry.name = ExplorerStrRet(name, child);
        if (entry.name.empty())
            return false;
        STRRET parsing{};
        if (!folderPath.empty() && (attributes & SFGAO_FILESYSTEM) &&
            SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &parsing))) {
            const std::wstring inFolder = ExplorerStrRet(parsing, child);
            if (!inFolder.empty() && inFolder.find(L'\\') == std::wstring::npos)
                entry.path = folderPath + (folderPath.back() == L'\\' ? L"" : L"\\") + inFolder;
        }
        if (entry.path.empty() && folderPath.empty())
            entry.path = ShellPathOf(entry.list);
        return true;
    }

    IShellFolder* m_desktop = nullptr;
    bool m_com = false;
};
}  // namespace

std::unique_ptr<IQVExplorerLister> MakeShellExplorerLister()
{
    return std::make_unique<CQVShellExplorerLister>();
}

CQVExplorerWorker::CQVExplorerWorker(HWND owner, UINT wakeMessage, QVExplorerListerFactory factory)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->owner = owner;
    m_shared->wakeMessage = wakeMessage;
    m_shared->factory = factory ? std::move(factory) : QVExplorerListerFactory(MakeShellExplorerLister);
}

CQVExplorerWorker::~CQVExplorerWorker()
{
    Stop();
}

CQVExplorerWorker::Shared::~Shared()
{
    if (signal)
        ::CloseHandle(signal);
}

bool CQVExplorerWorker::Start()
{
    if (m_thread)
        return true;
    if (m_shared->stop)
        return false;  // stopped for good
    if (!m_shared->signal)
        m_shared->signal = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_shared->signal)
        return false;
    // The thread holds its own reference to the shared block and lets it go when it ends.
    auto* reference = new std::shared_ptr<Shared>(m_shared);
    m_thread = ::CreateThread(nullptr, 0, ThreadMain, reference, 0, nullptr);
    if (!m_thread)
        delete reference;
    return m_thread != nullptr;
}

void CQVExplorerWorker::Stop()
{
    {
        // Under the lock, so a result being delivered meanwhile is either posted before this or
        // dropped.
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->stop = true;
    }
    if (m_thread) {
        ::SetEvent(m_shared->signal);
        // Messages sent to this thread are served while it waits, so a thread that sends to it
        // cannot hold the wait up; posted messages and input wait until the pane is gone.
        const DWORD start = ::GetTickCount();
        for (;;) {
            const DWORD spent = ::GetTickCount() - start;
            if (spent >= kStopWaitMs)
                break;
            const DWORD got = ::MsgWaitForMultipleObjects(1, &m_thread, FALSE, kStopWaitMs - spent, QS_SENDMESSAGE);
            if (got != WAIT_OBJECT_0 + 1)
                break;
            MSG msg;
            ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        ::CloseHandle(m_thread);
        m_thread = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->jobs.clear();
    m_shared->results.clear();
}

void CQVExplorerWorker::Queue(QV_EXPLORER_JOB job)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->lock);
        m_shared->jobs.push_back(std::move(job));
    }
    if (m_shared->signal)
        ::SetEvent(m_shared->signal);
}

void CQVExplorerWorker::DropOlderThan(uint32_t generation)
{
    std::lock_guard<std::mutex> lock(m_shared->lock);
    std::erase_if(m_shared->jobs, [generation](const QV_EXPLORER_JOB& job) { return job.generation < generation; });
    std::erase_if(m_shared->results, [generation](const QV_EXPLORER_RESULT& result) { return result.generation < generation; });
}

std::vector<QV_EXPLORER_RESULT> CQVExplorerWorker::TakeResults()
{
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->wakePosted = false;
    return std::exchange(m_shared->results, {});
}

bool CQVExplorerWorker::IsIdle() const
{
    std::lock_guard<std::mutex> lock(m_shared->lock);
    return m_shared->jobs.empty() && m_shared->results.empty() && !m_shared->running;
}

DWORD WINAPI CQVExplorerWorker::ThreadMain(void* reference)
{
    std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(reference));
    Run(**shared);
    return 0;
}

void CQVExplorerWorker::Run(Shared& shared)
{
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    std::unique_ptr<IQVExplorerLister> lister = shared.factory();
    while (!shared.stop) {
        QV_EXPLORER_JOB job;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(shared.lock);
            if (!shared.jobs.empty()) {
                job = std::move(shared.jobs.front());
                shared.jobs.pop_front();
                shared.running = have = true;
            }
        }
        if (!have) {
            // The thread is a single-threaded apartment: while it waits it serves what is sent or
            // posted to it, so a shell object that calls back into it is not held up.
            if (::MsgWaitForMultipleObjects(1, &shared.signal, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
                MSG msg;
                while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
            continue;
        }
        QV_EXPLORER_RESULT result = lister ? RunJob(shared, *lister, job) : QV_EXPLORER_RESULT{job.kind, job.generation, job.node, true, {}, {}, job.tag};
        Deliver(shared, std::move(result));
    }
    lister.reset();
}

bool CQVExplorerWorker::MustGiveWay(Shared& shared, const QV_EXPLORER_JOB& job, const QVIdList& folder)
{
    if (shared.stop)
        return true;
    std::lock_guard<std::mutex> lock(shared.lock);
    // The root's own listing is what every other job waits for: cut short, it would only be asked
    // for again, and the tree would stay empty. It gives way only to a rebuilt tree.
    const bool root = job.kind == QVExplorerJobKind::Fill ? job.node == 0 : folder == job.folder;
    if (root)
        return std::any_of(shared.jobs.begin(), shared.jobs.end(),
                           [&job](const QV_EXPLORER_JOB& queued) { return queued.generation != job.generation; });
    // A reveal is an item the user asked for (typed, back, home, the active document): a folder
    // expanded meanwhile waits behind it, and only a later reveal replaces it.
    if (job.kind == QVExplorerJobKind::Reveal)
        return std::any_of(shared.jobs.begin(), shared.jobs.end(), [&job](const QV_EXPLORER_JOB& queued) {
            return queued.generation != job.generation || queued.kind == QVExplorerJobKind::Reveal;
        });
    return std::any_of(shared.jobs.begin(), shared.jobs.end(), [](const QV_EXPLORER_JOB& queued) { return !queued.background; });
}

bool CQVExplorerWorker::ListFolder(Shared& shared, IQVExplorerLister& lister, const QV_EXPLORER_JOB& job,
                                   const QVIdList& folder, const std::wstring& folderPath, QV_EXPLORER_FILL& fill)
{
    fill.folder = folder;
    bool gaveWay = false;
    size_t listed = 0;
    lister.List(folder, folderPath, [&](QV_EXPLORER_CHILD&& child) {
        ++listed;
        if (child.folder || (!child.path.empty() && MatchesFilter(::PathFindFileNameW(child.path.c_str()), job.patterns)))
            fill.children.push_back(std::move(child));
        if (MustGiveWay(shared, job, folder)) {
            gaveWay = true;
            return false;
        }
        return true;
    });
    if (gaveWay)
        return false;
    lister.Sort(folder, fill.children);
    // A shell that cannot reach so deep a folder lists nothing: its items are not dropped
    // silently, the folder says why it shows none.
    if (listed == 0 && folderPath.size() >= kLongFolderPath) {
        WIN32_FIND_DATAW found{};
        HANDLE search = ::FindFirstFileExW((ExtendedPath(folderPath) + L"\\*").c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
        if (search != INVALID_HANDLE_VALUE) {
            do
                fill.tooLong = wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0;
            while (!fill.tooLong && ::FindNextFileW(search, &found));
            ::FindClose(search);
        }
    }
    return true;
}

QV_EXPLORER_RESULT CQVExplorerWorker::RunJob(Shared& shared, IQVExplorerLister& lister, const QV_EXPLORER_JOB& job)
{
    QV_EXPLORER_RESULT result{job.kind, job.generation, job.node, false, {}, {}, job.tag};
    if (job.kind == QVExplorerJobKind::Fill) {
        QV_EXPLORER_FILL fill;
        if (!ListFolder(shared, lister, job, job.folder, job.folderPath, fill)) {
            result.aborted = true;
            return result;
        }
        result.fills.push_back(std::move(fill));
        return result;
    }
    // Reveal: the root is listed first; when the target lies below it, each folder on the way is
    // listed too, the next one being the child that names the same item as the target's prefix
    // of that depth.
    const QVIdList target = job.targetPath.empty() ? job.targetList : lister.ParsePath(job.targetPath);
    const int rootDepth = IdCount(job.folder);
    const int depth = IdCount(target);
    const bool below = !target.empty() && depth > rootDepth && lister.SameItem(IdListPrefix(target, rootDepth), job.folder);
    QVIdList folder = job.folder;
    std::wstring folderPath = job.folderPath;
    for (int d = rootDepth; d < std::max(depth, rootDepth + 1); ++d) {
        QV_EXPLORER_FILL fill;
        if (!ListFolder(shared, lister, job, folder, folderPath, fill)) {
            result.aborted = true;
            result.fills.clear();
            return result;
        }
        const QVIdList next = below ? IdListPrefix(target, d + 1) : QVIdList();
        const QV_EXPLORER_CHILD* found = nullptr;
        for (const QV_EXPLORER_CHILD& child : fill.children)
            if (below && !found && lister.SameItem(child.list, next))
                found = &child;
        const QVIdList nextFolder = found ? found->list : QVIdList();
        const std::wstring nextPath = found ? found->path : std::wstring();
        const bool goOn = found && found->folder && d + 1 < depth;
        result.fills.push_back(std::move(fill));
        if (!found)
            return result;
        if (!goOn) {
            result.target = nextFolder;
            return result;
        }
        folder = nextFolder;
        folderPath = nextPath;
    }
    return result;
}

void CQVExplorerWorker::Deliver(Shared& shared, QV_EXPLORER_RESULT result)
{
    {
        std::lock_guard<std::mutex> lock(shared.lock);
        shared.running = false;
        if (shared.stop)
            return;
        shared.results.push_back(std::move(result));
        // Posted under the lock, so nothing reaches the owner once Stop has set stop.
        if (!shared.wakePosted)
            shared.wakePosted = ::PostMessageW(shared.owner, shared.wakeMessage, 0, 0) != FALSE;
    }
}

std::vector<std::wstring> CQVExplorerWorker::SplitFilter(const std::wstring& text)
{
    std::vector<std::wstring> patterns;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L';', start);
        std::wstring piece = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        const size_t first = piece.find_first_not_of(L" \t\r\n\f\v\x3000");
        const size_t last = piece.find_last_not_of(L" \t\r\n\f\v\x3000");
        piece = first == std::wstring::npos ? std::wstring() : piece.substr(first, last - first + 1);
        if (piece == L"*.*")
            return {};
        if (!piece.empty())
            patterns.push_back(std::move(piece));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return patterns;
}

std::wstring CQVExplorerWorker::ExtendedPath(const std::wstring& path)
{
    if (path.size() < kLongFolderPath || path.compare(0, 4, L"\\\\?\\") == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

bool CQVExplorerWorker::MatchesFilter(const std::wstring& name, const std::vector<std::wstring>& patterns)
{
    if (patterns.empty())
        return true;
    for (const std::wstring& pattern : patterns)
        if (::PathMatchSpecW(name.c_str(), pattern.c_str()))
            return true;
    return false;
}
