// The settings-file cache: loading, lookups, writes and the safe replacement of files on disk.
#include "settings/CQVProfile.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <optional>

#include "base/CustomFileIO.h"
#include "base/FileStamp.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "resources/UtilityIds.h"
#include "settings/CQVSharedFileLock.h"

namespace {

// A settings file larger than this is damaged or not ours; it is treated as unreadable, so it
// is neither parsed into memory nor overwritten.
constexpr LONGLONG kMaxIniFileBytes = 64LL * 1024 * 1024;

enum class DiskRead { ok, missing, unreadable };

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~FileHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

bool IsValidUtf8(const char* bytes, size_t n)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        size_t extra;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, min = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        unsigned cp = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool IsValidUtf8(const std::string& s) { return IsValidUtf8(s.data(), s.size()); }

std::wstring DecodeCodePage(UINT cp, const char* p, size_t n)
{
    if (n == 0)
        return std::wstring();
    int len = MultiByteToWideChar(cp, 0, p, static_cast<int>(n), nullptr, 0);
    if (len <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(len), L'\0');
    MultiByteToWideChar(cp, 0, p, static_cast<int>(n), out.data(), len);
    return out;
}

std::wstring DecodeBytesWithoutBom(const std::string& bytes)
{
    bool ascii = true;
    for (size_t i = 0; i < bytes.size() && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (!ascii && IsValidUtf8(bytes))
        return DecodeCodePage(CP_UTF8, bytes.data(), bytes.size());
    return DecodeCodePage(932, bytes.data(), bytes.size());
}

// How the bytes of a settings file are text.
enum class IniEncoding { utf8, sjis, utf16le, utf16be };

// How many bytes at the end of a piece begin a character that the next piece ends.
size_t CutCharacter(IniEncoding encoding, const unsigned char* b, size_t n)
{
    switch (encoding) {
    case IniEncoding::utf16le:
    case IniEncoding::utf16be:
        return n % 2;
    case IniEncoding::sjis: {
        // Trail bytes can look like lead bytes: the walk starts where a character starts.
        size_t i = 0;
        while (i < n)
            i += IsDBCSLeadByteEx(932, b[i]) ? 2 : 1;
        return i > n ? 1 : 0;
    }
    case IniEncoding::utf8: {
        size_t back = 0;
        while (back < 3 && back < n && (b[n - 1 - back] & 0xC0) == 0x80)
            ++back;
        if (back == n)
            return 0;
        const unsigned char lead = b[n - 1 - back];
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return length > back + 1 ? back + 1 : 0;
    }
    }
    return 0;
}

// A settings file read a piece at a time: what a read holds beside what it keeps is one piece
// of bytes and its text, whatever the size of the file.
class IniFileReader {
public:
    static constexpr DWORD kPieceBytes = 65536;

    explicit IniFileReader(HANDLE file) : m_file(file), m_bytes(kPieceBytes + 4) {}

    // Reads from offset to the end, each piece handed to use with the bytes that end a
    // character it begins left for the next piece. False when a read failed.
    template <typename Use>
    bool Pieces(LONGLONG offset, IniEncoding encoding, Use use)
    {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN))
            return false;
        size_t kept = 0;
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(m_file, m_bytes.data() + kept, kPieceBytes, &got, nullptr))
                return false;
            const size_t n = kept + got;
            const auto* b = reinterpret_cast<const unsigned char*>(m_bytes.data());
            const size_t cut = got == 0 ? 0 : CutCharacter(encoding, b, n);
            if (!use(m_bytes.data(), n - cut) || got == 0)
                return true;
            std::copy(m_bytes.data() + n - cut, m_bytes.data() + n, m_bytes.data());
            kept = cut;
        }
    }

    // Whether the 8-bit text from offset on is UTF-8 (with some byte from 0x80 up) rather
    // than code page 932.
    bool IsUtf8(LONGLONG offset, bool& utf8)
    {
        bool high = false, valid = true;
        const bool read = Pieces(offset, IniEncoding::utf8, [&](const char* p, size_t n) {
            for (size_t i = 0; i < n && !high; ++i)
                high = static_cast<unsigned char>(p[i]) >= 0x80;
            valid = IsValidUtf8(p, n);
            return valid;
        });
        utf8 = high && valid;
        return read;
    }

    // Decodes from offset on into the parser. False when a read failed.
    bool Parse(LONGLONG offset, IniEncoding encoding, QV_INI_PARSER& parser)
    {
        return Pieces(offset, encoding, [&](const char* p, size_t n) {
            if (encoding == IniEncoding::utf16le || encoding == IniEncoding::utf16be) {
                m_text.resize(n / 2);
                const auto* b = reinterpret_cast<const unsigned char*>(p);
                for (size_t i = 0; i + 1 < n; i += 2)
                    m_text[i / 2] = static_cast<wchar_t>(encoding == IniEncoding::utf16be ? (b[i] << 8 | b[i + 1])
                                                                                          : (b[i + 1] << 8 | b[i]));
            } else {
                const UINT cp = encoding == IniEncoding::utf8 ? CP_UTF8 : 932;
                const int len = n ? MultiByteToWideChar(cp, 0, p, static_cast<int>(n), nullptr, 0) : 0;
                m_text.resize(static_cast<size_t>(len > 0 ? len : 0));
                if (len > 0)
                    MultiByteToWideChar(cp, 0, p, static_cast<int>(n), m_text.data(), len);
            }
            parser.Feed(m_text.data(), m_text.size());
            return true;
        });
    }

