// CQVInputSupportHistDic: the words of documents closed earlier, per format, kept from one run to
// the next in "Temp\HistoryDic\<store>\NN.dic" under the settings folder (store "Std" for the
// standard format, the two-digit index of a registered one). A file holds the document's path on
// its first line and one word on each further line, in code page 932; the files of a folder are
// numbered from 00, oldest first.
//
// Threads: a closing child frame hands its document's text over on its UI thread and the
// service's own worker picks the words and adds them; completion builders of every frame read on
// their workers, the format dialog's thread flushes, the end of the program saves. m_lock guards
// the lists and the files left waiting (m_leftovers); a reader gets a list that never changes
// afterwards (each change makes a new list that shares the unchanged tables), so it may read on
// while others add. m_queueLock guards the queue of handed-over documents and the worker's state;
// the worker never holds it while it picks words.
#pragma once
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "automation/QVCompletionCandidates.h"
#include "settings/CQVFormatManager.h"

class CQVFormat;

// A closed document handed over by its frame: its words are picked on the history's worker.
struct QV_CLOSED_DOCUMENT {
    std::wstring store;
    uint64_t numbering = 0;  // the stores' numbering when the store name was taken
    std::wstring path;
    std::vector<std::wstring> lines;  // the document's text
    uint32_t flag = 0;                // the format's completion flag word
    int32_t limit = 0;                // the format's HistoryCount
    // The store name was taken while no renumbering was under way: it follows its format through
    // the renumberings made since. Otherwise an outdated name is dropped, as it may be either.
    bool settled = false;
};

// The format's folder in the history and dictionary stores: "Std" for the standard format, the
// two-digit index of a registered one; empty for the others, which keep none.
std::wstring CompletionStoreName(const CQVFormat* format);

class CQVInputSupportHistDic {
public:
    // A history file past this size is not one of ours and is not read.
    static constexpr uint64_t kMaxFileBytes = 16u << 20;
    // The first line is the document path, cut to this length.
    static constexpr size_t kMaxPathLength = 261;
    // Words are at most this long when read back.
    static constexpr size_t kMaxWordLength = 1024;
    // Characters of handed-over text the queue holds at most (besides one document of any size).
    static constexpr uint64_t kMaxQueuedUnits = 16u << 20;

    // root: the folder holding the stores' folders (with a trailing backslash); empty means
    // "<settings>Temp\HistoryDic\".
    explicit CQVInputSupportHistDic(const std::wstring& root = std::wstring());
    // Collects what is still queued, then frees the lists (unsaved).
    ~CQVInputSupportHistDic();
    CQVInputSupportHistDic(const CQVInputSupportHistDic&) = delete;
    CQVInputSupportHistDic& operator=(const CQVInputSupportHistDic&) = delete;
    static CQVInputSupportHistDic* GetInstance();
    // Saves every loaded store, then frees the service.
    static void DestroyInstance();

    // The store's entries, oldest first, read from its folder on first use.
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> GetEntries(const std::wstring& store);
    // A closed document's words: any entry of the same path (ignoring case) goes, the new entry
    // comes last, and the oldest entries go while more than limit remain (their files stay until
    // the store is saved). A table without words adds nothing.
    void AddEntry(const std::wstring& store, const std::wstring& path, std::unique_ptr<CQVKeywordTable> words,
                  int32_t limit);
    // The same for a store name taken under the given numbering. When it is outdated, a settled
    // name follows its format through the renumberings since (nothing when the format was
    // deleted, or when they are too many to be known); an unsettled one adds nothing.
    void AddEntry(const std::wstring& store, const std::wstring& path, std::unique_ptr<CQVKeywordTable> words,
                  int32_t limit, uint64_t numbering, bool settled);
    // A closing frame hands its document's text over: the words are picked and added on the
    // worker, so closing costs the frame's thread a copy of the text only. While the worker is
    // behind by more text than kMaxQueuedUnits, the words are picked on the calling thread.
    void QueueClosedDocument(QV_CLOSED_DOCUMENT document);
    // Waits until every handed-over document has been added; false when the time ran out.
    bool WaitForQueue(DWORD timeoutMs);
    // After the format's completion settings changed: keeps the newest limit entries (0 when the
    // history is off), deletes the files of the others, writes the rest back numbered from 00
    // and forgets the store, so that its next use reads the folder again.
    void FlushFormat(const std::wstring& store, int32_t limit);
    // Writes every loaded store that holds an entry.
    void SaveAll();

    // The registered formats were renumbered: the stores follow their formats, in memory and on
    // disk. A deleted format's history goes and the folders after it move down by one; two
    // formats that exchanged places exchange folders; a new format starts with none (whatever
    // its folder still held belonged to no format). A file that cannot follow or go (held open by
    // another program) stays where it is, listed in kLeftoverList with the store it belongs to (or
    // none): no store reads it, no save writes over it, and the next start puts it in place or
    // deletes it. Everything else follows. Answers false when something was left waiting, for the
    // user to be told.
    bool FormatsRenumbered(QV_FORMAT_RENUMBER what, int index, int other);
    // Under the root: one line per file left waiting, "<folder>\t<file>\t<store or empty>\t<stamp>";
    // the stamp (size, time of last writing and a hash of the content) keeps a line that outlived
    // its file from acting on a newer file of the same name, while a file only copied without its
    // times is still put in place. Lists of earlier versions have no stamp or no hash.
    static constexpr const wchar_t* kLeftoverList = L"leftovers.txt";
    // A list past this size is not one of ours and is not read.
    static constexpr uint64_t kMaxLeftoverListBytes = 256u << 10;
    // Raised by every renumbering: a store name taken under an older numbering may name
    // another format now, and GetEntries answers null for it.
    uint64_t GetNumbering() const { return m_numbering; }
    std::shared_ptr<const QV_COMPLETION_WORD_FILES> GetEntries(const std::wstring& store, uint64_t numbering);

