// CQVFileLastData: where the caret and the view stood in each file when its window closed, most
// recently used first, kept in "FileLastData.ini" of the settings folder.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>
#include "base/FileStamp.h"

struct QV_FILE_LAST_DATA {
    std::wstring path;
    int32_t docY = 0;         // caret line, one-based
    int32_t docX = 0;         // caret column (UTF-16 index in the line)
    int32_t viewY = 0;        // first visible line
    int32_t viewLine = 0;     // display row of that line shown at the top
    SYSTEMTIME accessTime{};  // local time of the last update
};

// Threads: every UI thread updates, reorders and reads the store; the close of a tab or a frame,
// the last UI thread to end and the end of the process save it, from any thread. One critical
// section (m_lock) guards the entries, the changed paths, the changed flag and the stamp of the
// file; readers get copies. A save takes the file's cross-process lock (CQVSharedFileLock,
// which also keeps two threads of this process apart) before m_lock, and holds m_lock only
// while it merges and lays out the text, never while it reads or writes the disk.
//
// The store owns its file: it reads and writes it itself, not through the settings cache. A
// save reads the file again only when its stamp (identity, size, time of the last write) is not
// the one this store last read or wrote, that is, when another Vemo wrote it meanwhile; it then
// merges the entries this store changed with the file's by their times of use. Otherwise the
// entries in memory are what the file holds, and the save only writes them out.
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
    // With onlyIfFileFree, as SaveIfFileFree (a tab closed while its window stays).
    static void SaveInstance(bool onlyIfFileFree = false);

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
    // Writes the entries to the file when they changed (pruned first), replacing it whole
    // through a temporary file. A write that fails (the file read-only or held, the lock not had
    // in time, the file unreadable) leaves the file as it was, keeps the changes for the next
    // save and tells the user. False then.
    bool Save();
    // As Save, but only when the file's lock is free now: when another process holds it, the
    // changes stay for a later save and the user is not told. False then.
    bool SaveIfFileFree();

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
    // Under m_lock: the changed entries merged into the file's, by time of use.
    void MergeWithDisk(std::vector<QV_FILE_LAST_DATA>&& disk);
    // Under the file's lock: reads the file again when another process wrote it, merges, writes.
    bool SaveUnderFileLock();
    bool SaveWaiting(DWORD lockWaitMs);

    std::wstring m_iniPath;
    mutable CRITICAL_SECTION m_lock;
    std::vector<QV_FILE_LAST_DATA> m_entries;  // most recent first
    // Each entry's lines in the file, without the numbered part of the keys (m_entries' order).
    std::vector<std::string> m_lines;
    // The text of the last save, its room kept for the next: only a save uses it, under the
    // file's lock.
    std::string m_text;
    bool m_changed = false;
    uint64_t m_version = 0;  // counts changes, so a save clears m_changed only for what it wrote
    // The paths (A-Z folded) this store updated since it was loaded or last saved: a save that
    // finds the file written by another process merges only these with it.
    std::unordered_set<std::wstring> m_touched;
    QV_FILE_STAMP m_stamp;  // the file as this store last read or wrote it
};

