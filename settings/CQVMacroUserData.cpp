// The macro user texts and their two files.
#include "settings/CQVMacroUserData.h"

#include <cstring>
#include <vector>

#include "base/CustomFileIO.h"
#include "base/Folders.h"

namespace {

// Save writes only to this name. Load also looks for it on disk to tell a file that is missing
// from one that is there but cannot be read.
constexpr wchar_t kUserDataFile[] = L"MacroUserW.dat";
// LoadAnsi reads this name, and Save renames it with ".bak" added after the newer file has been
// written or deleted.
constexpr wchar_t kUserDataLegacyFile[] = L"MacroUser.dat";

// Reads the little-endian fields of a file held in memory; every read is checked against the end.
class UserDataReader {
public:
    // Keeps a reference, not a copy, so the vector must outlive the reader and stay unchanged
    // while it reads.
    explicit UserDataReader(const std::vector<uint8_t>& data) : m_data(data) {}
    bool ReadInt(int32_t& value)
    {
        // The subtraction cannot wrap: m_at moves on only after a check like this one, so it never
        // passes the size.
        if (m_data.size() - m_at < 4)
            return false;
        // Copied bytewise because fields are not aligned: after the count, a name of 3 UTF-16
        // units takes bytes 4 to 13, so the next length starts at offset 14.
        memcpy(&value, m_data.data() + m_at, 4);
        m_at += 4;
        return true;
    }
    // A length-prefixed string of units of the given size (1: code page 932, 2: UTF-16).
    bool ReadString(size_t unit, std::wstring& text)
    {
        int32_t length = 0;
        // The length counts units, not bytes, and is checked before it is multiplied or used to
        // allocate. A negative one is refused before the cast would turn it into a huge size.
        if (!ReadInt(length) || length < 0 || static_cast<size_t>(length) > CQVMacroUserData::kMaxLength)
            return false;
        const size_t bytes = static_cast<size_t>(length) * unit;
        if (m_data.size() - m_at < bytes)
            return false;
        const uint8_t* p = m_data.data() + m_at;
        m_at += bytes;
        if (unit == 2) {
            text.assign(length, L'\0');
            memcpy(text.data(), p, bytes);
            return true;
        }
        text.clear();
        // MultiByteToWideChar fails when given a length of 0, so an empty string has to be
        // accepted before the call.
        if (length == 0)
            return true;
        const char* narrow = reinterpret_cast<const char*>(p);
        // The first call only measures: one code page 932 character can take two bytes, so the
        // unit count may be smaller than length.
        const int units = MultiByteToWideChar(932, MB_PRECOMPOSED, narrow, length, nullptr, 0);
        if (units <= 0)
            return false;
        text.assign(units, L'\0');
        return MultiByteToWideChar(932, MB_PRECOMPOSED, narrow, length, text.data(), units) == units;
    }

private:
    const std::vector<uint8_t>& m_data;
    size_t m_at = 0;
};

void AppendInt(std::vector<uint8_t>& out, int32_t value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + 4);
}

// Writes the layout ReadString expects for a unit size of 2: the number of units, then the units
// without a terminating null.
void AppendString(std::vector<uint8_t>& out, const std::wstring& text)
{
    AppendInt(out, static_cast<int32_t>(text.size()));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
    out.insert(out.end(), p, p + text.size() * sizeof(wchar_t));
}

// Names are cut on lookup and removal as well as on storing, so a 300-unit name still finds the
// entry kept under its first 259 units. Names that differ only after that point share one entry.
std::wstring CutToLimit(const std::wstring& text)
{
    return text.size() > CQVMacroUserData::kMaxLength ? text.substr(0, CQVMacroUserData::kMaxLength) : text;
}

}  // namespace

CQVMacroUserData::CQVMacroUserData(const std::wstring& folder) : m_folder(folder.empty() ? GetSettingsFolder() : folder)
{
    // The file names are appended directly to the folder. An empty folder stays empty, since a
    // lone backslash would point to the root of the current drive.
    if (!m_folder.empty() && m_folder.back() != L'\\')
        m_folder += L'\\';
}

