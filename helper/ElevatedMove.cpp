// The elevated file move: argument, source and target checks, the block copy and the replacement.
#include "helper/ElevatedMove.h"

#include <cwctype>
#include <vector>
#include "base/CustomFileIO.h"
#include "base/Folders.h"
#include "base/Utility.h"

namespace helper {

namespace {

std::wstring StripQuotes(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L'"');
    if (b == std::wstring::npos)
        return std::wstring();
    return s.substr(b, s.find_last_not_of(L'"') - b + 1);
}

std::wstring FullPath(const std::wstring& path)
{
    DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(n);
    DWORD got = GetFullPathNameW(path.c_str(), n, buffer.data(), nullptr);
    if (got == 0 || got >= n)
        return std::wstring();
    return std::wstring(buffer.data(), got);
}

// The editor names its temporary file with GetTempFileName and the prefix "auc": "auc", a
// hexadecimal number, ".tmp".
bool IsEditorTempFile(const std::wstring& source, const std::wstring& settingsFolder)
{
    const std::wstring tempFolder = FullPath(settingsFolder + L"Temp");
    if (tempFolder.empty() || !SamePath(GetFileFolder(source), tempFolder))
        return false;
    const std::wstring name = source.substr(source.rfind(L'\\') + 1);
    return name.size() > 7 && StartsWithAsciiNoCase(name, L"auc") &&
           EqualsAsciiNoCase(std::wstring_view(name).substr(name.size() - 4), L".tmp");
}

// The path a handle's file really has, links and junctions resolved; empty when unknown.
std::wstring FinalPath(HANDLE h)
{
    DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
    if (n == 0)
        return std::wstring();
    std::vector<wchar_t> buffer(n + 1);
    DWORD got = GetFinalPathNameByHandleW(h, buffer.data(), n + 1, FILE_NAME_NORMALIZED);
    if (got == 0 || got > n)
        return std::wstring();
    return std::wstring(buffer.data(), got);
}

// Opens a folder itself, a link or junction as the link and not what it points to. The folder
// cannot be renamed or removed while the handle is open.
ScopedFileHandle OpenFolder(const std::wstring& folder, bool followLink)
{
    return ScopedFileHandle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                        nullptr));
}

bool IsPlain(HANDLE h, bool folder, BY_HANDLE_FILE_INFORMATION* info)
{
    return GetFileInformationByHandle(h, info) && !(info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           !!(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == folder;
}

// The settings folder's "Temp" folder opened and checked: a real folder, no link or junction,
// that is where the settings folder says. Its final path, or empty when refused.
std::wstring CheckTempFolder(const std::wstring& settingsFolder, ScopedFileHandle& folder)
{
    const std::wstring path = FullPath(settingsFolder + L"Temp");
    ScopedFileHandle settings = OpenFolder(settingsFolder, true);
    folder = OpenFolder(path, false);
    BY_HANDLE_FILE_INFORMATION info;
    if (!settings.Valid() || !folder.Valid() || !IsPlain(folder.Get(), true, &info))
        return std::wstring();
    const std::wstring settingsFinal = FinalPath(settings.Get());
    const std::wstring final = FinalPath(folder.Get());
    if (settingsFinal.empty() || !SamePath(final, settingsFinal + (settingsFinal.back() == L'\\' ? L"" : L"\\") + L"Temp"))
        return std::wstring();
    return final;
}

// A full path on a drive or a share, naming a regular file or a new name in an existing folder.
bool IsAllowedTarget(const std::wstring& target)
{
    const bool drive = target.size() > 3 && std::iswalpha(target[0]) && target[1] == L':' && target[2] == L'\\';
    const bool share = target.size() > 2 && target[0] == L'\\' && target[1] == L'\\' && target[2] != L'?' &&
                       target[2] != L'.';
    // Device names come back from GetFullPathName as "\\.\NUL"; a second colon names a stream.
    if ((!drive && !share) || target.find(L':', 2) != std::wstring::npos || target.back() == L'\\')
        return false;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    const DWORD folder = GetFileAttributesW(GetFileFolder(target).c_str());
    return folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies in blocks of 10240 bytes until a read gives nothing; a short write is continued.
bool CopyBlocks(HANDLE in, HANDLE out)
{
    std::vector<char> block(10240);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
            return false;
        if (got == 0)
            return true;
        for (DWORD done = 0; done < got;) {
            DWORD put = 0;
            if (!WriteFile(out, block.data() + done, got - done, &put, nullptr) || put == 0)
                return false;
            done += put;
        }
    }
}

}  // namespace

bool ParseMoveFileArgument(const std::wstring& argument, QV_MOVE_PATHS& paths)
{
    size_t sourceEnd;
    if (!argument.empty() && argument[0] == L'"') {
        size_t close = argument.find(L'"', 1);
        if (close == std::wstring::npos)
            return false;
        sourceEnd = close + 1;
    } else {
        sourceEnd = argument.find(L' ');
    }
    if (sourceEnd >= argument.size() || argument[sourceEnd] != L' ')
        return false;
    paths.source = StripQuotes(argument.substr(0, sourceEnd));
    paths.target = StripQuotes(argument.substr(sourceEnd + 1));
    return !paths.source.empty() && !paths.target.empty();
}

bool ReplaceThroughTemp(const std::wstring& target, const std::function<bool(HANDLE)>& write)
{
    const std::wstring temp = MakeSiblingTempFile(target);
    if (temp.empty())
        return false;
    bool written;
    {
        ScopedFileHandle out(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
        written = out.Valid() && write(out.Get()) && FlushFileBuffers(out.Get()) && out.Close();
    }
    if (!written) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return CommitTempFile(temp, target);
}

QV_MOVE_RESULT MoveFileByCopy(const std::wstring& source, const std::wstring& target,
                              const std::wstring& settingsFolder)
{
    const std::wstring from = FullPath(source);
    if (from.empty() || !IsEditorTempFile(from, settingsFolder))
        return QV_MOVE_RESULT::SourceRefused;
    const std::wstring to = FullPath(target);
    if (to.empty() || !IsAllowedTarget(to) || SamePath(from, to))
        return QV_MOVE_RESULT::TargetRefused;
    // A "Temp" folder that is a link or junction (which any user can make) would hand over the
    // files of the folder it points to. The folder stays open, so it cannot be swapped while
    // the file in it is opened and checked.
    ScopedFileHandle folder;
    const std::wstring tempFolder = CheckTempFolder(settingsFolder, folder);
    if (tempFolder.empty())
        return QV_MOVE_RESULT::TempFolderRefused;
    // Opened without following a link, and kept open without sharing writes, so the file that
    // was checked is the file that is copied and then deleted through the same handle.
    ScopedFileHandle in(CreateFileW(from.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.Valid())
        return QV_MOVE_RESULT::Failed;
    BY_HANDLE_FILE_INFORMATION info;
    const std::wstring name = from.substr(from.rfind(L'\\') + 1);
    if (!IsPlain(in.Get(), false, &info) || info.nNumberOfLinks != 1 ||
        !SamePath(FinalPath(in.Get()), tempFolder + L"\\" + name))
        return QV_MOVE_RESULT::SourceRefused;
    if (!ReplaceThroughTemp(to, [&](HANDLE out) { return CopyBlocks(in.Get(), out); }))
        return QV_MOVE_RESULT::Failed;
    // The target holds the new text now; a source that stays behind is the editor's to remove.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(in.Get(), FileDispositionInfo, &disposition, sizeof disposition);
    return QV_MOVE_RESULT::Moved;
}

}  // namespace helper
