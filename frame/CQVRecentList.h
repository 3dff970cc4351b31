// CQVRecentList: one most-recently-used list of a main frame (recent files or recent folders),
// its menu items and its section of Vemo.ini.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Every entry also has the time it was last used, in a parallel section ([MruFileTime],
// [MruFolderTime]; keys as in the list, values "<16 hex digits of the UTC FILETIME> <path>"), so
// that saves of several Vemos order the merged list by time of use, not by who saved last. The
// list's own section keeps its keys and values: builds that do not know the times read it as
// before, and a list they rewrote is still read in their order (see ReadStored).
//
// Threads: a list belongs to the UI thread of its frame; only that thread calls its members.
// Every frame of the process keeps its own lists over the same two sections, so Save merges
// under one process-wide lock (see Save). That lock also guards the process-wide changes of saves
// that could not take Vemo.ini's lock, which the next save under it merges with the disk.
class CQVRecentList {
public:
    enum class Kind {
        Files,    // [MruFile] Item01.Path ..., command ids from 32900
        Folders,  // [MruFolder] Item01 ..., command ids from 32950
    };

    // Entries are full paths that fit the 260-character field of the file format.
    static constexpr size_t kMaxPathLength = MAX_PATH - 1;
    // The most keys any version wrote: Load reads this many, whatever the list's maximum.
    static int KeyLimit(Kind kind) { return kind == Kind::Files ? 49 : 35; }
    // The menu items the frame routes back: 32900-32949 and 32950-32985.
    static UINT FirstCommand(Kind kind) { return kind == Kind::Files ? 32900 : 32950; }
    static int CommandCount(Kind kind) { return kind == Kind::Files ? 50 : 36; }

    CQVRecentList(Kind kind, int maximum);
    CQVRecentList(const CQVRecentList&) = delete;
    CQVRecentList& operator=(const CQVRecentList&) = delete;

    Kind GetKind() const { return m_kind; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Index 0 is the oldest entry, GetCount() - 1 the newest.
    const std::wstring& GetEntry(int index) const { return m_entries[index]; }
    int GetMaximum() const { return m_maximum; }
    // The oldest entries beyond the new maximum are dropped.
    void SetMaximum(int maximum);

    // Empties the list, then reads its section, Item01 the newest. Empty values, values too long
    // for the field and names of devices are skipped. Always true.
    BOOL Load(const wchar_t* iniPath);
    // Writes the list as its section, Item01 the newest, with the times of use, and saves the
    // file. What other frames and other running Vemos saved since this list was last loaded or
    // saved is kept: the entries this list added or moved since then and the stored ones this
    // list did not remove, newest use first (on equal times this list's own first), up to the
    // maximum. The list then holds what was written. After Clear the section is replaced by
    // this list alone.
    BOOL Save(const wchar_t* iniPath);
    // Merges what saves that could not take Vemo.ini's lock changed with the disk (waiting for
    // the lock); the end of the last window and the end of the session call it. When the lock
    // still cannot be had, the merge goes into the settings store, for the process's last flush
    // to write (or to tell the user it could not).
    static void SavePendingChanges();

    // Appends at the newest end (no duplicate check, no bound).
    void Append(const std::wstring& path);
    // Removes an equal entry (without regard to case), drops the oldest while the list is full,
    // then appends. False, and nothing changes, for an empty path, one longer than the field or
    // the name of a device.
    bool Add(const std::wstring& path);
    bool Remove(int index);
    // The entry becomes the newest.
    bool MoveToFront(int index);
    // Empties the list; the next Save replaces the section instead of merging.
    void Clear();

    // The entry a menu command stands for (first id = newest), or -1 outside the list.
    int IndexOfCommand(UINT command) const;

    // The newest of the newest 49 entries that exists on disk and for which isOpen answers
    // false (the file the user closed last); empty when none qualifies.
    std::wstring FindLastClosed(const std::function<bool(const std::wstring&)>& isOpen) const;

    // Binds the list to a menu that holds its placeholder item (or its earlier entries).
    void SetMenu(HMENU menu);
    HMENU GetMenu() const { return m_menu; }
    // Replaces the placeholder or the previous entries of the bound menu by one item per entry,
    // newest first, up to the maximum; an empty list shows the placeholder greyed with the
    // empty-list text.
    void UpdateMenu();

    // A path and the time it was last used (UTC FILETIME as a number; 0 when unknown).
    struct Use {
        std::wstring path;
        ULONGLONG time = 0;
    };

private:
    const wchar_t* Section() const;
    const wchar_t* TimeSection() const;
    std::wstring KeyName(int number) const;
    // The section as stored, newest first, with the rules of Load, and each entry's time of use.
    // The stored order stands: an entry is taken as used no earlier than any entry below it, so
    // an entry that a build without times moved up (its time missing or older) keeps its place.
    // A time later than now counts as missing.
    // fromDisk: the file as it is on disk now rather than the store's copy (the store's copy
    // when the file cannot be read).
    std::vector<Use> ReadStored(const wchar_t* iniPath, bool fromDisk = false) const;
    int Find(const std::wstring& path) const;
    void NoteTouched(const std::wstring& path);
    void NoteRemoved(const std::wstring& path);

    Kind m_kind;
    std::vector<std::wstring> m_entries;  // oldest first; size() <= m_maximum after Add
    int m_maximum;
    // Since the last Load or Save: the paths this list added or moved, and the ones it removed.
    // Save merges by them; a path is in at most one of the two.
    std::vector<Use> m_touched;
    std::vector<std::wstring> m_removed;
    bool m_replaceOnSave = false;
    bool m_storeWithoutLock = false;  // the last try: stored even when the file's lock was not had
    HMENU m_menu = nullptr;
    std::wstring m_emptyText;
};

// Drive and directory of a path, with the trailing backslash ("C:\dir\a.txt" gives "C:\dir\").
std::wstring RecentFolderOf(const std::wstring& path);
