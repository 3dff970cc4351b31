// Completion's history of closed documents and its files.
#include "automation/CQVInputSupportHistDic.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <set>
#include <cwctype>

#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "base/Singletons.h"
#include "platform/WideFormat.h"
#include "settings/CQVFormat.h"
#include "text/CQVTextFileLines.h"

namespace {

CQVInputSupportHistDic* g_history = nullptr;
std::mutex g_historyLock;

// Past the end of main its words (pooled objects) can no longer be freed, nor its files found.
void LeaveHistoryAtExit() {}
const CQVSingletonRegistrar g_historyRegistrar(QV_SINGLETON_INPUT_SUPPORT_HIST_DIC,
                                               &CQVInputSupportHistDic::DestroyInstance, &LeaveHistoryAtExit);

std::wstring HistoryFileName(size_t number)
{
    return FormatText(L"%02lld.dic", static_cast<long long>(number));
}

// The number of a name made only of digits (two at least) and ".dic"; -1 for any other name.
long long HistoryFileNumber(const std::wstring& name)
{
    const size_t dot = name.size() >= 4 ? name.size() - 4 : std::wstring::npos;
    if (dot == std::wstring::npos || dot < 2 || _wcsicmp(name.c_str() + dot, L".dic") != 0 || dot > 9)
        return -1;
    long long number = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (name[i] < L'0' || name[i] > L'9')
            return -1;
        number = number * 10 + (name[i] - L'0');
    }
    return number;
}

std::vector<std::pair<long long, std::wstring>> NumberedFiles(const std::wstring& folder)
{
    std::vector<std::pair<long long, std::wstring>> files;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"*.dic").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        const long long number = HistoryFileNumber(data.cFileName);
        if (number >= 0 && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.emplace_back(number, folder + data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::wstring CompletionStoreName(const CQVFormat* format)
{
    if (!format)
        return std::wstring();
    if (format->GetRegisteredIndex() >= 0) {
        return FormatText(L"%02d", static_cast<int>(format->GetRegisteredIndex()));
    }
    return format->GetBuiltinIndex() == 0 ? std::wstring(L"Std") : std::wstring();
}

std::vector<std::wstring> ListHistoryFiles(const std::wstring& folder)
{
    std::vector<std::wstring> paths;
    for (auto& file : NumberedFiles(folder))
        paths.push_back(std::move(file.second));
    return paths;
}

CQVInputSupportHistDic::CQVInputSupportHistDic(const std::wstring& root)
    : m_root(root.empty() ? GetSettingsFolder() + L"Temp\\HistoryDic\\" : root)
{
    PutLeftHistoryInPlace();
}

CQVInputSupportHistDic::~CQVInputSupportHistDic() { StopWorker(); }

void CQVInputSupportHistDic::QueueClosedDocument(QV_CLOSED_DOCUMENT document)
{
    if (document.store.empty() || document.path.empty() || document.limit <= 0)
        return;
    uint64_t units = 0;
    for (const std::wstring& line : document.lines)
        units += line.size();
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_stopping)
            return;
        if (m_queue.empty() || m_queuedUnits + units <= kMaxQueuedUnits) {
            m_queuedUnits += units;
            m_queue.push_back(std::move(document));
            if (!m_worker.joinable())
                m_worker = std::thread([this] { CollectQueued(); });
            m_queueChanged.notify_all();
            return;
        }
    }
    // Many large documents closed at once: rather than hold every copy until the worker gets to
    // it, this one is done here (its entry may come before those still queued).
    Collect(document);
}

void CQVInputSupportHistDic::Collect(const QV_CLOSED_DOCUMENT& document)
{
    try {
        auto words = std::make_unique<CQVKeywordTable>();
        CQVDocument::PickupWordsOfLines(words.get(), document.lines, document.flag);
        AddEntry(document.store, document.path, std::move(words), document.limit, document.numbering,
                 document.settled);
    } catch (...) {
        // One document's words are lost; the others and the waiters are not held up.
    }
}