private:
    HANDLE m_file;
    std::vector<char> m_bytes;
    std::wstring m_text;
};

// Reads a settings file into sections. The files are code page 932 unless a byte-order mark
// or valid UTF-8 says otherwise; files that did not fit code page 932 are written as UTF-8
// with a byte-order mark. Two junk bytes that happen to look like a UTF-16 mark must not hide
// every key: when the UTF-16 reading finds no section, the bytes are read as 8-bit text
// instead. entered: whether the file held a section.
DiskRead ReadIniFileFromDisk(const std::wstring& path, std::map<std::wstring, QV_PROFILE_SECTION>& sections, bool& entered)
{
    entered = false;
    FileHandle file;
    file.h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file.h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? DiskRead::missing
                                                                              : DiskRead::unreadable;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart > kMaxIniFileBytes)
        return DiskRead::unreadable;
    unsigned char mark[3] = {};
    DWORD got = 0;
    if (!ReadFile(file.h, mark, sizeof mark, &got, nullptr))
        return DiskRead::unreadable;
    IniFileReader reader(file.h);
    if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        QV_INI_PARSER parser(sections);
        if (!reader.Parse(3, IniEncoding::utf8, parser))
            return DiskRead::unreadable;
        entered = parser.Finish();
        return DiskRead::ok;
    }
    if (got >= 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) {
        QV_INI_PARSER parser(sections);
        if (!reader.Parse(2, mark[0] == 0xFE ? IniEncoding::utf16be : IniEncoding::utf16le, parser))
            return DiskRead::unreadable;
        entered = parser.Finish();
        if (entered)
            return DiskRead::ok;
    }
    bool utf8 = false;
    if (!reader.IsUtf8(0, utf8))
        return DiskRead::unreadable;
    QV_INI_PARSER parser(sections);
    if (!reader.Parse(0, utf8 ? IniEncoding::utf8 : IniEncoding::sjis, parser))
        return DiskRead::unreadable;
    entered = parser.Finish();
    return DiskRead::ok;
}

// What the last reads and writes found on disk, by path, with the file's stamp then: the
// writers that merge with what other processes wrote read the file again at every save (the
// histories and recent lists of every closing frame each read Vemo.ini), and as long as nobody
// wrote the file since, that read is a copy of what was kept instead of a parse. Only a few
// small files are kept; any thread may read, so one lock guards them.
class DiskCopies {
public:
    static constexpr size_t kFiles = 8;
    static constexpr LONGLONG kMaxBytes = 256LL * 1024;

    bool Find(const std::wstring& path, const QV_FILE_STAMP& stamp, std::map<std::wstring, QV_PROFILE_SECTION>& sections,
              bool& entered)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Copy& c : m_copies) {
            if (c.path == path && c.stamp == stamp) {
                sections = c.sections;
                entered = c.entered;
                c.used = ++m_clock;
                ++m_served;
                return true;
            }
        }
        return false;
    }

    void Keep(const std::wstring& path, const QV_FILE_STAMP& stamp, const std::map<std::wstring, QV_PROFILE_SECTION>& sections,
              bool entered)
    {
        const bool small = !stamp.exists || (stamp.sizeHigh == 0 && static_cast<LONGLONG>(stamp.sizeLow) <= kMaxBytes);
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = std::find_if(m_copies.begin(), m_copies.end(), [&](const Copy& c) { return c.path == path; });
        if (!stamp.known || !small) {
            if (it != m_copies.end())
                m_copies.erase(it);
            return;
        }
        if (it == m_copies.end()) {
            if (m_copies.size() >= kFiles)
                m_copies.erase(std::min_element(m_copies.begin(), m_copies.end(),
                                                [](const Copy& a, const Copy& b) { return a.used < b.used; }));
            m_copies.emplace_back();
            it = std::prev(m_copies.end());
            it->path = path;
        }
        it->stamp = stamp;
        it->sections = sections;
        it->entered = entered;
        it->used = ++m_clock;
    }

    uint64_t Served()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_served;
    }

private:
    struct Copy {
        std::wstring path;
        QV_FILE_STAMP stamp;
        std::map<std::wstring, QV_PROFILE_SECTION> sections;
        bool entered = false;
        uint64_t used = 0;
    };
    std::mutex m_lock;
    std::vector<Copy> m_copies;
    uint64_t m_clock = 0;
    uint64_t m_served = 0;  // reads that Find answered
};

