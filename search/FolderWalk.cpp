// The folder walk with its filters, shared by the folder searches and the folder conversion.
#include "search/FolderWalk.h"
#include <shlwapi.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"
#include "search/FindText.h"
#include "settings/CQVFormatManager.h"
#include "settings/IQVDocumentFormat.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"

// Adds a backslash only where the folder does not end in a separator: "C:\" and "a" give "C:\a",
// "C:\src" and "a" give "C:\src\a". An empty folder would give "\a", a path at the root of the
// current drive, so VisitFolderFiles tests for an empty folder before it lists.
std::wstring JoinFolderPath(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        return folder + name;
    return folder + L"\\" + name;
}

namespace {

// The kind of a reparse point asked of the entry itself, for listings that leave it out.
DWORD ReadReparseTag(const std::wstring& path)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens the entry itself instead of what it leads to, and
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all. Asking for attributes only,
    // with full sharing, lets the call succeed while others have the file open.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILE_ATTRIBUTE_TAG_INFO info{};
    const bool read = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info) != FALSE;
    CloseHandle(file);
    return read ? info.ReparseTag : 0;
}

}  // namespace

std::wstring MakeFullFolderPath(const std::wstring& folder)
{
    if (folder.empty())
        return folder;
    std::wstring full;
    if (!AskPath([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(folder.c_str(), size, buffer, nullptr); },
                 full))
        return folder;
    std::wstring longPath;
    // GetLongPathNameW fails for a path that does not exist; the full form from the step before is
    // then kept.
    if (AskPath([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full.c_str(), buffer, size); }, longPath))
        full = longPath;
    // "C:\" stays a root; "C:" alone would name the drive's current directory.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/'))
        full.pop_back();
    return full;
}

bool ListFolderEntries(const std::wstring& folder, std::vector<QV_FOLDER_ENTRY>& entries, DWORD& error)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(JoinFolderPath(folder, L"*.*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        // A folder without a single entry, such as an empty drive root, which has no "." or "..",
        // counts as listed: true with no entries, though error is set.
        return error == ERROR_FILE_NOT_FOUND;
    }
    do {
        // dwReserved0 holds the reparse tag only when the attribute is set; otherwise its value
        // means nothing.
        entries.push_back({data.cFileName, data.dwFileAttributes,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0});
    } while (FindNextFileW(find, &data));
    // Read before FindClose, which may change the thread's last error.
    error = GetLastError();
    FindClose(find);
    for (QV_FOLDER_ENTRY& entry : entries)
        if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && entry.reparseTag == 0)
            entry.reparseTag = ReadReparseTag(JoinFolderPath(folder, entry.name));
    // Any other error means the listing broke off. The entries read so far stay in the vector, but
    // VisitFolderFiles uses none of them.
    return error == ERROR_NO_MORE_FILES;
}

bool IsLinkEntry(const QV_FOLDER_ENTRY& entry)
{
    return (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(entry.reparseTag);
}

CQVFolderFilter::CQVFolderFilter(const std::wstring& types, const std::wstring& excludes)
    : m_types(SplitTrimmed(types, L';')), m_excludes(SplitTrimmed(excludes, L';'))
{
    // One "*.*" switches the type test off for the whole list, whatever other patterns stand
    // beside it.
    for (const std::wstring& type : m_types)
        if (type == L"*.*")
            m_filterTypes = false;
}

bool CQVFolderFilter::IsExcluded(const std::wstring& name) const
{
    // MatchWildcard takes the pattern first, while PathMatchSpecW in TakesFile takes the name
    // first. The walk also calls this for folder names, so one list serves both.
    for (const std::wstring& pattern : m_excludes)
        if (MatchWildcard(pattern.c_str(), name.c_str()))
            return true;
    return false;
}

bool CQVFolderFilter::TakesFile(const std::wstring& name) const
{
    bool taken = !m_filterTypes;
    for (size_t i = 0; !taken && i < m_types.size(); ++i)
        taken = PathMatchSpecW(name.c_str(), m_types[i].c_str()) != FALSE;
    // An exclusion beats a type: with types "*.h" and exclusion "a.h", the file "a.h" matches its
    // type and is still refused.
    return taken && !IsExcluded(name);
}

namespace {

// One folder on the path from the root to where the walk stands. The sub-folders are bare names,
// joined to folder when entered, and next is the index of the first one not entered yet.
struct WalkLevel {
    std::wstring folder;
    std::vector<std::wstring> subFolders;
    size_t next = 0;
};

// Visits the files of one folder; false when the walk is to end. The level receives the
// sub-folders to enter.
bool VisitFolderFiles(const std::wstring& folder, bool subFolders, const CQVFolderFilter& filter,
                      IQVFolderVisitor& visitor, WalkLevel& level)
{
    level.folder = folder;
    visitor.OnFolder(folder);
    std::vector<QV_FOLDER_ENTRY> entries;
    DWORD error = ERROR_SUCCESS;
    // An empty folder name is never listed, so error is still ERROR_SUCCESS and a code is supplied
    // for it. After either failure the level has no sub-folders, and the walk goes on with the
    // next folder unless the visitor stops it.
    if (folder.empty() || !ListFolderEntries(folder, entries, error)) {
        visitor.OnFolderError(folder, folder.empty() ? ERROR_PATH_NOT_FOUND : error);
        return !visitor.IsStopped();
    }
    for (const QV_FOLDER_ENTRY& entry : entries) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction or link may lead back up the tree or out of it.
            if (subFolders && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) && entry.name != L"." &&
                entry.name != L".." && !filter.IsExcluded(entry.name))
                level.subFolders.push_back(entry.name);
            continue;
        }
        // The filter is asked first, so a link it would refuse is not reported as skipped.
        if (filter.TakesFile(entry.name)) {
            // A link to a file may lead anywhere on the disk, far from the tree the user chose.
            if (IsLinkEntry(entry))
                visitor.OnLinkSkipped(JoinFolderPath(folder, entry.name));
            else
                visitor.OnFile(JoinFolderPath(folder, entry.name), entry.name);
        }
        if (visitor.IsStopped())
            return false;
    }
    return true;
}

}  // namespace

