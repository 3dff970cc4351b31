// The update archive's unpacking through minizip, with names and checksums checked.
#include "helper/UpdateArchive.h"

#include <shlobj.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "helper/UpdateDownload.h"
#include "unzip.h"

namespace helper {
namespace {

// minizip's file functions over a handle the caller opened and keeps: the archive is read
// through that one handle, never opened again by its path.
voidpf ZCALLBACK OpenHandle(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadHandle(voidpf, voidpf stream, void* buffer, uLong size)
{
    DWORD got = 0;
    return ReadFile(static_cast<HANDLE>(stream), buffer, size, &got, nullptr) ? got : 0;
}
uLong ZCALLBACK WriteHandle(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellHandle(voidpf, voidpf stream)
{
    LARGE_INTEGER at{};
    LARGE_INTEGER none{};
    return SetFilePointerEx(static_cast<HANDLE>(stream), none, &at, FILE_CURRENT) ? at.QuadPart
                                                                                 : static_cast<ZPOS64_T>(-1);
}
long ZCALLBACK SeekHandle(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    DWORD method = FILE_BEGIN;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        method = FILE_CURRENT;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        method = FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(static_cast<HANDLE>(stream), distance, nullptr, method) ? 0 : -1;
}
int ZCALLBACK CloseHandleNot(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorHandle(voidpf, voidpf) { return 0; }

// Owns an open archive.
class ZipReader {
public:
    explicit ZipReader(HANDLE file)
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = OpenHandle;
        functions.zread_file = ReadHandle;
        functions.zwrite_file = WriteHandle;
        functions.ztell64_file = TellHandle;
        functions.zseek64_file = SeekHandle;
        functions.zclose_file = CloseHandleNot;
        functions.zerror_file = ErrorHandle;
        functions.opaque = file;
        m_zip = unzOpen2_64("archive", &functions);
    }
    ~ZipReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    unzFile get() const { return m_zip; }

private:
    unzFile m_zip = nullptr;
};

bool IsReservedDeviceName(const std::wstring& part)
{
    // The name before the first dot decides: "con.txt" is the console as well.
    std::wstring base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (auto& c : base)
        c = static_cast<wchar_t>(towupper(c));
    static const wchar_t* const names[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : names)
        if (base == name)
            return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'0' && base[3] <= L'9';
}

std::wstring DecodeName(const char* bytes, bool utf8)
{
    const int length = static_cast<int>(strlen(bytes));
    if (length == 0)
        return {};
    const UINT code = utf8 ? CP_UTF8 : CP_ACP;
    const int units = MultiByteToWideChar(code, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring name(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(code, MB_ERR_INVALID_CHARS, bytes, length, name.data(), units);
    return name;
}

bool CreateFolders(const std::wstring& folder)
{
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS || made == ERROR_FILE_EXISTS;
}

// Writes the current entry to `path`; its SHA-256 goes to *sha256 when asked for.
QV_UNZIP_RESULT WriteEntry(unzFile zip, const std::wstring& path, uint64_t* total, std::wstring* sha256)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return QV_UNZIP_RESULT::ReadError;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        unzCloseCurrentFile(zip);
        return QV_UNZIP_RESULT::WriteError;
    }
    QV_UNZIP_RESULT result = QV_UNZIP_RESULT::Done;
    std::vector<char> buffer(8192);
    for (;;) {
        const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            result = got == UNZ_CRCERROR ? QV_UNZIP_RESULT::CrcError : QV_UNZIP_RESULT::ReadError;
            break;
        }
        if (got == 0)
            break;
        *total += static_cast<uint64_t>(got);
        if (*total > kMaxUnpackedBytes) {
            result = QV_UNZIP_RESULT::TooLarge;
            break;
        }
        DWORD put = 0;
        if (!WriteFile(file, buffer.data(), static_cast<DWORD>(got), &put, nullptr) || put != static_cast<DWORD>(got)) {
            result = QV_UNZIP_RESULT::WriteError;
            break;
        }
    }
    if (result == QV_UNZIP_RESULT::Done && !FlushFileBuffers(file))
        result = QV_UNZIP_RESULT::WriteError;
    // Read back through the handle that shares nothing: these are the bytes the archive gave.
    if (result == QV_UNZIP_RESULT::Done && sha256) {
        *sha256 = FileSha256(file);
        if (sha256->empty())
            result = QV_UNZIP_RESULT::WriteError;
    }
    if (!CloseHandle(file) && result == QV_UNZIP_RESULT::Done)
        result = QV_UNZIP_RESULT::WriteError;
    // Closing the entry compares the checksum of everything read with the stored one.
    const int closed = unzCloseCurrentFile(zip);
    if (result == QV_UNZIP_RESULT::Done && closed != UNZ_OK)
        result = closed == UNZ_CRCERROR ? QV_UNZIP_RESULT::CrcError : QV_UNZIP_RESULT::ReadError;
    return result;
}

// Room for a name of the longest a safe name can be (512 characters of up to 3 bytes each).
constexpr size_t kMaxRawName = 2048;

// The key two names are compared by: "/" as "\\", without a trailing separator, so that a file
// and a folder of one name meet as well.
std::wstring NameKey(const std::wstring& name)
{
    std::wstring key = name;
    for (auto& c : key)
        if (c == L'/')
            c = L'\\';
    if (!key.empty() && key.back() == L'\\')
        key.pop_back();
    return key;
}

// Ordered as Windows compares file names: ignoring case by the system's own upper-case table.
bool NameKeyLess(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

// Reads the whole entry list before anything is written: every name (decoded) in archive order
// in *names, or the first reason to refuse the archive, with the entry it names in *refused. The
// walk stops at the first entry past the cap, so a list of any length costs at most that much.
QV_UNZIP_RESULT ReadEntryList(unzFile zip, std::vector<std::wstring>* names, std::wstring* refused)
{
    uint64_t total = 0;
    int step = unzGoToFirstFile(zip);
    while (step == UNZ_OK) {
        if (names->size() >= kMaxEntries)
            return QV_UNZIP_RESULT::TooManyEntries;
        unz_file_info64 info{};
        char rawName[kMaxRawName] = "";
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof rawName)
            return QV_UNZIP_RESULT::ReadError;
        std::wstring name = DecodeName(rawName, (info.flag & 0x800) != 0);
        if (!IsSafeEntryName(name)) {
            if (refused)
                *refused = name.empty() ? DecodeName(rawName, false) : name;
            return QV_UNZIP_RESULT::BadEntryName;
        }
        if (info.uncompressed_size > kMaxUnpackedBytes - total)
            return QV_UNZIP_RESULT::TooLarge;
        total += info.uncompressed_size;
        names->push_back(std::move(name));
        step = unzGoToNextFile(zip);
    }
    if (step != UNZ_END_OF_LIST_OF_FILE)
        return QV_UNZIP_RESULT::ReadError;
    // Sorted once, so that two entries of one name lie side by side.
    std::vector<std::pair<std::wstring, size_t>> keys;
    keys.reserve(names->size());
    for (size_t i = 0; i < names->size(); ++i)
        keys.emplace_back(NameKey((*names)[i]), i);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return NameKeyLess(a.first, b.first) || (!NameKeyLess(b.first, a.first) && a.second < b.second);
    });
    for (size_t i = 1; i < keys.size(); ++i) {
        if (!NameKeyLess(keys[i - 1].first, keys[i].first)) {
            if (refused)
                *refused = (*names)[keys[i].second];
            return QV_UNZIP_RESULT::RepeatedName;
        }
    }
    return QV_UNZIP_RESULT::Done;
}

}  // namespace

