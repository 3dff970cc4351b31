// CQVFileLastData: where the caret and the view stood in each file when its window closed, most
// recently used first, kept in "FileLastData.ini" of the settings folder.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct QV_FILE_LAST_DATA {
    std::wstring path;
    int32_t docY = 0;         // caret line, one-based
    int32_t docX = 0;         // caret column (UTF-16 index in the line)
    int32_t viewY = 0;        // first visible line
    int32_t viewLine = 0;     // display row of that line shown at the top
    SYSTEMTIME accessTime{};  // local time of the last update
};

// Threads: every UI thread updates, reorders and reads the store; the close of a frame, the last
// UI thread to end and the end of the process save it (each save reads the file and merges the
// entries this store changed since its last save). One critical section guards the entries, the
// changed paths and the changed flag; readers get copies.
class CQVFileLastData {
public:
    // Entries are dropped only while more than this many remain, and only those not used for
    // kKeepSeconds (90 days).
    static constexpr size_t kKeepCount = 250;
    static constexpr int64_t kKeepSeconds = 7776000;
    // A damaged file cannot make the store read more entries than this.
    static constexpr int32_t kMaxLoadCount = 100000;

    // The store of the process, created and loaded from the settings folder on first use.
    static CQVFileLastData* GetInstance();
    // Saves the store when it changed and deletes it; a later GetInstance loads the file again.
    static void DestroyInstance();
    // Saves the store of the process when it exists (the end of a UI thread); creates nothing.
    static void SaveInstance();

    // A store on its own ini file, empty until Load.
    explicit CQVFileLastData(const std::wstring& iniPath);
    ~CQVFileLastData();
    CQVFileLastData(const CQVFileLastData&) = delete;
    CQVFileLastData& operator=(const CQVFileLastData&) = delete;

    // Reads the entries from the file (a missing or unreadable file gives none).
    void Load();
    // Records a file's positions at the front with the current time; nothing happens when the
    // front entry already holds the same path and positions.
    void Update(const std::wstring& path, int32_t docY, int32_t docX, int32_t viewY, int32_t viewLine);
    // Moves the path's entry to the front with the current time (the file was opened again).
    void Lookup(const std::wstring& path);
    // Writes the entries into the ini store when they changed (pruned first).
    void Save();

    std::vector<QV_FILE_LAST_DATA> GetEntries() const;
    // The first entry of the path (letter case of A-Z ignored); false when there is none.
    bool Find(const std::wstring& path, QV_FILE_LAST_DATA& entry) const;
    bool IsChanged() const;
    const std::wstring& GetIniPath() const { return m_iniPath; }

    // Drops entries from the end while more than kKeepCount remain and the last one was used
    // kKeepSeconds or more before now (local times).
    static void Prune(std::vector<QV_FILE_LAST_DATA>& entries, const SYSTEMTIME& now);

private:
    size_t IndexOf(const std::wstring& path) const;  // npos-like: m_entries.size() when absent

    std::wstring m_iniPath;
    mutable CRITICAL_SECTION m_lock;
    std::vector<QV_FILE_LAST_DATA> m_entries;  // most recent first
    bool m_changed = false;
    uint64_t m_version = 0;
    // The paths (A-Z folded) this store updated since it was loaded or last saved: a save merges
    // only these with the file.
    std::unordered_set<std::wstring> m_touched;  // counts changes, so a save clears m_changed only for what it wrote
};