// Never destroyed: settings changed in the process's last exit hooks still reach the disk.
DiskCopies& KeptDiskCopies()
{
    static DiskCopies* copies = new DiskCopies;
    return *copies;
}

bool OpensForReading(const std::wstring& path)
{
    FileHandle file;
    file.h = CreateFileW(path.c_str(), FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    return file.h != INVALID_HANDLE_VALUE;
}

// ReadIniFileFromDisk, or the copy kept of the file when it has not changed since.
DiskRead ReadIniFile(const std::wstring& path, std::map<std::wstring, QV_PROFILE_SECTION>& sections, bool& entered)
{
    const QV_FILE_STAMP before = QV_FILE_STAMP::Of(path);
    // The stamp is taken with no share mode: a file another program holds unshared reads as
    // unreadable from the disk, and so it does here.
    if (before.known && (!before.exists || OpensForReading(path)) && KeptDiskCopies().Find(path, before, sections, entered))
        return before.exists ? DiskRead::ok : DiskRead::missing;
    const DiskRead read = ReadIniFileFromDisk(path, sections, entered);
    // Kept only when nobody wrote the file while it was read.
    if (read != DiskRead::unreadable && QV_FILE_STAMP::Of(path) == before)
        KeptDiskCopies().Keep(path, before, sections, entered);
    return read;
}

// After this process wrote (or deleted) the file: the next read takes what was written.
void KeepWritten(const std::wstring& path, const std::map<std::wstring, QV_PROFILE_SECTION>& sections)
{
    const QV_FILE_STAMP stamp = QV_FILE_STAMP::Of(path);
    KeptDiskCopies().Keep(path, stamp, sections, stamp.exists && !sections.empty());
}

std::string EncodeCodePage(UINT cp, const std::wstring& text)
{
    if (text.empty())
        return std::string();
    int len = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (len <= 0)
        return std::string();
    std::string out(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), len, nullptr, nullptr);
    return out;
}

// Code page 932 when the text survives the round trip unchanged (best-fit mappings do not);
// otherwise UTF-8 with a byte-order mark, so paths with characters outside 932 are kept. Bytes
// of 932 that also form valid UTF-8 ("ﾃｽ" is C3 BD, which is "ý") would be read back as UTF-8,
// so such a file gets the mark too: every file the store writes reads back as it was.
std::string EncodeIniText(const std::wstring& text)
{
    std::string sjis = EncodeCodePage(932, text);
    if (DecodeCodePage(932, sjis.data(), sjis.size()) == text && DecodeBytesWithoutBom(sjis) == text)
        return sjis;
    return "\xEF\xBB\xBF" + EncodeCodePage(CP_UTF8, text);
}

const wchar_t* Str(const wchar_t* s) { return s ? s : L""; }


// "#" stands for "0x"; then hexadecimal after "0x", else decimal; no digits gives 0.
unsigned ParseColorNumber(const std::wstring& raw)
{
    std::wstring s;
    for (wchar_t c : raw) {
        if (c == L'#')
            s += L"0x";
        else
            s += c;
    }
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || (s[i] >= L'\t' && s[i] <= L'\r')))
        ++i;
    if (i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X')) {
        unsigned value = 0;
        for (i += 2; i < s.size() && HexDigitValue(s[i]) >= 0; ++i)
            value = value << 4 | static_cast<unsigned>(HexDigitValue(s[i]));
        return value;
    }
    return static_cast<unsigned>(ParseIniInt(s.c_str()));
}

CQVProfile* g_pProfile = nullptr;
CQVProfile::WriteFailureReporter g_writeFailureReporter = &CQVProfile::ShowWriteFailure;

// DestroySingletons flushes and deletes the store; its exit hook does the same for a store made
// again after that, so settings changed late in shutdown still reach the disk.
const CQVSingletonRegistrar g_profileRegistrar(QV_SINGLETON_PROFILE, &CQVProfile::DestroyInstance);

}  // namespace

CQVProfile::CQVProfile() { InitializeCriticalSection(&m_cs); }

CQVProfile::~CQVProfile() { DeleteCriticalSection(&m_cs); }

CQVProfile* CQVProfile::GetInstance()
{
    // Created on the start-up thread before any other thread runs.
    if (!g_pProfile)
        g_pProfile = new CQVProfile;
    return g_pProfile;
}

void CQVProfile::DestroyInstance()
{
    CQVProfile* profile = g_pProfile;
    g_pProfile = nullptr;
    if (profile) {
        profile->Flush();
        delete profile;
    }
}

QV_PROFILE_FILE* CQVProfile::Find(const std::wstring& path)
{
    auto it = m_files.find(path);
    return it == m_files.end() ? nullptr : &it->second;
}

