// CQVProfile: the one cache through which every settings file is read and written.
#pragma once
#include <windows.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/IniDialect.h"

// Files are parsed on first read and kept; writes change the cache only and reach the disk at
// Flush, CloseFile or the end of the process. Paths are keys exactly as given, so callers build
// them the same way every time (settings folder plus a fixed name). All calls are serialised
// by one lock (m_cs); the UI threads and the workers share the instance. A write to disk also
// takes the file's cross-process lock (CQVSharedFileLock), always before m_cs, so a thread that
// holds a file's lock may call the store; other processes writing the same file wait on it.
class CQVProfile {
public:
    CQVProfile();
    ~CQVProfile();  // writes nothing; DestroyInstance flushes first
    CQVProfile(const CQVProfile&) = delete;
    CQVProfile& operator=(const CQVProfile&) = delete;

    static CQVProfile* GetInstance();
    // Flushes every changed file and deletes the instance; a later GetInstance makes a new one.
    static void DestroyInstance();

    // Parses the file into the cache unless it is cached already. A file that cannot be read or
    // holds no section stays out of the cache, and the next access tries again.
    void LoadFile(const wchar_t* path);
    // Writes the file if it changed, then drops it from the cache (unless the write failed).
    void CloseFile(const wchar_t* path);
    // Drops whatever the cache holds for the path, unsaved changes included, and starts an empty
    // record that replaces the file whole at its next write: nothing of the file on disk is
    // merged into it (exports and other files written from scratch).
    void StartNewFile(const wchar_t* path);
    // Drops the path from the cache without writing it: a file written once (an export) whose
    // write failed is not written later by a flush, nor told of again.
    void DiscardFile(const wchar_t* path);
    // Takes back writes of these keys (section, key) that the disk has not seen: the store then
    // holds for them what the file holds (read again at the next access), so a writer whose save
    // failed leaves no value that looks saved and that a later flush would write unasked.
    // Keys already written stay as the file now holds them.
    void TakeBackKeys(const wchar_t* path, const std::vector<std::pair<std::wstring, std::wstring>>& keys);
    // The same for sections a writer replaced whole (deleted and wrote again): each comes back
    // as the file holds it, with every change of its keys and list this store had not written.
    void TakeBackSections(const wchar_t* path, const std::vector<std::wstring>& sections);
    // Whether the last read of the file found it but could not read it (kept open by another
    // program, too large, damaged): such a file is not the same as a missing one.
    bool ReadFailed(const wchar_t* path);
    // Writes every changed file. False when one could not be written: it stays changed for the
    // next flush, and the write-failure reporter is told of it (once, until a write of that
    // file succeeds again).
    bool Flush();
    // Flush for a writer that must put its own state right before the user hears of a failure:
    // writes every changed file, tells no one and returns the files that could not be written.
    // Those the user has not been told of yet go into untold, marked as told; the caller tells
    // them (ReportWriteFailures) once its state is right.
    std::vector<std::wstring> FlushUntold(std::vector<std::wstring>& untold);
    static void ReportWriteFailures(const std::vector<std::wstring>& paths);
    // The next failed write of the file is told again (a save the user asked for explicitly).
    void ForgetReported(const wchar_t* path);

    // Who tells the user that a settings file could not be written by a flush (the exit flush
    // included). The default shows a message box naming the file; null puts it back.
    using WriteFailureReporter = void (*)(const std::wstring& path);
    static void SetWriteFailureReporter(WriteFailureReporter reporter);
    static void ShowWriteFailure(const std::wstring& path);
    // Tells the registered reporter of a file that could not be written by SaveFile (the
    // stores that save one file themselves), once until a write of it succeeds, as a flush
    // does. Not to be called under a lock.
    void ReportWriteFailure(const std::wstring& path);
    // A store that writes its file itself wrote it: a later failure is told again.
    void NoteWriteSucceeded(const std::wstring& path);

    // Pointer to the cached value, or null. It stays valid until the value is replaced or the
    // file leaves the cache; copy it at once, or use the copying form on shared files.
    const wchar_t* GetString(const wchar_t* section, const wchar_t* key, const wchar_t* path);
    bool GetString(const wchar_t* section, const wchar_t* key, const wchar_t* path, std::wstring& value);
    // Hex pairs into buffer, at most length bytes; bytes past the value are left as they were.
    bool GetBinary(const wchar_t* section, const wchar_t* key, void* buffer, int length, const wchar_t* path);
    // "#RRGGBB" (or a number) of section "Colors" as a COLORREF; dflt when the key is missing.
    COLORREF GetColor(const wchar_t* key, COLORREF dflt, const wchar_t* path);
    // A copy of a whole section (keys and list); false when the file or the section is missing.
    // Readers of many keys of one section look it up once this way.
    bool GetSection(const wchar_t* section, const wchar_t* path, QV_PROFILE_SECTION& out);
    QV_PROFILE_LIST GetList(const wchar_t* section, const wchar_t* path);
    // The section as the file on disk holds it now, not this store's copy. Writers that merge a
    // section with what other processes wrote call it while they hold the file's
    // CQVSharedFileLock, write the merged section and save the file before letting go.
    enum class DiskSection { found, missing, unreadable };
    static DiskSection ReadDiskSection(const wchar_t* section, const wchar_t* path, QV_PROFILE_SECTION& out);
    // Several sections from one read of the file: each that the file holds is moved into its
    // target; found when any of them was.
    static DiskSection ReadDiskSections(const wchar_t* path,
                                        std::initializer_list<std::pair<const wchar_t*, QV_PROFILE_SECTION*>> sections);
    // How many reads of files so far took the copy kept of an unchanged file instead of a parse
    // (any thread; the copies' own lock guards the count).
    static uint64_t KeptCopyReads();
    bool HasSection(const wchar_t* section, const wchar_t* path);
    bool HasMarkerKey(const wchar_t* key, const wchar_t* path);