void CQVInputSupportHistDic::CollectQueued()
{
    std::unique_lock<std::mutex> lock(m_queueLock);
    for (;;) {
        m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;  // stopping, and all is collected
        QV_CLOSED_DOCUMENT document = std::move(m_queue.front());
        m_queue.pop_front();
        for (const std::wstring& line : document.lines)
            m_queuedUnits -= std::min<uint64_t>(m_queuedUnits, line.size());
        m_collecting = true;
        lock.unlock();
        Collect(document);
        lock.lock();
        m_collecting = false;
        m_queueChanged.notify_all();
    }
}

bool CQVInputSupportHistDic::WaitForQueue(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_queueLock);
    return m_queueChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_queue.empty() && !m_collecting; });
}

void CQVInputSupportHistDic::StopWorker()
{
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_stopping = true;
        m_queueChanged.notify_all();
    }
    if (m_worker.joinable())
        m_worker.join();
}

CQVInputSupportHistDic* CQVInputSupportHistDic::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_historyLock);
    if (!g_history)
        g_history = new CQVInputSupportHistDic;
    return g_history;
}

void CQVInputSupportHistDic::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_historyLock);
    if (g_history) {
        // Every document closed before the end joins its history first.
        g_history->StopWorker();
        g_history->SaveAll();
    }
    delete g_history;
    g_history = nullptr;
}

std::shared_ptr<const CQVInputSupportHistDic::Entries> CQVInputSupportHistDic::LoadLocked(const std::wstring& store)
{
    auto it = m_stores.find(store);
    if (it != m_stores.end())
        return it->second;
    auto entries = std::make_shared<Entries>();
    const std::set<long long> waiting = LeftoverNumbersLocked(store);
    for (const auto& [number, file] : NumberedFiles(GetFolder(store))) {
        if (waiting.count(number))
            continue;  // another store's, or no one's
        CQVTextFileLines lines;
        std::wstring line;
        if (!lines.Open(file, kMaxFileBytes) || !lines.Next(line))
            continue;
        Entry entry;
        entry.path = line.substr(0, kMaxPathLength);
        entry.file = file;
        auto words = std::make_shared<CQVKeywordTable>();
        while (lines.Next(line)) {
            if (line.size() > kMaxWordLength)
                line.resize(kMaxWordLength);
            words->Add(line.data(), static_cast<int32_t>(line.size()));
        }
        entry.words = std::move(words);
        entries->push_back(std::move(entry));
    }
    std::shared_ptr<const Entries> loaded = std::move(entries);
    m_stores.emplace(store, loaded);
    return loaded;
}

std::shared_ptr<const QV_COMPLETION_WORD_FILES> CQVInputSupportHistDic::GetEntries(const std::wstring& store)
{
    return GetEntries(store, m_numbering);
}

std::shared_ptr<const QV_COMPLETION_WORD_FILES> CQVInputSupportHistDic::GetEntries(const std::wstring& store,
                                                                                   uint64_t numbering)
{
    std::shared_ptr<const Entries> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (numbering != m_numbering)
            return nullptr;
        entries = LoadLocked(store);
    }
    auto files = std::make_shared<QV_COMPLETION_WORD_FILES>();
    for (const Entry& entry : *entries)
        files->push_back(QV_COMPLETION_WORD_FILE{entry.path, entry.words});
    return files;
}

void CQVInputSupportHistDic::AddEntry(const std::wstring& store, const std::wstring& path,
                                      std::unique_ptr<CQVKeywordTable> words, int32_t limit)
{
    AddEntry(store, path, std::move(words), limit, m_numbering, true);
}