QV_PROFILE_FILE* CQVProfile::Load(const std::wstring& path)
{
    if (QV_PROFILE_FILE* file = Find(path)) {
        if (file->readFailed || !file->readFromDisk)
            MergeFromDisk(path, *file);
        return file;
    }
    QV_PROFILE_FILE file;
    bool entered = false;
    switch (ReadIniFile(path, file.sections, entered)) {
    case DiskRead::ok:
        m_unreadable.erase(path);
        break;
    case DiskRead::missing:
        m_unreadable.erase(path);
        return nullptr;
    case DiskRead::unreadable:
        m_unreadable.insert(path);
        return nullptr;
    }
    if (!entered)
        return nullptr;
    file.readFromDisk = true;
    return &(m_files[path] = std::move(file));
}

// Reads the file under a record that writers built without reading it (or while it was
// unreadable): what was written wins key by key (and list by list), what was deleted stays
// deleted, everything else comes from the disk. False while the file still cannot be read.
bool CQVProfile::MergeFromDisk(const std::wstring& path, QV_PROFILE_FILE& file)
{
    std::map<std::wstring, QV_PROFILE_SECTION> disk;
    bool entered = false;
    if (ReadIniFile(path, disk, entered) == DiskRead::unreadable)
        return false;
    for (const auto& name : file.deletedSections)
        disk.erase(name);
    for (const auto& [name, key] : file.deletedKeys) {
        auto s = disk.find(name);
        if (s != disk.end() && s->second.keys.erase(key) && s->second.keys.empty())
            disk.erase(s);
    }
    for (auto& [name, section] : file.sections) {
        QV_PROFILE_SECTION& merged = disk[name];
        for (auto& [key, value] : section.keys)
            merged.keys[key] = std::move(value);
        if (!section.list.empty())
            merged.list = std::move(section.list);
    }
    file.sections = std::move(disk);
    file.deletedSections.clear();
    file.deletedKeys.clear();
    file.readFailed = false;
    file.readFromDisk = true;
    m_unreadable.erase(path);
    return true;
}

bool CQVProfile::DiskHoldsKey(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    std::map<std::wstring, QV_PROFILE_SECTION> disk;
    bool entered = false;
    // A file that cannot be read now may hold it: the delete is kept.
    if (ReadIniFile(path, disk, entered) == DiskRead::unreadable)
        return true;
    auto s = disk.find(Str(section));
    return s != disk.end() && (!key || s->second.keys.count(Str(key)));
}

CQVProfile::DiskSection CQVProfile::ReadDiskSection(const wchar_t* section, const wchar_t* path, QV_PROFILE_SECTION& out)
{
    std::map<std::wstring, QV_PROFILE_SECTION> disk;
    bool entered = false;
    // Straight from the disk: its one reader keeps what it read itself, and the file can be large.
    if (ReadIniFileFromDisk(Str(path), disk, entered) == DiskRead::unreadable)
        return DiskSection::unreadable;
    auto s = disk.find(Str(section));
    if (s == disk.end())
        return DiskSection::missing;
    out = std::move(s->second);
    return DiskSection::found;
}

CQVProfile::DiskSection CQVProfile::ReadDiskSections(
    const wchar_t* path, std::initializer_list<std::pair<const wchar_t*, QV_PROFILE_SECTION*>> sections)
{
    std::map<std::wstring, QV_PROFILE_SECTION> disk;
    bool entered = false;
    if (ReadIniFileFromDisk(Str(path), disk, entered) == DiskRead::unreadable)
        return DiskSection::unreadable;
    DiskSection result = DiskSection::missing;
    for (const auto& [section, out] : sections) {
        auto s = disk.find(Str(section));
        if (s != disk.end()) {
            *out = std::move(s->second);
            result = DiskSection::found;
        }
    }
    return result;
}

QV_PROFILE_FILE& CQVProfile::Record(const std::wstring& path)
{
    auto [it, created] = m_files.try_emplace(path);
    if (created)
        it->second.readFailed = m_unreadable.count(path) != 0;
    return it->second;
}

QV_PROFILE_SECTION* CQVProfile::FindSection(const wchar_t* section, const wchar_t* path)
{
    QV_PROFILE_FILE* file = Load(Str(path));
    if (!file)
        return nullptr;
    auto s = file->sections.find(Str(section));
    return s == file->sections.end() ? nullptr : &s->second;
}

const std::wstring* CQVProfile::Value(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    QV_PROFILE_SECTION* s = FindSection(section, path);
    if (!s)
        return nullptr;
    auto k = s->keys.find(Str(key));
    return k == s->keys.end() ? nullptr : &k->second;
}

void CQVProfile::LoadFile(const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    Load(Str(path));
}

const wchar_t* CQVProfile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    const std::wstring* value = Value(section, key, path);
    return value ? value->c_str() : nullptr;
}

bool CQVProfile::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* path, std::wstring& value)
{
    CSingleLock lock(&m_cs);
    const std::wstring* found = Value(section, key, path);
    if (!found)
        return false;
    value = *found;
    return true;
}

