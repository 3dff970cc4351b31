// The macro-file library: SaveMacro asks the owner window for its key records and writes them to
// a ".mac" file; LoadMacro reads one and hands its records to the owner window. The file:
// "VMAC", a uint32 version (1), a uint32 count, then per record the int32 type, the int16
// modifiers, five texts (uint32 length in UTF-16 units, the units) and five int32 values.
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The owner window answers these messages. The count comes back as the message result. A record
// travels by its address: in wParam when adding one, in lParam when getting one, where wParam
// holds the index instead.
constexpr UINT kCountMessage = WM_APP + 1001;
constexpr UINT kClearMessage = WM_APP + 1002;
constexpr UINT kAddWideMessage = WM_APP + 1004;
constexpr UINT kGetWideMessage = WM_APP + 1006;

// A file, a record count and a text larger than these are refused whole.
constexpr DWORD kMaxMacroFileBytes = 16 * 1024 * 1024;
constexpr uint32_t kMaxMacroRecords = 100000;
constexpr uint32_t kMaxMacroTextUnits = 65536;

// The record as it crosses to and from the owner window, so both sides must agree on this layout.
// The texts are pointers to zero-terminated UTF-16. The file has a different layout: padding is
// never written and the texts stand there with their lengths.
struct LibraryRecord {
    int32_t type;
    int16_t modifiers;
    int16_t padding;
    const void* text[5];
    int32_t value[5];
};

// A record read from the file. It owns its texts, so the pointers LoadMacro puts into a
// LibraryRecord have something to point at while the message is handled.
struct ParsedRecord {
    int32_t type = 0;
    int16_t modifiers = 0;
    std::wstring text[5];
    int32_t value[5] = {};
};

void Put(std::vector<uint8_t>& out, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Copies the next n bytes and moves the position on; on failure neither p nor the position
// changes. The position never passes the end, so the subtraction cannot wrap, and comparing what
// is left avoids an overflow in at + n.
bool Take(const std::vector<uint8_t>& in, size_t& at, void* p, size_t n)
{
    if (in.size() - at < n)
        return false;
    memcpy(p, in.data() + at, n);
    at += n;
    return true;
}

bool ReadMacroFile(const wchar_t* path, std::vector<uint8_t>& data)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxMacroFileBytes;
    if (ok) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read; ParseMacroFile then refuses it at the first four bytes.
        ok = data.empty() || (ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) &&
                              got == data.size());
    }
    CloseHandle(file);
    return ok;
}

// When this returns false, records may already hold the ones read before the damage, so the caller
// must not use them.
bool ParseMacroFile(const std::vector<uint8_t>& data, std::vector<ParsedRecord>& records)
{
    size_t at = 0;
    char magic[4];
    uint32_t version = 0, count = 0;
    if (!Take(data, at, magic, 4) || memcmp(magic, "VMAC", 4) != 0 || !Take(data, at, &version, 4) || version != 1 ||
        !Take(data, at, &count, 4) || count > kMaxMacroRecords)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ParsedRecord record;
        if (!Take(data, at, &record.type, 4) || !Take(data, at, &record.modifiers, 2))
            return false;
        for (auto& text : record.text) {
            uint32_t length = 0;
            // The length is checked against the bytes left before anything is allocated. Halving
            // what is left avoids doubling an unchecked length: with 7 bytes left, 7 / 2 = 3, so a
            // length of 4 is refused. The Take of the units below therefore cannot fail.
            if (!Take(data, at, &length, 4) || length > kMaxMacroTextUnits || (data.size() - at) / 2 < length)
                return false;
            text.assign(length, L'\0');
            Take(data, at, text.data(), length * 2);
            // The text is handed on as a zero-terminated string, so a zero inside it would
            // silently cut it short.
            if (text.find(L'\0') != std::wstring::npos)
                return false;
        }
        for (auto& value : record.value) {
            if (!Take(data, at, &value, 4))
                return false;
        }
        records.push_back(std::move(record));
    }
    // Bytes after the last record make the file invalid too. With a count of 0 the file must be
    // exactly 12 bytes long.
    return at == data.size();
}

bool WriteBeside(const wchar_t* path, const std::vector<uint8_t>& bytes)
{
    // A read-only file is the user's choice: it is not replaced.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    // The temporary file lies in the target's folder, so the move is a rename on the same volume
    // and the old file stays whole until then.
    const std::wstring temp = std::wstring(path) + L".tmp";
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD wrote = 0;
    // Flushed before the move, so that the new name does not come to stand for contents not yet on
    // the disk.
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size() &&
              FlushFileBuffers(file);
    // CloseHandle stands first so that it also runs after a failed write. The file was opened
    // without sharing, so it must be closed before it can be moved or deleted.
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI SaveMacro(HWND owner, const wchar_t* path)
{
    if (!path)
        return E_POINTER;
    const LRESULT count = SendMessageW(owner, kCountMessage, 0, 0);
    if (count < 0 || static_cast<uint64_t>(count) > kMaxMacroRecords)
        return E_FAIL;
    // Everything is gathered in memory first: a failure at any record returns before the file at
    // path is touched.
    std::vector<uint8_t> bytes;
    Put(bytes, "VMAC", 4);
    const uint32_t version = 1, records = static_cast<uint32_t>(count);
    Put(bytes, &version, 4);
    Put(bytes, &records, 4);
    for (uint32_t i = 0; i < records; ++i) {
        LibraryRecord record = {};
        if (SendMessageW(owner, kGetWideMessage, i, reinterpret_cast<LPARAM>(&record)) != 1)
            return E_FAIL;
        Put(bytes, &record.type, 4);
        Put(bytes, &record.modifiers, 2);
        for (const void* text : record.text) {
            // A text the window left null is written as an empty one, with length 0.
            const wchar_t* wide = text ? static_cast<const wchar_t*>(text) : L"";
            const uint32_t length = static_cast<uint32_t>(wcslen(wide));
            if (length > kMaxMacroTextUnits)
                return E_FAIL;
            Put(bytes, &length, 4);
            Put(bytes, wide, length * 2);
        }
        Put(bytes, record.value, sizeof record.value);
    }
    return WriteBeside(path, bytes) ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI LoadMacro(HWND owner, const wchar_t* path)
{
    if (!path)
        return E_POINTER;
    std::vector<uint8_t> data;
    std::vector<ParsedRecord> records;
    // A damaged file changes nothing: the current records are replaced only by a whole file.
    if (!ReadMacroFile(path, data) || !ParseMacroFile(data, records))
        return E_FAIL;
    SendMessageW(owner, kClearMessage, 0, 0);
    // SendMessageW returns only after the window has handled the record, and the parsed records
    // outlive the loop, so the text pointers hold for the whole call.
    for (const ParsedRecord& parsed : records) {
        LibraryRecord record = {};
        record.type = parsed.type;
        record.modifiers = parsed.modifiers;
        for (int i = 0; i < 5; ++i) {
            record.text[i] = parsed.text[i].c_str();
            record.value[i] = parsed.value[i];
        }
        SendMessageW(owner, kAddWideMessage, reinterpret_cast<WPARAM>(&record), 0);
    }
    return S_OK;
}
