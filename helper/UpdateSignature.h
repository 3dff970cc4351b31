// The update archive's signature: ECDSA on the P-256 curve over the archive's SHA-256, made by
// the releaser's private key (tools/update-sign.sh) and checked here, with the system's crypto
// calls, against the public key built into the helper. The signature lies beside the archive as
// "<archive>.sig": the values r and s, 32 bytes each, big-endian. No shared state; any thread.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace helper {

// A public key: the curve point's X then Y, 32 bytes each, big-endian.
struct QV_SIGNING_KEY {
    uint8_t point[64];
};

constexpr wchar_t kSignatureSuffix[] = L".sig";
constexpr size_t kSignatureBytes = 64;

// The key the releases are signed with; the only key the shipped helper trusts.
const QV_SIGNING_KEY& ReleaseSigningKey();

enum class QV_SIGNATURE_CHECK {
    Valid,
    Missing,    // no signature file
    Malformed,  // not exactly kSignatureBytes, or unreadable
    Invalid,    // does not verify: another key, or the archive is not the one signed
};

// Reads a signature file: at most kSignatureBytes + 1 bytes are read, so a larger file is
// Malformed without being read whole.
QV_SIGNATURE_CHECK ReadSignatureFile(const std::wstring& path, std::vector<uint8_t>* signature);

// True when `signature` is the key's signature of the SHA-256 `digest`.
bool VerifyDigestSignature(const uint8_t (&digest)[32], const std::vector<uint8_t>& signature,
                           const QV_SIGNING_KEY& key);

// The SHA-256 of a file the caller holds open, read from its start.
bool FileSha256Digest(HANDLE file, uint8_t (&digest)[32]);

// Checks the archive held open by `archive` against the signature in the file `signaturePath`.
QV_SIGNATURE_CHECK CheckArchiveSignature(HANDLE archive, const std::wstring& signaturePath,
                                         const QV_SIGNING_KEY& key);

}  // namespace helper