bool CQVProfile::GetBinary(const wchar_t* section, const wchar_t* key, void* buffer, int length, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    const std::wstring* value = Value(section, key, path);
    if (!value)
        return false;
    auto* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < length && static_cast<size_t>(i) * 2 + 1 < value->size(); ++i) {
        // A pair is read like a two-digit number: digits up to the first non-hex character.
        int hi = HexDigitValue((*value)[i * 2]);
        int lo = HexDigitValue((*value)[i * 2 + 1]);
        out[i] = static_cast<unsigned char>(hi < 0 ? 0 : lo < 0 ? hi : hi * 16 + lo);
    }
    return true;
}

COLORREF CQVProfile::GetColor(const wchar_t* key, COLORREF dflt, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    const std::wstring* value = Value(L"Colors", key, path);
    if (!value)
        return dflt;
    unsigned rgb = ParseColorNumber(*value);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool CQVProfile::GetSection(const wchar_t* section, const wchar_t* path, QV_PROFILE_SECTION& out)
{
    CSingleLock lock(&m_cs);
    const QV_PROFILE_SECTION* s = FindSection(section, path);
    if (s)
        out = *s;
    return s != nullptr;
}

QV_PROFILE_LIST CQVProfile::GetList(const wchar_t* section, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    const QV_PROFILE_SECTION* s = FindSection(section, path);
    return s ? s->list : QV_PROFILE_LIST();
}

bool CQVProfile::HasSection(const wchar_t* section, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    return FindSection(section, path) != nullptr;
}

bool CQVProfile::HasMarkerKey(const wchar_t* key, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    return Value(L"Marker", key, path) != nullptr;
}

void CQVProfile::WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE& file = Record(Str(path));
    // Recorded even when the value is the one this store holds: another process may have
    // written another one since. The save writes the file only when the disk then differs (a
    // new key with an empty value differs: a file of such keys must still reach the disk).
    file.sections[Str(section)].keys[Str(key)] = Str(value);
    file.changed = 1;
    file.changedKeys.emplace(Str(section), Str(key));
}

void CQVProfile::WriteInt(const wchar_t* section, const wchar_t* key, int value, const wchar_t* path)
{
    WriteString(section, key, std::to_wstring(value).c_str(), path);
}

void CQVProfile::WriteStringIfChanged(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                      const wchar_t* baseline, const wchar_t* path)
{
    if (!baseline || std::wcscmp(baseline, Str(value)) != 0)
        WriteString(section, key, value, path);
}

void CQVProfile::WriteIntIfChanged(const wchar_t* section, const wchar_t* key, int value, const int* baseline,
                                   const wchar_t* path)
{
    if (!baseline || *baseline != value)
        WriteString(section, key, std::to_wstring(value).c_str(), path);
}

void CQVProfile::WriteBinary(const wchar_t* section, const wchar_t* key, const void* data, int length,
                             const wchar_t* path)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; bytes && i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    WriteString(section, key, text.c_str(), path);
}

void CQVProfile::WriteList(const wchar_t* section, const QV_PROFILE_LIST& lines, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE& file = Record(Str(path));
    file.sections[Str(section)].list = lines;
    file.changed = 1;
    file.changedLists.insert(Str(section));
}

void CQVProfile::DeleteKey(const wchar_t* section, const wchar_t* key, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE* file = Find(Str(path));
    if (!file)
        return;
    // A record built by writes alone takes in the file's keys first, so the deletion reaches
    // them; while the file cannot be read, the deletion waits for the merge.
    if ((file->readFailed || !file->readFromDisk) && !MergeFromDisk(Str(path), *file)) {
        file->deletedKeys.emplace(Str(section), Str(key));
        file->changedKeys.emplace(Str(section), Str(key));
        file->changed = 1;
    }
    auto s = file->sections.find(Str(section));
    if (s == file->sections.end() || !s->second.keys.count(Str(key))) {
        // A key this store does not hold is deleted only when the disk holds it now: a delete
        // recorded for a missing key would remove the key another process sets before this
        // store's next write.
        if (!file->deletedKeys.count({Str(section), Str(key)}) && !DiskHoldsKey(Str(path), section, key))
            return;
        file->changed = 1;
        file->changedKeys.emplace(Str(section), Str(key));
        return;
    }
    file->changed = 1;
    file->changedKeys.emplace(Str(section), Str(key));
    s->second.keys.erase(Str(key));
    // The last key takes the section's list with it; keys another process added stay.
    if (s->second.keys.empty()) {
        file->sections.erase(s);
        file->changedLists.insert(Str(section));
    }
}

