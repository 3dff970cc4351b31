// CQVFormatManager: the process-wide owner of the file-type formats (two built-in, up to 100
// registered in files numbered without gaps), their whole-format export and import, and
// CQVFormatMenu, the menu section that lists them.
//
// Threads: the formats and their list are changed by the thread that lists, adds, deletes or
// moves formats (the format dialog's UI thread) and read by every frame's UI thread. The
// renumber hook and the renumberings waiting for it are guarded by m_hookLock, which is never
// held while the hook runs; the renumber stamp may be read by any thread at any time.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "settings/CQVFormat.h"

class CQVKeywordLibrary;
class CQVProfile;

enum QV_FORMAT_IMPORT_RESULT {
    QV_FORMAT_IMPORTED = 0,
    QV_FORMAT_IMPORT_CANCELLED,
    QV_FORMAT_IMPORT_UNREADABLE,    // the file is missing, holds no [Config] or no name
    QV_FORMAT_IMPORT_FULL,          // a new format was needed and 100 are registered
    QV_FORMAT_IMPORT_WRITE_FAILED,  // the target's file could not be written
};

// How the registered formats were renumbered (see CQVFormatManager::SetRenumberHook).
enum QV_FORMAT_RENUMBER {
    QV_FORMAT_RENUMBER_DELETED = 0,  // the format at index went; those after it moved down by one
    QV_FORMAT_RENUMBER_SWAPPED,      // the formats at index and other exchanged places
    QV_FORMAT_RENUMBER_ADDED,        // a new format took index
};

class CQVFormatManager {
public:
    static constexpr int kMaxRegistered = 100;

    // Told on the calling thread once the files and the list agree again after one of this
    // manager's formats was added, deleted or moved, so that what others keep by a format's
    // number can follow it. Renumberings made while no hook was set (a gap closed by the
    // listing) are told to the next hook set, on its thread, before SetRenumberHook returns.
    using RenumberHook = void (*)(QV_FORMAT_RENUMBER what, int index, int other);
    void SetRenumberHook(RenumberHook hook);
    // Even while no renumbering is under way, odd from a format's first changed number until the
    // hook has been told; raised at each. A reader on another thread that finds the same even
    // stamp before and after taking a format's number took it while numbers and hook agreed.
    uint64_t GetRenumberStamp() const { return m_renumberStamp.load(); }

    // Asks the user before an import: existing is true when the format is overwritten.
    using ImportConfirm = bool (*)(HWND owner, const std::wstring& name, bool existing);

    static CQVFormatManager* GetInstance();  // made and listed on first use
    static void DestroyInstance();

    // A null store or an empty folder means the process-wide ones. Lists nothing yet.
    CQVFormatManager(CQVProfile* profile, const std::wstring& settingsFolder,
                     CQVKeywordLibrary* library = nullptr);
    ~CQVFormatManager();  // DeleteAll
    CQVFormatManager(const CQVFormatManager&) = delete;
    CQVFormatManager& operator=(const CQVFormatManager&) = delete;

    // Lists "Registered00.ini" on (name and extensions only). Files after a gap are renumbered
    // down to close it; when that fails the listing stops there and the user is told.
    void LoadRegistered();
    void DeleteAll();  // listeners are not told

    CQVFormat* GetBuiltinFormat(int index);  // 0 standard, 1 search result; null otherwise
    // The first registered format listing the extension (loaded), else the standard format.
    CQVFormat* GetFormatForFile(const wchar_t* extension);
    // Built-in formats, then registered ones, each loaded; null when none bears the name.
    // A null name throws std::invalid_argument (as do the operations below).
    CQVFormat* FindByName(const wchar_t* name);

    int GetRegisteredCount() const { return static_cast<int>(m_registered.size()); }
    // Not loaded here; null out of range.
    CQVFormat* GetRegistered(int index) const;

    // Add and Copy answer null when 100 formats are registered already (a further file could not
    // be listed again). The operations on registered formats answer false when a file could not be written,
    // moved or deleted; the files and the order in memory are then as before the call and the
    // user has been told. A name no registered format bears does nothing and answers true.
    CQVFormat* Add(const wchar_t* name);
    bool Delete(const wchar_t* name);
    bool Rename(const wchar_t* oldName, const wchar_t* newName);
    CQVFormat* Copy(const wchar_t* name, const wchar_t* newName);
    bool Swap(const wchar_t* name, const wchar_t* otherName);

    // Whole-format files (".qfm").
    bool ExportFormat(CQVFormat& format, const wchar_t* path);
    // A null confirm asks with a message box centred on the owner.
    QV_FORMAT_IMPORT_RESULT ImportFormat(const wchar_t* path, HWND owner, ImportConfirm confirm = nullptr);

    std::wstring GetRegisteredPath(int index) const;

private:
    int FindRegistered(const wchar_t* name) const;
    CQVFormat* NewFormat(int registeredIndex);
    // Creates "Format\Registered" of the settings folder when it is missing.
    void MakeRegisteredFolder() const;
    // Writes what the store holds for the path and drops it, so the disk file is the whole truth
    // before it is moved. False when the pending write failed.
    bool Release(const std::wstring& path);
    bool MoveFormatFile(const std::wstring& from, const std::wstring& to);
    void ReportFailure(const std::wstring& path) const;
    // Around a change of numbers: the stamp turns odd, the hook is told (or the change is kept
    // for the next hook), and the stamp turns even once every change has been told.
    void BeginRenumbering();
    void Renumbered(QV_FORMAT_RENUMBER what, int index, int other);
    void EndRenumbering();

    CQVProfile* m_pProfile;
    std::wstring m_folder;
    CQVKeywordLibrary* m_pLibrary;
    CQVFormat* m_builtin[2] = {};
    std::vector<CQVFormat*> m_registered;  // position n is stored in RegisteredNN.ini
    struct Renumbering {
        QV_FORMAT_RENUMBER what;
        int index, other;
    };
    std::mutex m_hookLock;
    RenumberHook m_renumberHook = nullptr;     // guarded by m_hookLock
    std::vector<Renumbering> m_untold;         // guarded by m_hookLock: made while no hook was set
    std::atomic<uint64_t> m_renumberStamp{0};  // written under m_hookLock, read by any thread
};

// A menu section listing the formats: built-ins first, then the registered ones, format i
// with the command id first + i.
struct CQVFormatMenu {
    HMENU menu = nullptr;
    UINT first = 0;
    UINT end = 0;  // exclusive; formats whose id would reach it are not listed

    // Replaces the section's items where the section begins, keeping the checked format checked.
    // False when the menu has no item with the first id. A null manager means the instance.
    bool Rebuild(CQVFormatManager* manager = nullptr);
};