void WalkFolderTree(const std::wstring& root, bool subFolders, const CQVFolderFilter& filter,
                    IQVFolderVisitor& visitor)
{
    std::vector<WalkLevel> stack(1);
    if (!VisitFolderFiles(root, subFolders, filter, visitor, stack.back()))
        return;
    while (!stack.empty()) {
        WalkLevel& top = stack.back();
        if (top.next >= top.subFolders.size()) {
            stack.pop_back();
            continue;
        }
        // The path is built and next advanced before emplace_back, which may move the levels and
        // leave top dangling; top must not be used after it. For a root holding a and b, with c
        // inside a, the order is root, a, a\c, b.
        const std::wstring folder = JoinFolderPath(top.folder, top.subFolders[top.next++]);
        stack.emplace_back();
        // IsStopped is asked again because a folder holding only sub-folders returns true without
        // having asked it.
        if (!VisitFolderFiles(folder, subFolders, filter, visitor, stack.back()) || visitor.IsStopped())
            return;
    }
}

namespace {

int FallbackCodeOf(IQVDocumentFormat& format)
{
    // A result of 0 means the setting names no fixed code page, and Shift_JIS is taken.
    const int fallback = CharCodeToCodePage(format.GetDocumentSettings()->DefaultCharCode, false);
    return fallback ? fallback : QV_CP_SJIS;
}

}  // namespace

int GetFallbackCharCode(const std::wstring& path)
{
    IQVDocumentFormat* format = GetDocumentHost()->GetFormatForFile(CQVDocument::GetFormatExtension(path));
    if (!format)
        format = GetBuiltinDocumentFormat(0);
    return FallbackCodeOf(*format);
}

CQVFallbackCodes::CQVFallbackCodes(CQVFormatManager& formats)
{
    for (int i = 0; i < formats.GetRegisteredCount(); ++i) {
        CQVFormat* format = formats.GetRegistered(i);
        if (!format)
            continue;
        if (!format->IsLoaded())
            format->Load();
        Registered entry;
        {
            // The file-type dialog stores its pages in the record in place under this lock.
            const std::unique_lock<std::mutex> hold = format->HoldRecord();
            format->GetExtList(entry.extensions);
            entry.code = FallbackCodeOf(*format);
        }
        // Formats are appended in registered order, which Get relies on: it returns the first
        // entry that lists the extension.
        m_registered.push_back(std::move(entry));
    }
    CQVFormat* standard = formats.GetBuiltinFormat(0);
    m_standard = standard ? FallbackCodeOf(*standard) : QV_CP_SJIS;
}

std::shared_ptr<const CQVFallbackCodes> CQVFallbackCodes::Publish(CQVFormatManager& formats)
{
    return std::make_shared<const CQVFallbackCodes>(formats);
}

int CQVFallbackCodes::Get(const std::wstring& path) const
{
    const std::wstring extension = CQVDocument::GetFormatExtension(path);
    // The comparison is exact, case included, so the lists and GetFormatExtension must give
    // extensions in the same form.
    for (const Registered& entry : m_registered)
        if (std::find(entry.extensions.begin(), entry.extensions.end(), extension) != entry.extensions.end())
            return entry.code;
    return m_standard;
}

bool IsBinaryText(const TextFileR& reader)
{
    const FileR& file = reader.GetFile();
    return IsBinaryText(reader.GetCharCode(), file.GetView(), static_cast<size_t>(file.GetSize()));
}

bool IsBinaryText(int code, const uint8_t* bytes, size_t size)
{
    // The test relies on the UTF-16 and UTF-32 codes lying together between these two constants.
    // Their text has NUL bytes of its own: "A" in little-endian UTF-16 is 41 00.
    if (code <= QV_CP_UTF16BE_BOM && code >= QV_CP_UTF32LE)  // UTF-16 and UTF-32
        return false;
    // Eight bytes at a time: the C runtime's memchr goes byte by byte in some runtimes, and a
    // folder search asks this of every byte of every file it reads.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint8_t* p = bytes;
    const uint8_t* const end = bytes + size;
    for (; end - p >= 8; p += 8) {
        uint64_t v;
        // memcpy reads the eight bytes whatever the alignment of p.
        std::memcpy(&v, p, 8);
        // Nonzero exactly when one of the eight bytes is 0. A byte 00 becomes FF after the
        // subtraction, and its complement FF keeps the high bit; 41 gives 40, without a high bit;
        // 80 or above loses it to its complement. A borrow can start only at a zero byte, so it
        // causes no false hit.
        if ((v - kOnes) & ~v & kHighs)
            return true;
    }
    // The last bytes, seven at most, are checked singly: 19 bytes take two rounds and leave three.
    // With size 0 the answer is false.
    return std::find(p, end, uint8_t{0}) != end;
}