void CQVProfile::DeleteSection(const wchar_t* section, const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE* file = Find(Str(path));
    if (!file)
        return;
    if ((file->readFailed || !file->readFromDisk) && !MergeFromDisk(Str(path), *file)) {
        file->deletedSections.insert(Str(section));
        file->changedSections.insert(Str(section));
        file->changed = 1;
    }
    // A section this store does not hold is deleted only when the disk holds it now (see
    // DeleteKey).
    if (!file->sections.count(Str(section)) && !file->deletedSections.count(Str(section)) &&
        !DiskHoldsKey(Str(path), section, nullptr))
        return;
    file->sections.erase(Str(section));
    file->changed = 1;
    file->changedSections.insert(Str(section));
}

void CQVProfile::MigrateSections(const wchar_t* userPath, const wchar_t* referencePath)
{
    {
        CSingleLock lock(&m_cs);
        QV_PROFILE_FILE* user = Find(Str(userPath));
        if (!user)
            return;
        QV_PROFILE_FILE* reference = Load(Str(referencePath));
        if (!reference || reference == user)
            return;
        for (auto& [name, section] : user->sections) {
            for (int n = 1; n <= 99; ++n) {
                auto old = reference->sections.find(name + L"-Migration" + std::to_wstring(n));
                if (old == reference->sections.end())
                    break;
                if (!(old->second == section))
                    continue;
                auto current = reference->sections.find(name);
                if (current != reference->sections.end()) {
                    section = current->second;
                    user->changed = 1;
                    user->changedSections.insert(name);
                }
                break;
            }
        }
    }
    CloseFile(referencePath);
}

namespace {

// The disk's sections with what a record changed laid over them: sections it replaced or
// deleted whole, then its keys and lists; a section left without keys or list goes.
std::map<std::wstring, QV_PROFILE_SECTION> OverlayChanges(std::map<std::wstring, QV_PROFILE_SECTION> disk,
                                                          const QV_PROFILE_FILE& file)
{
    const auto cached = [&](const std::wstring& name) -> const QV_PROFILE_SECTION* {
        auto s = file.sections.find(name);
        return s == file.sections.end() ? nullptr : &s->second;
    };
    for (const std::wstring& name : file.changedSections) {
        if (const QV_PROFILE_SECTION* s = cached(name))
            disk[name] = *s;
        else
            disk.erase(name);
    }
    for (const auto& [name, key] : file.changedKeys) {
        if (file.changedSections.count(name))
            continue;
        const QV_PROFILE_SECTION* s = cached(name);
        if (s) {
            auto value = s->keys.find(key);
            if (value != s->keys.end()) {
                disk[name].keys[key] = value->second;
                continue;
            }
        }
        auto d = disk.find(name);
        if (d != disk.end() && d->second.keys.erase(key) && d->second.keys.empty() && d->second.list.empty())
            disk.erase(d);
    }
    for (const std::wstring& name : file.changedLists) {
        if (file.changedSections.count(name))
            continue;
        const QV_PROFILE_SECTION* s = cached(name);
        if (s && !s->list.empty()) {
            disk[name].list = s->list;
            continue;
        }
        auto d = disk.find(name);
        if (d != disk.end()) {
            d->second.list = QV_PROFILE_LIST();
            if (d->second.keys.empty())
                disk.erase(d);
        }
    }
    return disk;
}

void ForgetChanges(QV_PROFILE_FILE& file)
{
    file.changed = 0;
    file.changedSections.clear();
    file.changedKeys.clear();
    file.changedLists.clear();
    file.deletedSections.clear();
    file.deletedKeys.clear();
}

}  // namespace

// The caller holds the file's cross-process lock (shared.Held()) and m_cs, in that order.
bool CQVProfile::Save(const std::wstring& path, QV_PROFILE_FILE& file)
{
    if (!file.changed)
        return true;
    // Held: another program is rewriting the file; the changes wait for ReleaseFile, which
    // writes them.
    if (m_held.count(path)) {
        m_savesWaiting.insert(path);
        return true;
    }
    std::map<std::wstring, QV_PROFILE_SECTION> merged;
    if (file.replacesWhole) {
        merged = file.sections;
    } else {
        // What the disk holds now, which another process may have written since this store
        // read it; a file that exists but cannot be read is not replaced.
        std::map<std::wstring, QV_PROFILE_SECTION> disk;
        bool entered = false;
        if (ReadIniFile(path, disk, entered) == DiskRead::unreadable) {
            file.readFailed = true;
            m_unreadable.insert(path);
            return false;
        }
        merged = OverlayChanges(disk, file);
        // Nothing differs on disk: the file is left as it is (with its comment lines).
        if (merged == disk) {
            file.sections = std::move(merged);
            ForgetChanges(file);
            file.readFromDisk = true;
            file.readFailed = false;
            m_unreadable.erase(path);
            return true;
        }
    }
    // What a read of the file will find: the text read back, which is not always the record
    // itself (line breaks in values become blanks).
    std::map<std::wstring, QV_PROFILE_SECTION> written;
    if (merged.empty()) {
        if (!DeleteFileW(path.c_str()) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return false;
    } else {
        const std::wstring text = FormatIniText(merged);
        ParseIniText(text, written);
        const std::string bytes = EncodeIniText(text);
        // A settings folder made without the default files lacks the sub-folders
        // ("Format\Default"): they are made rather than losing what the user changed.
        const size_t slash = path.find_last_of(L'\\');
        if (slash != std::wstring::npos && slash > 0)
            SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr);
        if (!ReplaceFileContents(path, bytes.data(), bytes.size()))
            return false;
    }
    KeepWritten(path, written);
    file.sections = std::move(merged);
    ForgetChanges(file);
    file.replacesWhole = false;
    file.readFromDisk = true;
    file.readFailed = false;
    m_unreadable.erase(path);
    return true;
}

