// CQVSettings: the program-wide settings, a live option set and the backup it is saved against.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/SingleLock.h"
#include "settings/CQVOptionSet.h"

class CQVProfile;

// Change bits of Save, for the windows the options dialog refreshes.
enum {
    QV_SETTINGS_CHANGED_LAYOUT = 0x01,       // ruler height or margins
    QV_SETTINGS_CHANGED_PANEL_COLOR = 0x02,  // pane tree colours
    QV_SETTINGS_CHANGED_PANEL_FLAG = 0x04,   // pane tree options
    QV_SETTINGS_CHANGED_FRAME = 0x08,        // what each main frame applies itself: tabs, file options
    QV_SETTINGS_WRITE_FAILED = 0x100,        // a settings file or "MenuW.dat" could not be written
};

// The twenty macro commands whose files can be bound.
enum { QV_FIRST_MACRO_COMMAND = 33331, QV_LAST_MACRO_COMMAND = 33350 };

// The live set is what the program reads and the options dialog edits in place; the backup is
// the live set as last loaded or saved, so Save writes only what differs and Cancel can restore.
class CQVSettings {
public:
    // settingsFolder ends in a backslash; the files are read through profile.
    CQVSettings(CQVProfile* profile, const std::wstring& settingsFolder);
    ~CQVSettings();
    CQVSettings(const CQVSettings&) = delete;
    CQVSettings& operator=(const CQVSettings&) = delete;

    // Made and loaded on first use, from the settings folder through the shared ini store.
    static CQVSettings* GetInstance();
    // Deletes the instance without saving.
    static void DestroyInstance();

    // The live options, copied under the lock: a consistent set however another thread changes
    // them meanwhile (an import, a revert). No reference to the live set leaves the lock.
    const CQVOptionSet GetOptions() const;
    // One integer option, read under the lock without copying the set.
    int GetOption(int CQVOptionSet::*field) const;
    // The options dialog hands back its edited copy; other writers change the set in place
    // under the lock (change must not call the settings again).
    void SetOptions(const CQVOptionSet& options);
    template <class Change>
    void ChangeOptions(Change change)
    {
        CSingleLock lock(&m_cs);
        change(m_live);
    }
    // Reads the live set under the lock without copying all of it; read must not call the
    // settings again.
    template <class Read>
    auto ReadOptions(Read read) const
    {
        CSingleLock lock(&m_cs);
        return read(static_cast<const CQVOptionSet&>(m_live));
    }
    const CQVOptionSet GetBackup() const;
    bool IsTest() const { return m_bTest; }

    void Load();
    // Writes what differs from the backup, makes the backup equal the live set and flushes the
    // ini store. Changed mouse lists first take in what another running Vemo saved in
    // "Mouse.ini" since (the live set then holds both). Returns QV_SETTINGS_CHANGED_ bits. When a settings file could not be written
    // (QV_SETTINGS_WRITE_FAILED, the user told by the store) the store and the backup keep what
    // that file holds for its own values ("Vemo.ini": the option words, strings and macro
    // files; "Mouse.ini": gestures and mouse buttons), and the next save writes them again;
    // what the other files took stays saved.
    int Save();
    // A save the user asks for explicitly tells a failed write again, even if the same file
    // failed before and the user was told then.
    void ForgetToldFailures();
    // The live set becomes the backup again, whole: what other writers changed since the last
    // save goes too.
    void Revert();
    // Puts back what one writer changed, no more: each option that differs between before and
    // after (what the writer's own changes made of it) takes its before value again, unless
    // another writer has changed it since. Every other option keeps what the live set holds:
    // what other threads and windows changed meanwhile stays. Option words are put back part by
    // part: each switch alone, each field of several bits whole. Returns the QV_SETTINGS_CHANGED_
    // bits of what it put back, for the windows that show it.
    int Revert(const CQVOptionSet& before, const CQVOptionSet& after);

    std::wstring GetBackupFolder();
    // The bound file of a macro command, absolute; empty when unbound.
    std::wstring GetCommandFile(int command);
    // null removes the binding; a file inside the settings folder's "Macro" folder is kept
    // relative to it, so the binding survives a move of the settings folder.
    void SetCommandFile(int command, const wchar_t* path);
    // The form SetCommandFile keeps a bound file in, for a writer that changes commandFiles itself.
    std::wstring GetStoredCommandFile(const std::wstring& path) const;