    std::wstring GetFolder(const std::wstring& store) const { return m_root + store + L"\\"; }

private:
    struct Entry {
        std::wstring path;
        std::wstring file;  // the file it was read from or last written to; empty when none yet
        std::shared_ptr<const CQVKeywordTable> words;
    };
    using Entries = std::vector<Entry>;

    // Under m_lock: the store's list, read from its folder when it is not loaded.
    std::shared_ptr<const Entries> LoadLocked(const std::wstring& store);
    // Writes the entries to the folder as 00.dic, 01.dic, ... in list order, moving files that
    // are there already and writing new ones through a temporary file. A file that cannot be
    // moved keeps its name and its number is passed over (it is read again next time); a new
    // entry that cannot be written is left out. Removes the folder's other numbered files, except
    // those of the reserved numbers (files left waiting there). Answers the entries with the
    // files they now have.
    Entries SaveFolder(const std::wstring& folder, const Entries& entries, const std::set<long long>& reserved) const;

    // Under m_lock: the name the store taken under the numbering has now; empty when its format
    // was deleted since or the renumberings since are no longer known.
    std::wstring FollowLocked(const std::wstring& store, uint64_t numbering) const;
    // A file that could not follow its format or go (held open by another program).
    struct Leftover {
        std::wstring folder;  // its folder's name under the root
        std::wstring file;    // "NN.dic"
        std::wstring owner;   // the store it belongs to; empty when it is to be deleted
        std::wstring stamp;   // the file's size and time when it was listed; empty when not known
    };
    // Under m_lock: the numbers of the folder's files that are not its store's.
    std::set<long long> LeftoverNumbersLocked(const std::wstring& folder) const;
    // Under m_lock: writes m_leftovers to kLeftoverList (removed when empty), or reads it. False
    // when the list on disk could not be brought up to date.
    bool WriteLeftoversLocked() const;
    void ReadLeftovers();
    // Under m_lock: the stores' numbers changed: so do the owners of the files left waiting.
    void RenumberLeftoversLocked(QV_FORMAT_RENUMBER what, int index, int other);
    // Under m_lock: moves the history in folder from to folder to, where it belongs to store
    // owner: the folder is renamed when to is free, otherwise its files move one by one into to.
    // What cannot move is listed as owner's. False when something was left.
    bool MoveFolderLocked(const std::wstring& from, const std::wstring& to, const std::wstring& owner);
    // Under m_lock: deletes the history in the folder (files waiting there for other stores
    // stay); what cannot go is listed as no one's. False when something was left.
    bool ClearFolderLocked(const std::wstring& folder);
    // At start: history left aside by a swap cut short ("II-OO.moving" goes to OO, after OO's
    // history went to II unless the file "II-OO.moved" says it did; "NN.moving", from earlier
    // versions, back to NN), then every file left waiting is moved or deleted.
    void PutLeftHistoryInPlace();
    // Under m_lock: writes the loaded store to its folder and forgets it.
    void SaveAndForgetLocked(const std::wstring& store);
    void CollectQueued();
    // Picks the document's words and adds them; an exception loses this document's words only.
    void Collect(const QV_CLOSED_DOCUMENT& document);
    // Lets the worker collect what is queued, then ends it.
    void StopWorker();

    std::wstring m_root;
    std::mutex m_lock;
    std::map<std::wstring, std::shared_ptr<const Entries>> m_stores;
    std::vector<Leftover> m_leftovers;  // guarded by m_lock (filled by the constructor)
    std::atomic<uint64_t> m_numbering{0};  // written under m_lock
    struct Renumbering {
        uint64_t numbering;  // the numbering it raised to
        QV_FORMAT_RENUMBER what;
        int index, other;
    };
    static constexpr size_t kKeptRenumberings = 256;
    std::deque<Renumbering> m_renumberings;  // guarded by m_lock: the latest, oldest first

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<QV_CLOSED_DOCUMENT> m_queue;  // guarded by m_queueLock
    uint64_t m_queuedUnits = 0;              // guarded by m_queueLock: characters in m_queue
    bool m_collecting = false;               // guarded by m_queueLock: the worker holds a document
    bool m_stopping = false;                 // guarded by m_queueLock
    std::thread m_worker;                    // started with the first document; joined by StopWorker
};

// The entries of a history folder: every "NN.dic" in the order of its number (a missing number is
// skipped, not the end), each as its first line and the words of the further lines.
std::vector<std::wstring> ListHistoryFiles(const std::wstring& folder);