bool CQVProfile::SaveUnderFileLock(const std::wstring& path)
{
    for (;;) {
        bool needed;
        {
            CSingleLock lock(&m_cs);
            QV_PROFILE_FILE* file = Find(path);
            needed = file && file->changed && !m_held.count(path);
        }
        std::optional<CQVSharedFileLock> shared;
        if (needed)
            shared.emplace(path, LockWait());
        CSingleLock lock(&m_cs);
        QV_PROFILE_FILE* file = Find(path);
        if (!file || !file->changed)
            return true;
        if (m_held.count(path))
            return Save(path, *file);  // waits for the hold to end
        if (!needed)
            continue;  // changed meanwhile: the file's lock comes first
        return shared->Held() && Save(path, *file);
    }
}

DWORD CQVProfile::LockWait()
{
    CSingleLock lock(&m_cs);
    return m_lockWaitMs;
}

void CQVProfile::SetFileLockWait(DWORD waitMs)
{
    CSingleLock lock(&m_cs);
    m_lockWaitMs = waitMs;
}

bool CQVProfile::SaveFile(const wchar_t* path)
{
    const std::wstring key = Str(path);
    if (!SaveUnderFileLock(key))
        return false;
    CSingleLock lock(&m_cs);
    m_reported.erase(key);
    return true;
}

bool CQVProfile::Flush()
{
    std::vector<std::wstring> untold;
    const bool written = FlushUntold(untold).empty();
    // Told outside the lock: a message box runs a message loop, and other threads must not
    // wait on the store meanwhile.
    ReportWriteFailures(untold);
    return written;
}

std::vector<std::wstring> CQVProfile::FlushUntold(std::vector<std::wstring>& untold)
{
    std::vector<std::wstring> failed;
    std::vector<std::wstring> paths;
    {
        CSingleLock lock(&m_cs);
        for (const auto& [path, file] : m_files)
            paths.push_back(path);
    }
    for (const std::wstring& path : paths) {
        const bool saved = SaveUnderFileLock(path);
        CSingleLock lock(&m_cs);
        if (saved) {
            m_reported.erase(path);
            continue;
        }
        failed.push_back(path);
        if (m_reported.insert(path).second)
            untold.push_back(path);
    }
    return failed;
}

uint64_t CQVProfile::KeptCopyReads()
{
    return KeptDiskCopies().Served();
}

void CQVProfile::ReportWriteFailures(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths)
        g_writeFailureReporter(path);
}

void CQVProfile::ForgetReported(const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    m_reported.erase(Str(path));
}

void CQVProfile::ReportWriteFailure(const std::wstring& path)
{
    {
        CSingleLock lock(&m_cs);
        if (!m_reported.insert(path).second)
            return;
    }
    g_writeFailureReporter(path);
}

void CQVProfile::NoteWriteSucceeded(const std::wstring& path)
{
    CSingleLock lock(&m_cs);
    m_reported.erase(path);
}

void CQVProfile::SetWriteFailureReporter(WriteFailureReporter reporter)
{
    g_writeFailureReporter = reporter ? reporter : &CQVProfile::ShowWriteFailure;
}