    // The built-in lists, when the user resets a page of the options dialog.
    void SetDefaultGestures();
    void SetDefaultMouseAssign();
    void SetDefaultMenus();
    static CQVMenuTrees GetDefaultMenus();

    // Mouse gestures, in the order the mouse engine tries them.
    void AddGesture(int command, const std::wstring& stroke);

    // Right-click menus by tree index (0 "normal" to 4 "tab-margin"); out-of-range indexes
    // give an empty tree and change nothing.
    void CopyMenuTree(CQVMenuTree& out, int index);
    void SetMenuTree(int index, const CQVMenuTree& tree);

    // Exchange files of the options dialog: S_OK, or E_FAIL when the file cannot be written,
    // opened or its first line is wrong (the live set is then untouched). A failed export
    // leaves any earlier file as it was.
    HRESULT ExportGestures(const std::wstring& path);
    HRESULT ImportGestures(const std::wstring& path);
    HRESULT ExportMouseAssign(const std::wstring& path);
    HRESULT ImportMouseAssign(const std::wstring& path);
    HRESULT ExportMenus(const std::wstring& path);
    HRESULT ImportMenus(const std::wstring& path);
    // The same files read without touching the live set, for a writer that hands the result
    // back itself: S_OK with the list filled, or E_FAIL with it untouched.
    static HRESULT ReadGestureExchange(const std::wstring& path, std::vector<QV_GESTURE_ITEM>& gestures);
    static HRESULT ReadMouseAssignExchange(const std::wstring& path, std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>& tables);
    static HRESULT ReadMenuExchange(const std::wstring& path, CQVMenuTrees& trees);
    // The same files written from lists other than the live set's (a page's unapplied edits);
    // S_OK, or E_FAIL with any earlier file left as it was.
    static HRESULT WriteGestureExchange(const std::wstring& path, const std::vector<QV_GESTURE_ITEM>& gestures);
    static HRESULT WriteMouseAssignExchange(const std::wstring& path, const std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>& tables);
    static HRESULT WriteMenuExchange(const std::wstring& path, const CQVMenuTrees& trees);

    // The ini store the settings are read and written through.
    CQVProfile* GetProfile() const { return m_pProfile; }
    std::wstring GetIniPath() const { return m_folder + L"Vemo.ini"; }
    std::wstring GetMouseIniPath() const { return m_folder + L"Mouse.ini"; }
    std::wstring GetMenuPath() const { return m_folder + L"MenuW.dat"; }
    std::wstring GetOldMenuPath() const { return m_folder + L"Menu.dat"; }
    std::wstring GetDefaultBackupFolder() const { return m_folder + L"Backup"; }

private:
    void ReadOptions(const std::wstring& path);
    // Adds the (section, key) of each value written to written.
    int WriteOptions(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>& written);
    // The section writers answer whether they rewrote their section.
    void ReadCommandFiles(const std::wstring& path);
    // Only the bindings changed since the last read or save, each its own key, are written (their
    // keys added to written): a binding another running Vemo saved meanwhile stays.
    void WriteCommandFiles(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>& written);
    void ReadGestures(const std::wstring& path);
    bool WriteGestures(const std::wstring& path);
    void ReadMouseAssign(const std::wstring& path);
    bool WriteMouseAssign(const std::wstring& path);
    void ReadMenus();
    bool WriteMenus();  // false when "MenuW.dat" could not be written or deleted
    std::wstring MacroFolder() const { return m_folder + L"Macro"; }

    // Guards both sets and the menu-file flag: the UI threads and the document workers share
    // the settings; every read and every change of a set takes it.
    mutable CRITICAL_SECTION m_cs;
    // Held by Save from its writes through the flush to the take-back of what failed, taken
    // before m_cs and the store's lock (and before the cross-process lock of "Mouse.ini", which
    // a save of changed mouse lists holds from its read of the file to the flush). Readers never
    // take it, and it is let go before a failure is told, so no thread waits on it behind a
    // message box.
    CRITICAL_SECTION m_saveCs;
    CQVProfile* m_pProfile;  // not owned
    std::wstring m_folder;   // the settings folder, with trailing backslash
    CQVOptionSet m_live;
    CQVOptionSet m_backup;
    bool m_bTest = false;    // [Test] Test
    // The menu file exists but could not be read (locked, damaged beyond use): the built-in
    // menus stand in for this run, and the file is left alone unless the user edits the menus.
    bool m_bMenuFileUnread = false;
};
