// Whole-file reads and replacing writes of the customisation files.
#include "base/CustomFileIO.h"

#include <windows.h>

#include "base/FileInPlace.h"
#include "base/TempFiles.h"

namespace {

// The separator is dropped: "C:\menus\a.txt" gives "C:\menus", and a bare "a.txt" gives ".", the
// current folder.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

bool WriteAll(HANDLE h, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 256 MB: 600 MB
        // is written as 256, 256 and 88.
        DWORD chunk = size > 0x10000000 ? 0x10000000 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr) || written != chunk) return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& data, size_t maxBytes, bool shareRead)
{
    // Sharing delete lets a writer replace the file while it is read (this handle keeps the old one).
    ScopedFileHandle f(CreateFileW(path.c_str(), GENERIC_READ, shareRead ? FILE_SHARE_READ | FILE_SHARE_DELETE : 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    LARGE_INTEGER size;
    // Checked before the buffer is sized, so maxBytes also bounds the allocation; a file of
    // exactly maxBytes is accepted.
    if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart < 0 || uint64_t(size.QuadPart) > maxBytes) return false;
    data.resize(size_t(size.QuadPart));
    size_t got = 0;
    while (got < data.size()) {
        DWORD want = DWORD(std::min<size_t>(data.size() - got, 0x10000000));
        DWORD read = 0;
        if (!ReadFile(f.Get(), data.data() + got, want, &read, nullptr)) return false;
        if (read == 0) break;  // the file shrank meanwhile: take what is there
        got += read;
    }
    data.resize(got);
    return true;
}

std::wstring MakeSiblingTempFile(const std::wstring& path)
{
    DWORD attr = GetFileAttributesW(path.c_str());
    // A target that does not exist yet passes this test, so new files can be made.
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return std::wstring();
    std::wstring temp;
    // The folder is that of the file behind any links, because CommitTempFile renames onto that
    // file and a rename cannot cross volumes.
    if (!CreateProgramTempFile(FolderOf(FileBehindLinks(path)), L"qvt", temp)) return std::wstring();
    return temp;
}

bool CommitTempFile(const std::wstring& temp, const std::wstring& path)
{
    const bool ok = MoveFileIntoPlace(temp, FileBehindLinks(path)) == ERROR_SUCCESS;
    if (ok)
        ReleaseProgramTempFile(temp);
    else
        DiscardTempFile(temp);
    return ok;
}

bool ReplaceFileContents(const std::wstring& path, const void* data, size_t size)
{
    std::wstring temp = MakeSiblingTempFile(path);
    if (temp.empty()) return false;
    bool ok;
    {
        ScopedFileHandle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The order matters: flushing needs the open handle, and a failed close counts as a failed
        // write. The file is opened without sharing, so it must be closed before the move or the
        // delete below; after an earlier failure the end of this block closes it.
        ok = f.Valid() && WriteAll(f.Get(), data, size) && FlushFileBuffers(f.Get()) && f.Close();
    }
    if (!ok) {
        DiscardTempFile(temp);
        return false;
    }
    return CommitTempFile(temp, path);
}

void DiscardTempFile(const std::wstring& temp)
{
    // A file that is already gone counts as deleted; after any other failure the name is not
    // released.
    if (DeleteFileW(temp.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) ReleaseProgramTempFile(temp);
}
