// CQVTabHistory: the saved sets of open tabs of the process (a name, the time, the start-up and
// protected marks and the files of each), kept in "TabHistory.ini" of the settings folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ListenerList.h"

enum { QV_TAB_HISTORY_STARTUP = 1, QV_TAB_HISTORY_PROTECTED = 2 };

struct QV_TAB_HISTORY_ITEM {
    std::wstring Name;    // empty for an unnamed item
    SYSTEMTIME Datetime{};  // local time when recorded; bytes the file does not give stay 0
    int32_t Flags = 0;    // QV_TAB_HISTORY_ bits; unknown bits are kept
    std::vector<std::wstring> Files;
    // Names the item for as long as it is in the store; never reused within a process, so a
    // menu or tree that keeps it finds a removed item gone instead of another in its place.
    uint32_t Id = 0;
};

// Told after every change of the store, on the thread that made it.
class CQVTabHistoryNotify {
public:
    virtual void OnTabHistoryChanged() = 0;

protected:
    ~CQVTabHistoryNotify() = default;
};

// Threads: one store for the UI threads of every main frame. m_cs guards the items, the items
// as last read or written, and the start-up index; readers get copies, and hold item ids, never
// pointers into the store. Save runs under TabHistory.ini's cross-process lock (other instances
// write the file too), taken without m_cs held.
// The listeners are told on the thread that made the change, outside every lock of the store
// (see ListenerList): another frame's thread may add or remove its pane meanwhile, and a
// listener removed is not called afterwards.
class CQVTabHistory {
public:
    // Items beyond this many are dropped at save, the oldest unmarked first.
    static constexpr size_t kKeepItems = 100;
    // A damaged file cannot make the store read more items, or files of the last session.
    static constexpr size_t kMaxReadItems = 4096;
    static constexpr size_t kMaxLastOpenFiles = 1000;

    // The store of the process, read from the settings folder on first use.
    static CQVTabHistory* GetInstance();
    // Saves (by the live History Flag) and deletes the store when it exists.
    static void DestroyInstance();
    // Whether the process has made its store.
    static bool HasInstance();

    // A store on the files of settingsFolder (ends with a backslash), empty until Load.
    explicit CQVTabHistory(std::wstring settingsFolder);
    ~CQVTabHistory();
    CQVTabHistory(const CQVTabHistory&) = delete;
    CQVTabHistory& operator=(const CQVTabHistory&) = delete;

    // Reads TabHistory.ini; then, when it held no item, the last session of LastOpen.ini.
    void Load();
    void LoadLastSession();
    // The files of LastOpen.ini as an unnamed item, stamped with the file's time.
    QV_TAB_HISTORY_ITEM ReadLastOpen() const;

    // Records the paths (a frame's documents in tab order; empty and repeated paths are
    // skipped) as the newest item. An item with the same files (unnamed ones only when a
    // name is given) gives its name and marks to the new item and leaves. False, with nothing
    // changed, when no path is left. now: the time to record, null for the current time.
    bool AddCurrentTabs(const wchar_t* name, const std::vector<std::wstring>& paths, const SYSTEMTIME* now = nullptr);
    // index -1 removes the item, otherwise the file at that index. False when the item or the
    // file is not there any more.
    bool Remove(uint32_t id, int index);
    // Replaces an item's marks; false when it is gone.
    bool SetFlags(uint32_t id, int32_t flags);
    // Switches one mark of an item; the start-up mark, when set, leaves every other item, so
    // that at most one item starts up. False when the item is gone.
    bool ToggleFlag(uint32_t id, int32_t flag);
    // Renames an item (empty: unnamed); false when it is gone.
    bool SetName(uint32_t id, const std::wstring& name);
    // Empties the store and removes the items from TabHistory.ini.
    void Clear();
    // Writes TabHistory.ini without its items, leaving the store as it is. False when the file
    // could not be read or written: it stays byte-identical and the cache holds it as it was
    // again (the caller tells the user).
    bool ClearFile();
    // Trims the history and writes TabHistory.ini beside and in place of the old file, and
    // "UseTabHistory" of Vemo.ini. With saving switched off (bit 0x40000 of historyFlag clear)
    // TabHistory.ini is left as it is. False, the old file unchanged and the user told
    // through the ini store's reporter, when TabHistory.ini could not be written.
    bool Save(int historyFlag);
    bool Save();

    // Copies of the items, oldest first.
    std::vector<QV_TAB_HISTORY_ITEM> GetItems() const;
    // A copy of the item with the id; false when it has gone.
    bool FindItem(uint32_t id, QV_TAB_HISTORY_ITEM& item) const;
    size_t GetCount() const;
    // The item marked for start-up when the file was read (the last such one), -1 for none.
    int GetStartupIndex() const;

    void AddListener(CQVTabHistoryNotify* listener);
    void RemoveListener(CQVTabHistoryNotify* listener);

    // Drops the oldest items whose Flags is 0 while more than keep remain.
    static void Trim(std::vector<QV_TAB_HISTORY_ITEM>& items, size_t keep);
    // The history after this store's changes are laid over what is on disk now: items this
    // store read (base) and removed are removed, those it changed take its state, its new items
    // follow the others'; everything else is as the disk has it (other instances' items and
    // changes). Items are the same recording by their time and files.
    static std::vector<QV_TAB_HISTORY_ITEM> MergeItems(const std::vector<QV_TAB_HISTORY_ITEM>& disk,
                                                       const std::vector<QV_TAB_HISTORY_ITEM>& base,
                                                       const std::vector<QV_TAB_HISTORY_ITEM>& mine);

    std::wstring GetFilePath() const { return m_folder + L"TabHistory.ini"; }

private:
    void DeleteSavedItems(const std::wstring& path);
    void Notify();
    size_t IndexOf(uint32_t id) const;  // under m_cs; npos when gone

    std::wstring m_folder;
    mutable CRITICAL_SECTION m_cs;
    // TabHistory.ini's items and the number of item sections it names, read through the store.
    std::vector<QV_TAB_HISTORY_ITEM> ReadItems(int& startup, size_t* sections) const;

    std::vector<QV_TAB_HISTORY_ITEM> m_items;  // oldest first
    std::vector<QV_TAB_HISTORY_ITEM> m_base;   // the items as TabHistory.ini had them when last read or written
    int m_startupIndex = -1;
    ListenerList<CQVTabHistoryNotify> m_listeners;
};