std::wstring CQVInputSupportHistDic::FollowLocked(const std::wstring& store, uint64_t numbering) const
{
    // The standard format's store is not numbered and never moves.
    if (numbering == m_numbering || store.size() != 2 || !iswdigit(store[0]) || !iswdigit(store[1]))
        return store;
    if (m_renumberings.empty() || m_renumberings.front().numbering > numbering + 1)
        return std::wstring();  // renumbered more often than is remembered
    int n = (store[0] - L'0') * 10 + (store[1] - L'0');
    for (const Renumbering& step : m_renumberings) {
        if (step.numbering <= numbering)
            continue;
        switch (step.what) {
        case QV_FORMAT_RENUMBER_DELETED:
            if (n == step.index)
                return std::wstring();
            if (n > step.index)
                --n;
            break;
        case QV_FORMAT_RENUMBER_SWAPPED:
            n = n == step.index ? step.other : n == step.other ? step.index : n;
            break;
        case QV_FORMAT_RENUMBER_ADDED:
            // No format had the new one's number before.
            if (n == step.index)
                return std::wstring();
            break;
        }
    }
    return FormatText(L"%02d", n);
}

void CQVInputSupportHistDic::AddEntry(const std::wstring& store, const std::wstring& path,
                                      std::unique_ptr<CQVKeywordTable> words, int32_t limit, uint64_t numbering,
                                      bool settled)
{
    if (store.empty() || path.empty() || !words || words->GetCount() == 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    // An unsettled name of a numbered store may be the old one or the new one.
    const bool numbered = store.size() == 2 && iswdigit(store[0]) && iswdigit(store[1]);
    const std::wstring target =
        settled || !numbered || numbering == m_numbering ? FollowLocked(store, numbering) : std::wstring();
    if (target.empty())
        return;
    auto entries = std::make_shared<Entries>(*LoadLocked(target));
    entries->erase(std::remove_if(entries->begin(), entries->end(),
                                  [&](const Entry& e) { return ::StrCmpIW(e.path.c_str(), path.c_str()) == 0; }),
                   entries->end());
    entries->push_back(Entry{path, std::wstring(), std::shared_ptr<const CQVKeywordTable>(std::move(words))});
    const size_t keep = static_cast<size_t>(std::max<int32_t>(limit, 0));
    if (entries->size() > keep)
        entries->erase(entries->begin(), entries->end() - static_cast<std::ptrdiff_t>(keep));
    m_stores[target] = std::move(entries);
}

CQVInputSupportHistDic::Entries CQVInputSupportHistDic::SaveFolder(const std::wstring& folder,
                                                                   const Entries& entries,
                                                                   const std::set<long long>& reserved) const
{
    const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return entries;
    // Numbers that must not be written over: the files of entries still to come, and the files
    // of entries that could not take their new number (they stay as they are, to be read again).
    std::multiset<long long> pending;
    std::set<long long> kept = reserved;
    auto numberOf = [](const std::wstring& file) { return HistoryFileNumber(FileNameOf(file)); };
    for (const Entry& entry : entries) {
        if (!entry.file.empty())
            pending.insert(numberOf(entry.file));
    }
    Entries saved;
    std::set<long long> written;
    long long next = 0;
    for (const Entry& entry : entries) {
        const long long own = entry.file.empty() ? -1 : numberOf(entry.file);
        if (own >= 0)
            pending.erase(pending.find(own));
        while (pending.count(next) || kept.count(next))
            ++next;
        const std::wstring target = folder + HistoryFileName(static_cast<size_t>(next));
        if (!entry.file.empty()) {
            if (::StrCmpIW(entry.file.c_str(), target.c_str()) != 0 &&
                !::MoveFileExW(entry.file.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                kept.insert(own);
                continue;
            }
        } else {
            std::vector<std::wstring> lines{entry.path};
            if (entry.words)
                entry.words->GetWords(lines);
            // Written through a temporary file: a failed write leaves the old file as it was.
            if (!WriteTextLinesCp932(target, lines))
                continue;
        }
        written.insert(next);
        saved.push_back(Entry{entry.path, target, entry.words});
        ++next;
    }
    // A numbered file that is neither an entry's new file nor one kept is no entry any more.
    for (const auto& file : NumberedFiles(folder)) {
        if (!written.count(file.first) && !kept.count(file.first))
            ::DeleteFileW(file.second.c_str());
    }
    return saved;
}

void CQVInputSupportHistDic::FlushFormat(const std::wstring& store, int32_t limit)
{
    if (store.empty())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    Entries entries = *LoadLocked(store);
    const size_t keep = static_cast<size_t>(std::max<int32_t>(limit, 0));
    if (entries.size() > keep) {
        const size_t drop = entries.size() - keep;
        for (size_t i = 0; i < drop; ++i) {
            if (!entries[i].file.empty())
                ::DeleteFileW(entries[i].file.c_str());
        }
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    SaveFolder(GetFolder(store), entries, LeftoverNumbersLocked(store));
    m_stores.erase(store);
}

void CQVInputSupportHistDic::SaveAndForgetLocked(const std::wstring& store)
{
    auto it = m_stores.find(store);
    if (it == m_stores.end())
        return;
    if (!it->second->empty())
        SaveFolder(GetFolder(store), *it->second, LeftoverNumbersLocked(store));
    m_stores.erase(it);
}

namespace {

bool FolderExists(const std::wstring& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A scanner or indexer that opened a freshly written file lets go within moments: a step that
// fails is tried again a few times before it counts as failed.
template <typename Step>
bool WithRetries(Step step)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (step())
            return true;
        ::Sleep(40);
    }
    return false;
}

// Deletes a file of ours; one that a backup or sync tool marked read-only goes as well.
bool DeleteHistoryFile(const std::wstring& file)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return ::DeleteFileW(file.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// The number after every numbered file of the folder: a file moved in takes it, so that the
// files keep their order.
long long NextFreeNumber(const std::wstring& folder)
{
    const auto files = NumberedFiles(folder);
    return files.empty() ? 0 : files.back().first + 1;
}

// A store's folder ("00" .. "99", "Std"), not one set aside ("II-OO.moving").
bool IsStoreFolder(const std::wstring& folder) { return folder.find(L'.') == std::wstring::npos; }

int StoreNumber(const std::wstring& store)
{
    return store.size() == 2 && iswdigit(store[0]) && iswdigit(store[1]) ? (store[0] - L'0') * 10 + (store[1] - L'0')
                                                                         : -1;
}

std::wstring StoreName(int number) { return FormatText(L"%02d", number); }

// A folder name as this store writes them: letters, digits, "-" and ".", not starting with ".".
bool IsPlainFolderName(const std::wstring& name)
{
    if (name.empty() || name.size() > 16 || name[0] == L'.')
        return false;
    return std::all_of(name.begin(), name.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-' ||
               c == L'.';
    });
}

// What earlier versions wrote into a folder they gave up on; its history is read again.
constexpr const wchar_t* kOldGivenUpMark = L"stranded";

// Beside the folder "II-OO.moving" of a swap: OO's history has gone to II, only the history set
// aside is still to go to OO.
constexpr const wchar_t* kSecondMoveDone = L".moved";

// Files up to this size are hashed for their stamp (far beyond any history file).
constexpr unsigned long long kMaxLeftoverHashBytes = 64ull << 20;

// The file's size, time of last writing and a hash of its content; empty only when its
// attributes cannot be read. A move keeps all three; a copy of the settings folder made without
// its times keeps the size and the content only. Size and time come from the folder entry, so a
// file another program holds without sharing still has them; the hash is added when the file
// can be read, and unread (if given) says whether it could not.
std::wstring FileStamp(const std::wstring& path, bool* unread = nullptr)
{
    if (unread)
        *unread = false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return std::wstring();
    const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const unsigned long long time =
        (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    const std::wstring sizeAndTime = FormatText(L"%llx.%llx", size, time);
    // A file larger than any history file the store writes is told by its size and time alone.
    if (size > kMaxLeftoverHashBytes)
        return sizeAndTime;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    bool read = file != INVALID_HANDLE_VALUE;
    // FNV-1a over the bytes, up to the size the entry gave.
    unsigned long long hash = 14695981039346656037ull;
    for (unsigned long long left = size; read && left > 0;) {
        unsigned char buffer[16384];
        DWORD got = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr) || got == 0 || got > left) {
            read = false;
            break;
        }
        for (DWORD i = 0; i < got; ++i)
            hash = (hash ^ buffer[i]) * 1099511628211ull;
        left -= got;
    }
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!read) {
        if (unread)
            *unread = true;
        return sizeAndTime;
    }
    return sizeAndTime + FormatText(L".%llx", hash);
}

// Whether the file is still the one a waiting line was written for. A stamp with a hash holds
// while the size and the content are the same, whatever its time says now; an older stamp (or
// one of a file too large to hash) needs the same size and time.
bool StampStillHolds(const std::wstring& listed, const std::wstring& now)
{
    const size_t listedDot = listed.rfind(L'.'), nowDot = now.rfind(L'.');
    const bool listedHash = std::count(listed.begin(), listed.end(), L'.') == 2;
    const bool nowHash = std::count(now.begin(), now.end(), L'.') == 2;
    if (!listedHash)
        return (nowHash ? now.substr(0, nowDot) : now) == listed;
    if (!nowHash)
        return false;
    return listed.substr(0, listed.find(L'.')) == now.substr(0, now.find(L'.')) &&
           listed.substr(listedDot) == now.substr(nowDot);
}

// On disk before the step it stands for is taken: a mark lost to a power cut while the later
// step survived would make the next start take that step for undone.
bool MarkFile(const std::wstring& path)
{
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = ::FlushFileBuffers(file) != FALSE;
    ::CloseHandle(file);
    if (!flushed)
        ::DeleteFileW(path.c_str());
    return flushed;
}

bool IsStamp(const std::wstring& stamp)
{
    return stamp.size() <= 50 && std::all_of(stamp.begin(), stamp.end(), [](wchar_t c) {
               return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || c == L'.';
           });
}

}  // namespace