bool IsSafeEntryName(const std::wstring& name)
{
    if (name.empty() || name.size() > 512)
        return false;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        const bool last = end == std::wstring::npos;
        if (last)
            end = name.size();
        const std::wstring part = name.substr(start, end - start);
        if (part.empty() || part == L"." || part == L".." || IsReservedDeviceName(part))
            return false;
        for (wchar_t c : part)
            if (c < L' ' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
                return false;
        // Windows drops trailing dots and blanks, which would make "..." or ". ." a way upwards.
        if (part.back() == L'.' || part.back() == L' ')
            return false;
        start = end + 1;
    }
    return true;
}

QV_UNZIP_RESULT UnzipToFolder(const std::wstring& archive, const std::wstring& folder)
{
    HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QV_UNZIP_RESULT::CannotOpen;
    const QV_UNZIP_RESULT result = UnzipToFolder(file, folder, nullptr);
    CloseHandle(file);
    return result;
}

QV_UNZIP_RESULT UnzipToFolder(HANDLE archive, const std::wstring& folder, std::vector<QV_UNPACKED_FILE>* written,
                              std::wstring* refused)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(archive, start, nullptr, FILE_BEGIN))
        return QV_UNZIP_RESULT::CannotOpen;
    ZipReader zip(archive);
    if (!zip.get())
        return QV_UNZIP_RESULT::CannotOpen;
    std::vector<std::wstring> names;
    const QV_UNZIP_RESULT listed = ReadEntryList(zip.get(), &names, refused);
    if (listed != QV_UNZIP_RESULT::Done)
        return listed;
    if (!CreateFolders(folder))
        return QV_UNZIP_RESULT::WriteError;
    uint64_t total = 0;
    int step = unzGoToFirstFile(zip.get());
    for (size_t index = 0; step == UNZ_OK; ++index) {
        // The list was read through the same handle a moment ago: an entry it did not hold is
        // an archive that changed under the reader.
        unz_file_info64 info{};
        char rawName[kMaxRawName] = "";
        if (index >= names.size() ||
            unzGetCurrentFileInfo64(zip.get(), &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof rawName || DecodeName(rawName, (info.flag & 0x800) != 0) != names[index])
            return QV_UNZIP_RESULT::ReadError;
        std::wstring name = names[index];
        for (auto& c : name)
            if (c == L'/')
                c = L'\\';
        if (info.uncompressed_size > kMaxUnpackedBytes - total)
            return QV_UNZIP_RESULT::TooLarge;
        const std::wstring path = folder + name;
        if (name.back() == L'\\') {
            if (!CreateFolders(path))
                return QV_UNZIP_RESULT::WriteError;
        } else {
            if (!CreateFolders(path.substr(0, path.rfind(L'\\') + 1)))
                return QV_UNZIP_RESULT::WriteError;
            std::wstring sha256;
            const QV_UNZIP_RESULT result = WriteEntry(zip.get(), path, &total, written ? &sha256 : nullptr);
            if (result != QV_UNZIP_RESULT::Done)
                return result;
            if (written)
                written->push_back({name, sha256});
        }
        step = unzGoToNextFile(zip.get());
    }
    return step == UNZ_END_OF_LIST_OF_FILE ? QV_UNZIP_RESULT::Done : QV_UNZIP_RESULT::ReadError;
}

bool ArchiveHoldsEntry(HANDLE archive, const char* name, bool* isZip)
{
    *isZip = false;
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(archive, start, nullptr, FILE_BEGIN))
        return false;
    ZipReader zip(archive);
    *isZip = zip.get() != nullptr;
    return *isZip && unzLocateFile(zip.get(), name, 2) == UNZ_OK;
}

}  // namespace helper
