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
    FinishInterruptedSwaps();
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
    if (m_stranded.count(store) || IsStranded(GetFolder(store))) {
        m_stores[store] = entries;
        return entries;
    }
    for (const std::wstring& file : ListHistoryFiles(GetFolder(store))) {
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
                                                                   const Entries& entries) const
{
    if (IsStranded(folder))
        return entries;
    const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS)
        return entries;
    // Numbers that must not be written over: the files of entries still to come, and the files
    // of entries that could not take their new number (they stay as they are, to be read again).
    std::multiset<long long> pending;
    std::set<long long> kept;
    auto numberOf = [](const std::wstring& file) { return HistoryFileNumber(file.substr(file.find_last_of(L'\\') + 1)); };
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
    SaveFolder(GetFolder(store), entries);
    m_stores.erase(store);
}

void CQVInputSupportHistDic::SaveAndForgetLocked(const std::wstring& store)
{
    auto it = m_stores.find(store);
    if (it == m_stores.end())
        return;
    if (!it->second->empty())
        SaveFolder(GetFolder(store), *it->second);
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

// Empties and removes a folder (with a trailing backslash); true when it is gone. A file that a
// backup or sync tool marked read-only still goes: it is ours.
bool RemoveHistoryFolder(const std::wstring& folder)
{
    return WithRetries([&] {
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileW((folder + L"*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                const std::wstring file = folder + data.cFileName;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
                    ::SetFileAttributesW(file.c_str(), data.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
                ::DeleteFileW(file.c_str());
            } while (::FindNextFileW(find, &data));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(folder.substr(0, folder.size() - 1).c_str());
        return !FolderExists(folder);
    });
}

// Moves a folder onto a number that must be free first; true when it moved (or there was
// nothing to move). A folder that cannot move stays whole where it is.
bool MoveHistoryFolder(const std::wstring& from, const std::wstring& to)
{
    if (!FolderExists(from))
        return true;
    if (FolderExists(to) && !RemoveHistoryFolder(to))
        return false;
    const std::wstring source = from.substr(0, from.size() - 1), target = to.substr(0, to.size() - 1);
    return WithRetries([&] { return ::MoveFileExW(source.c_str(), target.c_str(), 0) != FALSE; });
}

}  // namespace

bool CQVInputSupportHistDic::IsStranded(const std::wstring& folder)
{
    const DWORD attributes = ::GetFileAttributesW((folder + kStrandedMark).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CQVInputSupportHistDic::StrandLocked(const std::wstring& store)
{
    m_stores.erase(store);
    const std::wstring folder = GetFolder(store);
    if (!FolderExists(folder))
        return;
    m_stranded.insert(store);
    HANDLE mark = ::CreateFileW((folder + kStrandedMark).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark != INVALID_HANDLE_VALUE)
        ::CloseHandle(mark);
}

void CQVInputSupportHistDic::FinishInterruptedSwaps()
{
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((m_root + L"*.moving").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> asides;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            asides.push_back(data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const std::wstring& aside : asides) {
        // "II-OO.moving" holds the history that was II's and goes to OO; the formats themselves
        // had exchanged places before the folders started to.
        int index = -1, other = -1;
        if (aside.size() != 12 || aside[2] != L'-' || !iswdigit(aside[0]) || !iswdigit(aside[1]) ||
            !iswdigit(aside[3]) || !iswdigit(aside[4]))
            continue;
        index = (aside[0] - L'0') * 10 + (aside[1] - L'0');
        other = (aside[3] - L'0') * 10 + (aside[4] - L'0');
        const std::wstring folderIndex = GetFolder(FormatText(L"%02d", index));
        const std::wstring folderOther = GetFolder(FormatText(L"%02d", other));
        if (FolderExists(folderOther) && !FolderExists(folderIndex))
            MoveHistoryFolder(folderOther, folderIndex);
        if (!FolderExists(folderOther))
            MoveHistoryFolder(m_root + aside + L"\\", folderOther);
    }
}

bool CQVInputSupportHistDic::FormatsRenumbered(QV_FORMAT_RENUMBER what, int index, int other)
{
    if (index < 0 || index >= 100 || other < 0 || other >= 100)
        return true;
    auto name = [](int n) { return FormatText(L"%02d", n); };
    auto folderOf = [&](int n) { return GetFolder(name(n)); };

    std::lock_guard<std::mutex> guard(m_lock);
    ++m_numbering;
    m_renumberings.push_back(Renumbering{m_numbering, what, index, other});
    if (m_renumberings.size() > kKeptRenumberings)
        m_renumberings.pop_front();
    bool followed = true;
    switch (what) {
    case QV_FORMAT_RENUMBER_DELETED: {
        m_stores.erase(name(index));
        for (int n = index + 1; n < 100; ++n)
            SaveAndForgetLocked(name(n));
        // Stranded marks move with their folders.
        std::set<std::wstring> stranded;
        for (const std::wstring& store : m_stranded) {
            if (store.size() == 2 && iswdigit(store[0]) && iswdigit(store[1])) {
                const int n = (store[0] - L'0') * 10 + (store[1] - L'0');
                if (n > index)
                    stranded.insert(name(n - 1));
                else if (n < index)
                    stranded.insert(store);
            } else {
                stranded.insert(store);
            }
        }
        m_stranded.swap(stranded);
        int n = index + 1;
        if (RemoveHistoryFolder(folderOf(index))) {
            for (; n < 100; ++n) {
                if (!MoveHistoryFolder(folderOf(n), folderOf(n - 1)))
                    break;
            }
        }
        if (n < 100) {
            // What could not follow stays where it is, unused, rather than going or serving
            // another format: from the first number that could not be freed on, every folder
            // still there holds a history that is not its number's.
            followed = false;
            StrandLocked(name(n - 1));
            for (; n < 100; ++n)
                StrandLocked(name(n));
        }
        break;
    }
    case QV_FORMAT_RENUMBER_SWAPPED: {
        SaveAndForgetLocked(name(index));
        SaveAndForgetLocked(name(other));
        const std::wstring aside = m_root + name(index) + L"-" + name(other) + L".moving\\";
        const bool indexStranded = m_stranded.count(name(index)) != 0;
        const bool otherStranded = m_stranded.count(name(other)) != 0;
        if (FolderExists(aside) || !MoveHistoryFolder(folderOf(index), aside)) {
            followed = false;
        } else if (!MoveHistoryFolder(folderOf(other), folderOf(index))) {
            MoveHistoryFolder(aside, folderOf(index));
            followed = false;
        } else if (!MoveHistoryFolder(aside, folderOf(other))) {
            // Left aside, it is finished next time the history starts.
            followed = false;
            m_stranded.insert(name(other));
        }
        if (followed) {
            m_stranded.erase(name(index));
            m_stranded.erase(name(other));
            if (otherStranded)
                m_stranded.insert(name(index));
            if (indexStranded)
                m_stranded.insert(name(other));
        } else {
            StrandLocked(name(index));
            StrandLocked(name(other));
        }
        break;
    }
    case QV_FORMAT_RENUMBER_ADDED:
        m_stores.erase(name(index));
        m_stranded.erase(name(index));
        if (!RemoveHistoryFolder(folderOf(index))) {
            followed = false;
            StrandLocked(name(index));
        }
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
        store.second = std::make_shared<const Entries>(SaveFolder(GetFolder(store.first), *store.second));
    }
}
