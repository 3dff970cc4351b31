// The update archive's download: the address the editor handed over, a status of 200 and the
// whole announced length, stored under a fixed name and kept only when its SHA-256 is the one
// the version file gave. Blocking; runs on the helper's main thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace helper {

// The name the downloaded archive is stored under in the work folder, whatever the address says.
constexpr wchar_t kUpdateArchiveName[] = L"Update.zip";
// A body beyond this is no update archive of this program.
constexpr uint64_t kMaxArchiveBytes = 256ULL << 20;

enum class QV_DOWNLOAD_RESULT {
    Done,
    Failed,     // no connection, another status than 200, a cut or failed read, or a write error
    WrongHash,  // the archive arrived whole but is not the one the version file names
};

// The SHA-256 of a file in lower-case hexadecimal; empty when it cannot be read.
std::wstring FileSha256(const std::wstring& path);
// The same of a file the caller holds open, read from its start.
std::wstring FileSha256(HANDLE file);

// Downloads `url` to `file` (through a ".part" file beside it, so that a failed download leaves
// no archive behind) and checks it against `sha256`.
QV_DOWNLOAD_RESULT DownloadUpdateArchive(const std::wstring& url, const std::wstring& sha256,
                                         const std::wstring& file, const std::wstring& userAgent);

// What came of the signature's download.
enum class QV_SIGNATURE_DOWNLOAD {
    Done,         // a signature's worth of bytes arrived whole and is at `file`
    NotASignature,  // the server answered with a body of another size (a portal's or proxy's page): no signature came
    Missing,      // the server says it has none at that address (404 or 410)
    Failed,       // no answer, another error status, a cut connection, or `file` could not be written
};

// Downloads the archive's signature from `url` to `file` (status 200, at most a signature's size
// and one byte). A file from before is deleted first (Failed when it cannot be); unless Done, no
// file is left at `file`.
QV_SIGNATURE_DOWNLOAD DownloadUpdateSignature(const std::wstring& url, const std::wstring& file,
                                              const std::wstring& userAgent);

}  // namespace helper