std::set<long long> CQVInputSupportHistDic::LeftoverNumbersLocked(const std::wstring& folder) const
{
    std::set<long long> numbers;
    for (const Leftover& leftover : m_leftovers) {
        if (leftover.folder == folder)
            numbers.insert(HistoryFileNumber(leftover.file));
    }
    return numbers;
}

bool CQVInputSupportHistDic::WriteLeftoversLocked() const
{
    const std::wstring list = m_root + kLeftoverList;
    if (m_leftovers.empty())
        return ::DeleteFileW(list.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    std::vector<std::wstring> lines;
    for (const Leftover& leftover : m_leftovers)
        lines.push_back(leftover.folder + L"\t" + leftover.file + L"\t" + leftover.owner + L"\t" + leftover.stamp);
    // Through a temporary file: when it fails, the list as it was still names what waits, and
    // the stamps keep its outdated lines from touching newer files.
    return WriteTextLinesCp932(list, lines);
}

void CQVInputSupportHistDic::ReadLeftovers()
{
    CQVTextFileLines lines;
    if (!lines.Open(m_root + kLeftoverList, kMaxLeftoverListBytes))
        return;
    std::wstring line;
    while (lines.Next(line)) {
        const size_t first = line.find(L'\t');
        const size_t second = first == std::wstring::npos ? first : line.find(L'\t', first + 1);
        if (second == std::wstring::npos)
            continue;
        const size_t third = line.find(L'\t', second + 1);
        Leftover leftover{line.substr(0, first), line.substr(first + 1, second - first - 1),
                          line.substr(second + 1, third == std::wstring::npos ? third : third - second - 1),
                          third == std::wstring::npos ? std::wstring() : line.substr(third + 1)};
        if (!IsPlainFolderName(leftover.folder) || leftover.file.size() > 13 || HistoryFileNumber(leftover.file) < 0 ||
            (!leftover.owner.empty() && StoreNumber(leftover.owner) < 0) || !IsStamp(leftover.stamp))
            continue;
        m_leftovers.push_back(std::move(leftover));
    }
}

void CQVInputSupportHistDic::RenumberLeftoversLocked(QV_FORMAT_RENUMBER what, int index, int other)
{
    for (Leftover& leftover : m_leftovers) {
        const int n = StoreNumber(leftover.owner);
        if (n < 0)
            continue;
        switch (what) {
        case QV_FORMAT_RENUMBER_DELETED:
            if (n == index)
                leftover.owner.clear();
            else if (n > index)
                leftover.owner = StoreName(n - 1);
            break;
        case QV_FORMAT_RENUMBER_SWAPPED:
            if (n == index || n == other)
                leftover.owner = StoreName(n == index ? other : index);
            break;
        case QV_FORMAT_RENUMBER_ADDED:
            break;  // no format had the new one's number
        }
    }
}

bool CQVInputSupportHistDic::MoveFolderLocked(const std::wstring& from, const std::wstring& to,
                                              const std::wstring& owner)
{
    const std::wstring source = m_root + from, target = m_root + to;
    if (!FolderExists(source))
        return true;
    if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
        WithRetries([&] { return ::MoveFileExW(source.c_str(), target.c_str(), 0) != FALSE; })) {
        // What waited in it for the store now at to is in place.
        const size_t listed = m_leftovers.size();
        m_leftovers.erase(std::remove_if(m_leftovers.begin(), m_leftovers.end(),
                                         [&](const Leftover& l) { return l.folder == from && l.owner == to; }),
                          m_leftovers.end());
        bool moved = m_leftovers.size() != listed;
        for (Leftover& leftover : m_leftovers) {
            if (leftover.folder == from) {
                leftover.folder = to;
                moved = true;
            }
        }
        return !moved || WriteLeftoversLocked();
    }
    // The folder cannot be renamed (another program has it open, or to is there already): its
    // files move one by one. They are listed as owner's first, so that a move cut short leaves
    // none of them where another store would read it.
    const std::set<long long> waiting = LeftoverNumbersLocked(from);
    std::vector<std::wstring> files;
    for (const auto& [number, file] : NumberedFiles(source + L"\\")) {
        if (!waiting.count(number)) {
            files.push_back(file);
            m_leftovers.push_back(Leftover{from, FileNameOf(file), owner, FileStamp(file)});
        }
    }
    if (files.empty()) {
        ::DeleteFileW((source + L"\\" + kOldGivenUpMark).c_str());
        ::RemoveDirectoryW(source.c_str());
        return true;
    }
    // Unlisted, a file moved and then cut short would be read by the wrong store: nothing moves.
    if (!WriteLeftoversLocked()) {
        m_leftovers.resize(m_leftovers.size() - files.size());
        return false;
    }
    bool all = FolderExists(target) || ::CreateDirectoryW(target.c_str(), nullptr);
    if (all) {
        long long next = NextFreeNumber(target + L"\\");
        for (const std::wstring& file : files) {
            const std::wstring name = FileNameOf(file), moved = HistoryFileName(static_cast<size_t>(next));
            if (!WithRetries([&] { return ::MoveFileExW(file.c_str(), (target + L"\\" + moved).c_str(), 0) != FALSE; })) {
                all = false;
                continue;
            }
            ++next;
            for (auto it = m_leftovers.begin(); it != m_leftovers.end(); ++it) {
                if (it->folder == from && it->file == name) {
                    // Into a store's folder it is in place; set aside it still waits.
                    if (IsStoreFolder(to) && owner == to) {
                        m_leftovers.erase(it);
                    } else {
                        it->folder = to;
                        it->file = moved;
                    }
                    break;
                }
            }
        }
        all = WriteLeftoversLocked() && all;
    }
    ::DeleteFileW((source + L"\\" + kOldGivenUpMark).c_str());
    ::RemoveDirectoryW(source.c_str());
    return all;
}

