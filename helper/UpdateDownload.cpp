// The update archive's download and its SHA-256 check.
#include "helper/UpdateDownload.h"

#include <vector>

#include "base/HttpGet.h"
#include "helper/UpdateSignature.h"

namespace helper {

// Fetches an update's archive and its signature over HTTP, accepting status 200 alone, and turns
// files into SHA-256 text. The archive streams into a ".part" file, which is closed, hashed and
// renamed to its final name only when the hash matches, so a failed download leaves an earlier
// archive in place. The signature is gathered in memory and written only when its length is
// exactly kSignatureBytes.
std::wstring FileSha256(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::wstring text = FileSha256(file);
    CloseHandle(file);
    return text;
}

// Gives 64 lower-case hex digits, or empty text when the digest fails. The handle stays open for
// the caller to close.
std::wstring FileSha256(HANDLE file)
{
    uint8_t digest[32];
    if (!FileSha256Digest(file, digest))
        return {};
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (uint8_t b : digest) {
        // High half first: 0x3C gives "3", then "c".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

QV_DOWNLOAD_RESULT DownloadUpdateArchive(const std::wstring& url, const std::wstring& sha256,
                                         const std::wstring& file, const std::wstring& userAgent)
{
    // The same folder keeps the final rename on one volume, as MoveFileExW without
    // MOVEFILE_COPY_ALLOWED needs.
    const std::wstring part = file + L".part";
    HANDLE out = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return QV_DOWNLOAD_RESULT::Failed;
    QV_HTTP_REQUEST request;
    request.url = url;
    request.userAgent = userAgent;
    // One byte past the cap tells a body that is too large from one that fits exactly.
    request.maxBytes = kMaxArchiveBytes + 1;
    QV_HTTP_RESULT got = HttpGet(request, [](DWORD status) { return status == 200; },
                                 [out](const uint8_t* bytes, size_t size) {
                                     DWORD put = 0;
                                     return WriteFile(out, bytes, static_cast<DWORD>(size), &put, nullptr) &&
                                            put == size;
                                 });
    // Both run whatever the download gave: the handle shares nothing, so the part file can be
    // neither deleted nor reopened for hashing until it is closed.
    const bool flushed = FlushFileBuffers(out) != FALSE;
    const bool closed = CloseHandle(out) != FALSE;
    if (got.outcome != QV_HTTP_OUTCOME::Done || got.bytes > kMaxArchiveBytes || !flushed || !closed) {
        DeleteFileW(part.c_str());
        return QV_DOWNLOAD_RESULT::Failed;
    }
    // The comparison is exact, so the expected hash must be in lower case. A part file that can't
    // be read gives empty text and ends here too.
    if (FileSha256(part) != sha256) {
        DeleteFileW(part.c_str());
        return QV_DOWNLOAD_RESULT::WrongHash;
    }
    if (!MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(part.c_str());
        return QV_DOWNLOAD_RESULT::Failed;
    }
    return QV_DOWNLOAD_RESULT::Done;
}

QV_SIGNATURE_DOWNLOAD DownloadUpdateSignature(const std::wstring& url, const std::wstring& file,
                                              const std::wstring& userAgent)
{
    // An earlier signature goes first, so that no failure below leaves it beside a newer archive.
    // Having none to delete is fine.
    if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return QV_SIGNATURE_DOWNLOAD::Failed;
    std::vector<uint8_t> body;
    QV_HTTP_REQUEST request;
    request.url = url;
    request.userAgent = userAgent;
    // One byte past a signature: a longer body is no signature, and is not read on.
    request.maxBytes = kSignatureBytes + 1;
    QV_HTTP_RESULT got = HttpGet(request, [](DWORD status) { return status == 200; },
                                 [&body](const uint8_t* bytes, size_t size) {
                                     body.insert(body.end(), bytes, bytes + size);
                                     // The bytes are appended before this check, so a refused body
                                     // is longer than kSignatureBytes, which tooLong relies on.
                                     return body.size() <= kSignatureBytes;
                                 });
    const bool tooLong = got.outcome == QV_HTTP_OUTCOME::SinkRefused && body.size() > kSignatureBytes;
    if (tooLong || (got.outcome == QV_HTTP_OUTCOME::Done && body.size() != kSignatureBytes))
        return QV_SIGNATURE_DOWNLOAD::NotASignature;
    // These two statuses mean the server has no signature; another one, such as 500, counts as
    // Failed.
    if (got.outcome == QV_HTTP_OUTCOME::BadStatus && (got.status == 404 || got.status == 410))
        return QV_SIGNATURE_DOWNLOAD::Missing;
    if (got.outcome != QV_HTTP_OUTCOME::Done)
        return QV_SIGNATURE_DOWNLOAD::Failed;
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return QV_SIGNATURE_DOWNLOAD::Failed;
    DWORD put = 0;
    const bool written = WriteFile(out, body.data(), static_cast<DWORD>(body.size()), &put, nullptr) &&
                         put == body.size();
    const bool closed = CloseHandle(out) != FALSE;
    // A partly written signature is removed, after the close that makes deleting possible.
    if (!written || !closed) {
        DeleteFileW(file.c_str());
        return QV_SIGNATURE_DOWNLOAD::Failed;
    }
    return QV_SIGNATURE_DOWNLOAD::Done;
}

}  // namespace helper