// Saves changes still pending. The result is dropped, so a caller that must know whether the save
// worked has to call Save itself first.
CQVMacroUserData::~CQVMacroUserData() { Save(); }

bool CQVMacroUserData::Get(const std::wstring& name, std::wstring& text) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_entries.find(CutToLimit(name));
    if (it == m_entries.end())
        return false;
    text = it->second;
    return true;
}

void CQVMacroUserData::Set(const std::wstring& name, const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries[CutToLimit(name)] = CutToLimit(text);
    m_changed = 1;
}

void CQVMacroUserData::Remove(const std::wstring& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only a removal that found an entry marks the texts as changed; otherwise the next Save would
    // rewrite the file for nothing.
    if (m_entries.erase(CutToLimit(name)))
        m_changed = 1;
}

void CQVMacroUserData::RemoveAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries.clear();
    m_changed = 1;
}

bool CQVMacroUserData::IsChanged() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_changed != 0;
}

std::map<std::wstring, std::wstring> CQVMacroUserData::GetEntries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entries;
}

HRESULT CQVMacroUserData::Load()
{
    const HRESULT hr = LoadFile(kUserDataFile, false);
    const bool unreadable = FAILED(hr) && GetFileAttributesW((m_folder + kUserDataFile).c_str()) != INVALID_FILE_ATTRIBUTES;
    // Taken only after LoadFile has returned, because LoadFile locks the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> guard(m_lock);
    m_unreadable = unreadable ? 1 : 0;
    return hr;
}

bool CQVMacroUserData::IsFileUnreadable() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unreadable != 0;
}

HRESULT CQVMacroUserData::LoadAnsi() { return LoadFile(kUserDataLegacyFile, true); }

HRESULT CQVMacroUserData::LoadFile(const std::wstring& name, bool ansi)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(m_folder + name, data, kMaxFileBytes, false))
        return E_FAIL;
    UserDataReader reader(data);
    int32_t count = 0;
    // Each entry takes at least its two lengths: a count the file cannot hold is damage.
    if (!reader.ReadInt(count) || count < 0 || static_cast<size_t>(count) > (data.size() - 4) / 8)
        return E_FAIL;
    // Collected aside, so that an entry that fails halfway leaves m_entries untouched.
    std::map<std::wstring, std::wstring> loaded;
    const size_t unit = ansi ? 1 : 2;
    for (int32_t i = 0; i < count; ++i) {
        std::wstring entryName, text;
        if (!reader.ReadString(unit, entryName) || !reader.ReadString(unit, text))
            return E_FAIL;
        loaded[CutToLimit(entryName)] = CutToLimit(text);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Merges into the entries already there: names the file lacks keep their text. m_changed is
    // not set, so loading alone gives Save nothing to write.
    for (auto& entry : loaded)
        m_entries[entry.first] = std::move(entry.second);
    return S_OK;
}

HRESULT CQVMacroUserData::Save()
{
    // Copied so that the file is written without holding the lock, and Get or Set on another
    // thread need not wait for the disk.
    std::map<std::wstring, std::wstring> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_changed)
            return S_OK;
        if (m_unreadable)
            return E_FAIL;
        entries = m_entries;
    }
    const std::wstring path = m_folder + kUserDataFile;
    if (entries.empty()) {
        // A file that is already gone counts as deleted; any other failure returns before the
        // older file is renamed.
        if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return E_FAIL;
    } else {
        std::vector<uint8_t> bytes;
        AppendInt(bytes, static_cast<int32_t>(entries.size()));
        for (const auto& entry : entries) {
            AppendString(bytes, entry.first);
            AppendString(bytes, entry.second);
        }
        if (!ReplaceFileContents(path, bytes.data(), bytes.size()))
            return E_FAIL;
    }
    // The older file has been carried over; a ".bak" already there is kept.
    MoveFileW((m_folder + kUserDataLegacyFile).c_str(), (m_folder + kUserDataLegacyFile + L".bak").c_str());
    std::lock_guard<std::mutex> guard(m_lock);
    m_changed = 0;
    return S_OK;
}