bool CQVInputSupportHistDic::ClearFolderLocked(const std::wstring& folder)
{
    const std::wstring path = m_root + folder + L"\\";
    if (!FolderExists(path))
        return true;
    std::set<long long> othersWaiting;
    for (const Leftover& leftover : m_leftovers) {
        if (leftover.folder == folder && !leftover.owner.empty())
            othersWaiting.insert(HistoryFileNumber(leftover.file));
    }
    bool all = true, changed = false;
    for (const auto& [number, file] : NumberedFiles(path)) {
        if (othersWaiting.count(number))
            continue;
        const std::wstring name = FileNameOf(file);
        auto listed = std::find_if(m_leftovers.begin(), m_leftovers.end(),
                                   [&](const Leftover& l) { return l.folder == folder && l.file == name; });
        if (WithRetries([&] { return DeleteHistoryFile(file); })) {
            if (listed != m_leftovers.end()) {
                m_leftovers.erase(listed);
                changed = true;
            }
        } else {
            all = false;
            if (listed == m_leftovers.end()) {
                m_leftovers.push_back(Leftover{folder, name, std::wstring(), FileStamp(file)});
                changed = true;
            }
        }
    }
    // Whatever else is in it (a temporary file, a mark of earlier versions) is ours as well.
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((path + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HistoryFileNumber(data.cFileName) < 0)
                DeleteHistoryFile(path + data.cFileName);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(path.substr(0, path.size() - 1).c_str());
    if (changed)
        all = WriteLeftoversLocked() && all;
    return all;
}

void CQVInputSupportHistDic::PutLeftHistoryInPlace()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ReadLeftovers();
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((m_root + L"*").c_str(), &data);
    std::vector<std::wstring> folders;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(name);
            else if (name.size() == 11 && _wcsicmp(name.c_str() + 5, kSecondMoveDone) == 0 &&
                     !FolderExists(m_root + name.substr(0, 5) + L".moving"))
                ::DeleteFileW((m_root + name).c_str());  // the swap it marked was finished
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    for (const std::wstring& folder : folders) {
        const bool named = folder.size() == 12 && folder[2] == L'-' && _wcsicmp(folder.c_str() + 5, L".moving") == 0 &&
                           StoreNumber(folder.substr(0, 2)) >= 0 && StoreNumber(folder.substr(3, 2)) >= 0;
        const bool unnamed = folder.size() == 9 && _wcsicmp(folder.c_str() + 2, L".moving") == 0 &&
                             StoreNumber(folder.substr(0, 2)) >= 0;
        if (named) {
            // "II-OO.moving" holds the history that was II's and goes to OO; the formats had
            // exchanged places before the folders started to. Unless "II-OO.moved" says OO's
            // history went to II, the swap was cut short before or during that move: what is
            // still in OO goes to II first (files of it listed already wait to go there).
            const std::wstring index = folder.substr(0, 2), other = folder.substr(3, 2);
            const std::wstring done = m_root + folder.substr(0, 5) + kSecondMoveDone;
            if (::GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES)
                MoveFolderLocked(other, index, index);
            if (MoveFolderLocked(folder, other, other))
                ::DeleteFileW(done.c_str());
        } else if (unnamed) {
            // Earlier versions did not name where it was going: it goes back where it came from.
            MoveFolderLocked(folder, folder.substr(0, 2), folder.substr(0, 2));
        } else if (StoreNumber(folder) >= 0 || folder == L"Std") {
            ::DeleteFileW((GetFolder(folder) + kOldGivenUpMark).c_str());
        }
    }
    // What another program held the last time: it goes where it belongs now.
    const size_t listed = m_leftovers.size();
    std::vector<Leftover> waiting;
    waiting.swap(m_leftovers);
    std::set<std::wstring> left;
    for (Leftover& leftover : waiting) {
        const std::wstring file = GetFolder(leftover.folder) + leftover.file;
        bool done;
        // A line that outlived its file (the list could not be rewritten) names a newer file now.
        bool unread = false;
        const std::wstring now = leftover.stamp.empty() ? std::wstring() : FileStamp(file, &unread);
        const bool listedHash = std::count(leftover.stamp.begin(), leftover.stamp.end(), L'.') == 2;
        if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES || leftover.owner == leftover.folder) {
            done = true;
        } else if (!leftover.stamp.empty() && listedHash && unread) {
            // Held without sharing: whether it is still the file listed is told once it is let go.
            done = false;
        } else if (!leftover.stamp.empty() && !StampStillHolds(leftover.stamp, now)) {
            done = true;
        } else if (leftover.owner.empty()) {
            done = DeleteHistoryFile(file);
        } else {
            const std::wstring target = GetFolder(leftover.owner);
            done = (FolderExists(target) || ::CreateDirectoryW(target.substr(0, target.size() - 1).c_str(), nullptr)) &&
                   ::MoveFileExW(file.c_str(), (target + HistoryFileName(static_cast<size_t>(NextFreeNumber(target)))).c_str(),
                                 0);
        }
        if (done)
            left.insert(leftover.folder);
        else
            m_leftovers.push_back(std::move(leftover));
    }
    for (const std::wstring& folder : left) {
        if (!IsStoreFolder(folder))
            ::RemoveDirectoryW((m_root + folder).c_str());
    }
    // Also a list none of whose lines could be read goes.
    const bool listFound = ::GetFileAttributesW((m_root + kLeftoverList).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (m_leftovers.size() != listed || listFound)
        WriteLeftoversLocked();
}

