// CQVHistoryData: the six input histories of one main frame (find and replacement texts, file
// filters, folders of folder searches, of tags files and of the close-search-results dialog),
// newest first, read from "Vemo.ini" on first use and written back when the frame closes.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

enum QV_HISTORY_KIND : int {
    QV_HISTORY_FIND = 0,
    QV_HISTORY_REPLACE = 1,
    QV_HISTORY_FILEEXT = 2,
    QV_HISTORY_FOLDER = 3,
    QV_HISTORY_TAGS = 4,
    QV_HISTORY_GREPCLOSE = 5,
    QV_HISTORY_KIND_COUNT = 6
};

// Threads: owned by its main frame and used only on that frame's UI thread. The ini store it
// reads and writes has its own lock; the entries waiting after saves without the file's lock are
// process-wide, guarded by a process-wide lock that Save holds while it merges.
class CQVHistoryData {
public:
    // A history grows to at most this many entries, and no more are read from the file.
    static constexpr size_t kMaxItems = 40;

    // iniPath: the settings file; empty means "Vemo.ini" of the settings folder.
    explicit CQVHistoryData(std::wstring iniPath = std::wstring());
    virtual ~CQVHistoryData();
    CQVHistoryData(const CQVHistoryData&) = delete;
    CQVHistoryData& operator=(const CQVHistoryData&) = delete;

    // Reads the kind unless it was read or cleared already. Readers call it before they look.
    void Load(int kind);
    // Puts the text first; an equal entry elsewhere moves to the front, an equal first entry
    // changes nothing; the oldest entries beyond kMaxItems go.
    void AddItem(int kind, const std::wstring& text);
    void SetCurrent(int kind, const std::wstring& text);
    // Empties the kind ("*.*" stays for file filters); it is not read from the file again.
    void Clear(int kind);

    // Writes every loaded kind whose History Flag bit allows it (the live options' flag), merged
    // with what other frames and other running Vemos saved meanwhile, and saves the file.
    // Without the file's lock (another Vemo holds it too long) the merge is kept but not stored,
    // and the new entries wait, process-wide, for the next save under the lock.
    void Save();
    void Save(int historyFlag);
    // Saves what saves without the lock left waiting, with the current texts they had (the end
    // of the last window and the end of the session call it). When the lock still cannot be
    // had, the merge goes into the settings store, for the process's last flush to write (or to
    // tell the user it could not).
    static void SavePendingChanges();
    // Writes one kind into the ini store now; without force only when historyFlag allows it.
    void SaveHistory(int kind, bool force);
    void SaveHistory(int kind, bool force, int historyFlag);

    // The entries and the current text of a kind (empty for a kind out of range).
    const std::vector<std::wstring>& Items(int kind) const;
    const std::wstring& Current(int kind) const;
    bool IsLoaded(int kind) const;

    // The settings file the histories are read from and written to.
    const std::wstring& GetIniPath() const { return m_iniPath; }

    static const wchar_t* SectionName(int kind);
    // The History Flag bit that allows saving the kind; 0 for the kinds always saved.
    static int SaveBit(int kind);

private:
    struct Kind {
        bool loaded = false;
        bool cleared = false;  // emptied by the user: what another frame wrote is not merged back
        bool fileHadItems = false;  // the file held entries when the kind was read
        std::vector<std::wstring> items;
        std::wstring current;
        // The texts added since the kind was read, oldest first: at saving they go on top of
        // what the file holds then, which may be newer than what this frame read.
        std::vector<std::wstring> added;
    };
    static bool ValidKind(int kind) { return kind >= 0 && kind < QV_HISTORY_KIND_COUNT; }
    // The entries the file holds now (another frame may have written them since Load); with
    // fromDisk the file on disk rather than the store's copy (which another running Vemo may
    // have changed since), unless it cannot be read.
    std::vector<std::wstring> ReadItems(int kind, bool fromDisk = false) const;

    std::wstring m_iniPath;
    bool m_storeWithoutLock = false;  // the last try: stored even when the file's lock was not had
    Kind m_kinds[QV_HISTORY_KIND_COUNT];
};