void CQVProfile::ShowWriteFailure(const std::wstring& path)
{
    std::wstring text = LoadResourceString(IDS_SETTINGS_WRITE_FAILED);
    if (text.empty())
        text = L"設定ファイルを保存できませんでした。\n%s";
    std::wstring caption = LoadResourceString(IDS_SETTINGS_WRITE_CAPTION);
    CenteredMessageBox(GetActiveWindow(), FillPlaceholder(text, path).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

void CQVProfile::StartNewFile(const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE file;
    file.readFromDisk = true;  // nothing to merge: the disk's content is to be replaced
    file.replacesWhole = true;
    m_files[Str(path)] = std::move(file);
    m_unreadable.erase(Str(path));
}

void CQVProfile::DiscardFile(const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    m_files.erase(Str(path));
}

void CQVProfile::TakeBackKeys(const wchar_t* path, const std::vector<std::pair<std::wstring, std::wstring>>& keys)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE* file = Find(Str(path));
    if (!file || keys.empty())
        return;
    for (const auto& [section, key] : keys) {
        file->changedKeys.erase({section, key});
        auto s = file->sections.find(section);
        if (s != file->sections.end()) {
            s->second.keys.erase(key);
            if (s->second.keys.empty() && s->second.list.empty())
                file->sections.erase(s);
        }
    }
    EndTakeBack(*file);
}

void CQVProfile::TakeBackSections(const wchar_t* path, const std::vector<std::wstring>& sections)
{
    CSingleLock lock(&m_cs);
    QV_PROFILE_FILE* file = Find(Str(path));
    if (!file || sections.empty())
        return;
    auto inSection = [](const std::wstring& name) {
        return [&name](const std::pair<std::wstring, std::wstring>& k) { return k.first == name; };
    };
    for (const std::wstring& name : sections) {
        file->changedSections.erase(name);
        file->changedLists.erase(name);
        file->deletedSections.erase(name);
        std::erase_if(file->changedKeys, inSection(name));
        std::erase_if(file->deletedKeys, inSection(name));
        file->sections.erase(name);
    }
    EndTakeBack(*file);
}

void CQVProfile::EndTakeBack(QV_PROFILE_FILE& file)
{
    // What was taken back comes from the disk again, under what the record still holds.
    file.readFromDisk = false;
    if (file.changedKeys.empty() && file.changedSections.empty() && file.changedLists.empty() &&
        file.deletedSections.empty() && file.deletedKeys.empty() && !file.replacesWhole)
        file.changed = 0;
}

bool CQVProfile::ReadFailed(const wchar_t* path)
{
    CSingleLock lock(&m_cs);
    return m_unreadable.count(Str(path)) != 0;
}

void CQVProfile::CloseFile(const wchar_t* path)
{
    const std::wstring key = Str(path);
    // A file whose write failed stays cached with its changes, for the next flush to retry,
    // rather than dropping what the user changed; a held file's write waits for the release.
    SaveUnderFileLock(key);
    CSingleLock lock(&m_cs);
    auto it = m_files.find(key);
    if (it != m_files.end() && !it->second.changed && !m_held.count(key))
        m_files.erase(it);
}

void CQVProfile::HoldFile(const wchar_t* path)
{
    const std::wstring key = Str(path);
    SaveUnderFileLock(key);
    CSingleLock lock(&m_cs);
    auto it = m_files.find(key);
    // A file whose write fails stays cached with its changes; they are kept for after the hold.
    if (it != m_files.end() && !it->second.changed)
        m_files.erase(it);
    ++m_held[key];
}

void CQVProfile::ReleaseFile(const wchar_t* path, const wchar_t* ownedSection)
{
    const std::wstring key = Str(path);
    // The write asked for during the hold was reported as made: when it fails now, the user is
    // told, outside the lock like every other failed write.
    bool released;
    {
        CQVSharedFileLock shared(key, LockWait());
        released = ReleaseHeld(key, ownedSection, shared.Held());
    }
    if (!released)
        ReportWriteFailure(key);
}

bool CQVProfile::ReleaseHeld(const std::wstring& key, const wchar_t* ownedSection, bool fileLocked)
{
    CSingleLock lock(&m_cs);
    auto held = m_held.find(key);
    if (held != m_held.end() && --held->second > 0)
        return true;  // another program still rewrites it; the last release reads what they left
    if (held != m_held.end())
        m_held.erase(held);
    const bool saveWaiting = m_savesWaiting.erase(key) != 0;
    auto it = m_files.find(key);
    if (it == m_files.end())
        return true;
    QV_PROFILE_FILE& file = it->second;
    if (!file.changed) {
        m_files.erase(it);
        return true;
    }
    std::map<std::wstring, QV_PROFILE_SECTION> disk;
    bool entered = false;
    if (ReadIniFile(key, disk, entered) == DiskRead::unreadable) {
        // What the other program wrote cannot be read now: the record merges it in before it
        // replaces the file, and never replaces a file it cannot read.
        file.readFailed = true;
        return !saveWaiting || (fileLocked && Save(key, file));
    }
    const std::wstring owned = Str(ownedSection);
    file.deletedSections.erase(owned);
    for (auto k = file.deletedKeys.begin(); k != file.deletedKeys.end();)
        k = k->first == owned ? file.deletedKeys.erase(k) : std::next(k);
    // The owned section is the other program's: what it left on disk stays at the next write.
    file.changedSections.erase(owned);
    file.changedLists.erase(owned);
    for (auto k = file.changedKeys.begin(); k != file.changedKeys.end();)
        k = k->first == owned ? file.changedKeys.erase(k) : std::next(k);
    auto found = disk.find(owned);
    if (found != disk.end())
        file.sections[owned] = std::move(found->second);
    else
        file.sections.erase(owned);
    // A caller that asked for the write during the hold was told it was done: it is made now,
    // not at some later flush. A write that fails keeps the changes for the next flush.
    return !saveWaiting || (fileLocked && Save(key, file));
}