bool CQVInputSupportHistDic::FormatsRenumbered(QV_FORMAT_RENUMBER what, int index, int other)
{
    if (index < 0 || index >= 100 || other < 0 || other >= 100)
        return true;
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_numbering;
    m_renumberings.push_back(Renumbering{m_numbering, what, index, other});
    if (m_renumberings.size() > kKeptRenumberings)
        m_renumberings.pop_front();
    // Files left waiting by an earlier renumbering now belong to their formats' new numbers.
    RenumberLeftoversLocked(what, index, other);
    bool followed = true;
    switch (what) {
    case QV_FORMAT_RENUMBER_DELETED:
        m_stores.erase(StoreName(index));
        for (int n = index + 1; n < 100; ++n)
            SaveAndForgetLocked(StoreName(n));
        // Whatever cannot move or go waits; every folder after it still moves.
        followed = ClearFolderLocked(StoreName(index));
        for (int n = index + 1; n < 100; ++n)
            followed = MoveFolderLocked(StoreName(n), StoreName(n - 1), StoreName(n - 1)) && followed;
        break;
    case QV_FORMAT_RENUMBER_SWAPPED: {
        SaveAndForgetLocked(StoreName(index));
        SaveAndForgetLocked(StoreName(other));
        // Each step leaves a state the next start can tell: the folder set aside is there until
        // the last step; the second step's end is marked beside it, for a start to go on from.
        const std::wstring pair = StoreName(index) + L"-" + StoreName(other);
        const std::wstring aside = pair + L".moving", done = m_root + pair + kSecondMoveDone;
        ::DeleteFileW(done.c_str());
        followed = MoveFolderLocked(StoreName(index), aside, StoreName(other));
        // Only once OO's history is wholly in II (or listed to go there) may the set-aside history
        // go to OO: moved into a folder still holding OO's history, the two would be one store's.
        // Left for the next start, which finishes the second step first.
        if (!MoveFolderLocked(StoreName(other), StoreName(index), StoreName(index)))
            return false;
        // Unmarked, a last step cut short would look like the second to the next start, which
        // would take what had come from aside for OO's own: without the mark it is not started.
        if (!MarkFile(done))
            return false;
        followed = MoveFolderLocked(aside, StoreName(other), StoreName(other)) && followed;
        if (!FolderExists(m_root + aside))
            ::DeleteFileW(done.c_str());
        break;
    }
    case QV_FORMAT_RENUMBER_ADDED:
        m_stores.erase(StoreName(index));
        followed = ClearFolderLocked(StoreName(index));
        break;
    }
    return followed;
}

void CQVInputSupportHistDic::SaveAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& store : m_stores) {
        if (store.second->empty())
            continue;
        store.second = std::make_shared<const Entries>(
            SaveFolder(GetFolder(store.first), *store.second, LeftoverNumbersLocked(store.first)));
    }
}