    // Writers do not read the file; a record built by writes alone gets the file's content
    // merged under it at its next read or write, so other keys of the file are kept.
    void WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* path);
    void WriteInt(const wchar_t* section, const wchar_t* key, int value, const wchar_t* path);
    void WriteBinary(const wchar_t* section, const wchar_t* key, const void* data, int length, const wchar_t* path);
    void WriteList(const wchar_t* section, const QV_PROFILE_LIST& lines, const wchar_t* path);
    // For writers that write all their state at once (a pane's settings on close): a value equal
    // to what that writer read or last wrote itself (baseline; nullptr when it had none) is not
    // recorded, so the value another process wrote since stays. The store's own copy is no
    // baseline: any save of the file refreshes it with the other process's values.
    void WriteStringIfChanged(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                              const wchar_t* baseline, const wchar_t* path);
    void WriteIntIfChanged(const wchar_t* section, const wchar_t* key, int value, const int* baseline,
                           const wchar_t* path);
    // A key or section this store does not hold is deleted only when the file on disk holds it
    // at the time of the call (the file is read again for that); otherwise nothing is recorded.
    void DeleteKey(const wchar_t* section, const wchar_t* key, const wchar_t* path);
    void DeleteSection(const wchar_t* section, const wchar_t* path);

    // Replaces each section of the user file that still equals an earlier shipped state
    // ("<name>-Migration<n>" in the reference file) by the reference file's section.
    void MigrateSections(const wchar_t* userPath, const wchar_t* referencePath);

    // Writes one file if it changed. False when the write failed; the file then stays changed.
    bool SaveFile(const wchar_t* path);

    // How long a write waits for another process (or thread) that is writing the same file.
    // Every write takes the file's cross-process lock, reads the file again under it and lays
    // over it only what this store changed since its last write, so what another Vemo wrote
    // meanwhile is kept. A write that cannot take the lock in time writes nothing and fails.
    // Between two processes the last to write wins, key by key (and list by list, section by
    // section for what was replaced whole): a change waits in this store until its next write,
    // so writers of explicit user changes save promptly.
    static constexpr DWORD kFileLockWaitMs = 5000;
    void SetFileLockWait(DWORD waitMs);

    // Another program is about to rewrite the file and owns the section: the file is written
    // out and dropped from the cache first, and until ReleaseFile nothing is written to it
    // (reads and writes of other threads go on in the cache; their changes wait). ReleaseFile
    // takes the owned section as the other program left it on disk into what was cached
    // meanwhile, keeping the rest; a file cached without changes is dropped, to be read whole.
    // Holds count: a file held twice (two programs at work) stays held until both released it,
    // and only the last release takes the section from disk. A write asked for while the file
    // was held (SaveFile, Flush, CloseFile) is made by that last release.
    void HoldFile(const wchar_t* path);
    void ReleaseFile(const wchar_t* path, const wchar_t* ownedSection);

private:
    // Under the lock: ends one hold; false when the write that waited for it failed.
    // fileLocked: whether this thread holds the file's cross-process lock.
    bool ReleaseHeld(const std::wstring& key, const wchar_t* ownedSection, bool fileLocked);
    // Writes one cached file if it changed, under the file's cross-process lock, taken before
    // m_cs (a thread holding a file's lock may use the store). False when the lock or the
    // write failed.
    bool SaveUnderFileLock(const std::wstring& path);
    DWORD LockWait();  // takes m_cs
    QV_PROFILE_FILE* Find(const std::wstring& path);
    QV_PROFILE_FILE* Load(const std::wstring& path);
    bool MergeFromDisk(const std::wstring& path, QV_PROFILE_FILE& file);
    QV_PROFILE_FILE& Record(const std::wstring& path);
    // Whether the file on disk holds the key (or, with key null, the section) now; true when
    // the file cannot be read.
    static bool DiskHoldsKey(const std::wstring& path, const wchar_t* section, const wchar_t* key);
    // The section of a file (read first if needed), or null.
    QV_PROFILE_SECTION* FindSection(const wchar_t* section, const wchar_t* path);
    const std::wstring* Value(const wchar_t* section, const wchar_t* key, const wchar_t* path);
    bool Save(const std::wstring& path, QV_PROFILE_FILE& file);
    // Under the lock, after keys or sections were taken back from the record.
    static void EndTakeBack(QV_PROFILE_FILE& file);

    CRITICAL_SECTION m_cs;
    std::map<std::wstring, QV_PROFILE_FILE> m_files;  // by path, exactly as the callers spell it
    std::set<std::wstring> m_unreadable;  // paths whose last read found a file it could not read
    std::set<std::wstring> m_reported;    // paths whose failed write the user has been told of
    std::map<std::wstring, int> m_held;   // paths other programs are rewriting, and how many holds
    std::set<std::wstring> m_savesWaiting;  // held paths whose write was asked for meanwhile
    DWORD m_lockWaitMs = kFileLockWaitMs;
};
