// Checking the update archive's signature with the system's crypto calls (CNG).
#include "helper/UpdateSignature.h"

#include <bcrypt.h>

namespace helper {
namespace {

// A development key: replace it with the release pair made offline before the first release (see
// README, "For developers"); archives signed with the development key are never published.
constexpr QV_SIGNING_KEY kReleaseKey = {{
    // X
    0x18, 0x22, 0x51, 0xf9, 0xf8, 0x2f, 0x49, 0x42, 0xba, 0x32, 0x4f, 0xf9, 0x42, 0xf9, 0xf4, 0x80,
    0x4f, 0x1d, 0xc4, 0xd0, 0xe1, 0x19, 0x32, 0xc5, 0x3c, 0xee, 0x42, 0x67, 0x2f, 0x00, 0xd8, 0x94,
    // Y
    0x49, 0x55, 0x56, 0x87, 0x8e, 0xf2, 0xef, 0x72, 0xbe, 0x71, 0x21, 0x54, 0x04, 0xb7, 0xd9, 0x8d,
    0x71, 0xbc, 0x01, 0x69, 0x16, 0xb6, 0x63, 0xf2, 0x07, 0x47, 0x51, 0x3f, 0x2a, 0xc4, 0xf9, 0xc3,
}};

// An NTSTATUS is signed and error codes have the top bit set, so 0xC000000D is negative and fails,
// while zero and the informational codes above it pass.
bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

// Owns one algorithm provider for a scope. A failed open leaves the handle null, so callers test
// get() before use. Keys and hashes made from the provider are destroyed before this object closes
// it.
class Algorithm {
public:
    Algorithm(LPCWSTR name)
    {
        if (!Succeeded(BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, 0)))
            m_handle = nullptr;
    }
    ~Algorithm()
    {
        if (m_handle)
            BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    // A copy would close the same handle a second time.
    Algorithm(const Algorithm&) = delete;
    Algorithm& operator=(const Algorithm&) = delete;
    BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

}  // namespace

const QV_SIGNING_KEY& ReleaseSigningKey()
{
    return kReleaseKey;
}

QV_SIGNATURE_CHECK ReadSignatureFile(const std::wstring& path, std::vector<uint8_t>* signature)
{
    // Cleared first, so that every failing return leaves the caller an empty signature.
    signature->clear();
    // Sharing for reading only makes the open fail while another handle has the file open for
    // writing; that answers Malformed, not Missing.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? QV_SIGNATURE_CHECK::Missing
                                                                              : QV_SIGNATURE_CHECK::Malformed;
    }
    // Only a file on a disk: a pipe or a device could keep the read waiting for ever.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return QV_SIGNATURE_CHECK::Malformed;
    }
    // One byte more than a signature tells a file that is too long from one that fits.
    uint8_t bytes[kSignatureBytes + 1];
    DWORD total = 0;
    bool ok = true;
    // One read may bring fewer bytes than asked for, so the loop goes on to the file's end or a
    // full buffer. A file of 64 bytes ends with total 64 after a read of 0; one of 1000 bytes
    // stops at 65 and is refused below.
    while (total < sizeof bytes) {
        DWORD got = 0;
        if (!ReadFile(file, bytes + total, static_cast<DWORD>(sizeof bytes - total), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    CloseHandle(file);
    if (!ok || total != kSignatureBytes)
        return QV_SIGNATURE_CHECK::Malformed;
    signature->assign(bytes, bytes + kSignatureBytes);
    // Valid here says only that the length is right; nothing has been verified yet.
    return QV_SIGNATURE_CHECK::Valid;
}

bool VerifyDigestSignature(const uint8_t (&digest)[32], const std::vector<uint8_t>& signature,
                           const QV_SIGNING_KEY& key)
{
    // Must come before the copy below, which takes kSignatureBytes from the vector whatever its
    // size.
    if (signature.size() != kSignatureBytes)
        return false;
    Algorithm ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
    if (!ecdsa.get())
        return false;
    // The import expects one block: the 8-byte header, whose 32 is the length of one coordinate,
    // then X and Y, 72 bytes in all.
    uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + sizeof key.point];
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    memcpy(blob, &header, sizeof header);
    memcpy(blob + sizeof header, key.point, sizeof key.point);
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (!Succeeded(BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &handle, blob,
                                       static_cast<ULONG>(sizeof blob), 0)))
        return false;
    // The call takes its inputs as writable pointers but only reads them.
    uint8_t hash[32];
    uint8_t value[kSignatureBytes];
    memcpy(hash, digest, sizeof hash);
    memcpy(value, signature.data(), sizeof value);
    const NTSTATUS status = BCryptVerifySignature(handle, nullptr, hash, sizeof hash, value, sizeof value, 0);
    BCryptDestroyKey(handle);
    // Compared with zero instead of using Succeeded, so that no other non-negative status can pass
    // for a match.
    return status == 0;
}

// Moves the caller's file pointer and leaves the handle open. The digest may be used only after
// true.
bool FileSha256Digest(HANDLE file, uint8_t (&digest)[32])
{
    Algorithm sha256(BCRYPT_SHA256_ALGORITHM);
    BCRYPT_HASH_HANDLE hash = nullptr;
    LARGE_INTEGER start{};
    // The hash is created last, so this early return has none to destroy.
    if (!sha256.get() || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !Succeeded(BCryptCreateHash(sha256.get(), &hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    std::vector<uint8_t> buffer(65536);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // Only the bytes just read are hashed: 150000 bytes come as 65536, 65536 and 18928 at most
        // per read.
        if (!Succeeded(BCryptHashData(hash, buffer.data(), got, 0))) {
            ok = false;
            break;
        }
    }
    ok = ok && Succeeded(BCryptFinishHash(hash, digest, sizeof digest, 0));
    BCryptDestroyHash(hash);
    return ok;
}

QV_SIGNATURE_CHECK CheckArchiveSignature(HANDLE archive, const std::wstring& signaturePath,
                                         const QV_SIGNING_KEY& key)
{
    std::vector<uint8_t> signature;
    // Read before the archive is hashed, so a missing or malformed signature costs no pass over a
    // large file.
    const QV_SIGNATURE_CHECK read = ReadSignatureFile(signaturePath, &signature);
    if (read != QV_SIGNATURE_CHECK::Valid)
        return read;
    uint8_t digest[32];
    // A failed read of the archive or a failed crypto call also answers Invalid.
    if (!FileSha256Digest(archive, digest) || !VerifyDigestSignature(digest, signature, key))
        return QV_SIGNATURE_CHECK::Invalid;
    return QV_SIGNATURE_CHECK::Valid;
}

}  // namespace helper
