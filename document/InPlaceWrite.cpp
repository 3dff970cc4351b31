// Writing a file in place behind a copy of its old text and a record of the unfinished write.
#include "document/InPlaceWrite.h"
#include <shlobj.h>
#include <vector>
#include "base/TempFiles.h"
#include "document/IQVDocumentHost.h"
#include "document/UnfinishedSaves.h"

namespace {

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = GetLastError();
    return error ? error : fallback;
}

}  // namespace

DWORD CopyBytesInPlace(const std::wstring& source, const std::wstring& target)
{
    Handle in, out;
    in.h = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
    if (in.h == INVALID_HANDLE_VALUE)
        return LastErrorOr(ERROR_OPEN_FAILED);
    out.h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out.h == INVALID_HANDLE_VALUE)
        return LastErrorOr(ERROR_OPEN_FAILED);
    if (!SetEndOfFile(out.h))
        return LastErrorOr(ERROR_WRITE_FAULT);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return LastErrorOr(ERROR_READ_FAULT);
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(out.h, buffer.data(), got, &put, nullptr) || put != got)
            return LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (!FlushFileBuffers(out.h))
        return LastErrorOr(ERROR_WRITE_FAULT);
    return ERROR_SUCCESS;
}

DWORD WriteFileInPlace(const std::wstring& target, const QV_FILE_DIGEST& fresh, const std::function<DWORD()>& write,
                       std::wstring& keptCopy)
{
    keptCopy.clear();
    IQVDocumentHost* host = GetDocumentHost();
    const std::wstring folder = host->GetSettingsFolder() + L"Temp";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    std::wstring aside;
    SetLastError(ERROR_SUCCESS);
    if (!host->CreateTempFile(folder, L"vmo", &aside))
        return LastErrorOr(ERROR_CANNOT_MAKE);
    const auto dropAside = [&aside] {
        DeleteFileW(aside.c_str());
        ReleaseProgramTempFile(aside);
    };
    if (!CopyFileW(target.c_str(), aside.c_str(), FALSE)) {
        const DWORD error = LastErrorOr(ERROR_READ_FAULT);
        dropAside();
        return error;
    }
    // The copy takes the target's attributes with its bytes: a read-only mark would keep it from
    // being deleted once the write is done or undone, and it would stay behind unlisted.
    SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The record makes the next start offer the copy back; without it the file is not cut. Until
    // it is written the copy stays a listed temporary file, which the next start removes: a run
    // killed before then had not touched the file yet. It also holds what the file will hold
    // once the write is whole: a write killed after it finished is then told from one killed
    // half-way.
    QV_UNFINISHED_SAVE record;
    record.process = GetCurrentProcessId();
    record.started = GetProcessStartTime(record.process);
    record.target = target;
    record.copy = aside;
    record.fresh = fresh;
    record.knowsFresh = true;
    SetLastError(ERROR_SUCCESS);
    if (!ReadFileDigest(aside, &record.old) || !WriteUnfinishedSave(record)) {
        const DWORD error = LastErrorOr(ERROR_WRITE_FAULT);
        dropAside();
        return error;
    }
    // From here on the copy may be the only whole old text: it is the record's, no longer a
    // temporary file the next start's clean-up may take.
    ReleaseProgramTempFile(aside);
    // The copy goes before its record: a run killed between the two leaves a record whose file
    // holds its new text, which the next start forgets without a word.
    const auto forgetAside = [&aside] {
        DeleteFileW(aside.c_str());
        RemoveUnfinishedSave(aside);
    };
    DWORD error = write();
    QV_FILE_DIGEST now;
    const bool read = ReadFileDigest(target, &now);
    if (error == ERROR_SUCCESS) {
        if (read && now == fresh) {
            forgetAside();
            return ERROR_SUCCESS;
        }
        // Written without a complaint, yet the file does not read back as meant.
        error = read ? ERROR_WRITE_FAULT : LastErrorOr(ERROR_READ_FAULT);
    }
    // A target that could not be opened (another program holds it) was never cut: it keeps its
    // bytes and attributes, and the copy is no one's only old text.
    if (read && now == record.old) {
        forgetAside();
        return error;
    }
    // The old bytes go back into the same file, so that every name shows them again.
    if (CopyBytesInPlace(aside, target) == ERROR_SUCCESS && ReadFileDigest(target, &now) && now == record.old)
        forgetAside();
    else
        keptCopy = aside;  // the old text is now only there, and the next start offers it back
    return error;
}
