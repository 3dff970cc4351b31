// CQVMacroUserData: the named texts that key macros ask for once and then remember, kept in
// "MacroUserW.dat" of the settings folder; the older code-page-932 "MacroUser.dat" is read when
// the newer file is missing and moved aside once the newer one has been written.
#pragma once
#include <windows.h>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Threads: any UI thread that plays a macro; one lock guards the entries and the changed flag.
class CQVMacroUserData {
public:
    // Names and texts longer than this are cut when set, so that the file stays readable; the
    // readers refuse a file with a longer one.
    static constexpr size_t kMaxLength = 259;
    // A file larger than this is refused whole.
    static constexpr DWORD kMaxFileBytes = 16 * 1024 * 1024;

    // folder: where the files are, with a trailing backslash (the settings folder by default).
    explicit CQVMacroUserData(const std::wstring& folder = std::wstring());
    ~CQVMacroUserData();
    CQVMacroUserData(const CQVMacroUserData&) = delete;
    CQVMacroUserData& operator=(const CQVMacroUserData&) = delete;

    // False when nothing is stored under the name.
    bool Get(const std::wstring& name, std::wstring& text) const;
    void Set(const std::wstring& name, const std::wstring& text);
    // A name without an entry changes nothing.
    void Remove(const std::wstring& name);
    void RemoveAll();
    bool IsChanged() const;
    std::map<std::wstring, std::wstring> GetEntries() const;

    // Read "MacroUserW.dat" / "MacroUser.dat" into the entries (a repeated name replaces the
    // earlier text). E_FAIL, with the entries unchanged, when the file cannot be opened, is too
    // large, or is damaged (a length past the limit or past the end of the file).
    HRESULT Load();
    HRESULT LoadAnsi();
    // Whether the last Load found "MacroUserW.dat" but could not read it (held by another
    // program, too large, damaged): the older file is then no stand-in for it, and Save leaves it.
    bool IsFileUnreadable() const;
    // Writes the entries back when they changed: the file is written beside and moved over the
    // old one (deleted when no entry is left); only then is "MacroUser.dat" renamed to
    // "MacroUser.dat.bak". E_FAIL leaves both files as they were; so does a save over a file
    // that could not be read, whose texts the entries do not hold.
    HRESULT Save();

    const std::wstring& GetFolder() const { return m_folder; }

private:
    HRESULT LoadFile(const std::wstring& name, bool ansi);

    std::wstring m_folder;
    mutable std::mutex m_lock;
    std::map<std::wstring, std::wstring> m_entries;
    int32_t m_changed = 0;
    int32_t m_unreadable = 0;
};
