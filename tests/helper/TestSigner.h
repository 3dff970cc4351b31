// A signing key pair made when a test program runs (never the release key), and signatures of
// update archives made with it, as tools/update-sign.sh makes them with the release key: "<file>.sig"
// beside the file, r and s of ECDSA P-256 over the file's SHA-256. Made once per program on first
// use; only read afterwards, from any thread.
#pragma once
#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <string>
#include <vector>

#include "helper/UpdateSignature.h"
#include "tests/helper/ZipFixture.h"

class TestSigner {
public:
    static const TestSigner& Get()
    {
        static const TestSigner signer;
        return signer;
    }
    bool Ready() const { return m_key != nullptr; }
    const helper::QV_SIGNING_KEY& Key() const { return m_public; }

    // The signature of bytes whose SHA-256 is `digest`; empty when the system could not sign.
    std::vector<uint8_t> SignDigest(const uint8_t (&digest)[32]) const
    {
        std::vector<uint8_t> signature(helper::kSignatureBytes);
        uint8_t hash[32];
        memcpy(hash, digest, sizeof hash);
        ULONG size = 0;
        if (!m_key || BCryptSignHash(m_key, nullptr, hash, sizeof hash, signature.data(),
                                     static_cast<ULONG>(signature.size()), &size, 0) != 0 ||
            size != signature.size())
            signature.clear();
        return signature;
    }
    std::vector<uint8_t> SignFileBytes(const std::wstring& path) const
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return {};
        uint8_t digest[32];
        const bool hashed = helper::FileSha256Digest(file, digest);
        CloseHandle(file);
        return hashed ? SignDigest(digest) : std::vector<uint8_t>();
    }
    // Writes "<path>.sig".
    bool SignFile(const std::wstring& path) const
    {
        const std::vector<uint8_t> signature = SignFileBytes(path);
        return !signature.empty() && WriteSignature(path + helper::kSignatureSuffix, signature);
    }
    static bool WriteSignature(const std::wstring& path, const std::vector<uint8_t>& bytes)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD put = 0;
        const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                        put == bytes.size();
        return CloseHandle(file) && ok;
    }

private:
    TestSigner()
    {
        if (BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0)
            return;
        BCRYPT_KEY_HANDLE key = nullptr;
        if (BCryptGenerateKeyPair(m_algorithm, &key, 256, 0) != 0)
            return;
        uint8_t blob[sizeof(BCRYPT_ECCKEY_BLOB) + sizeof m_public.point];
        ULONG size = 0;
        if (BCryptFinalizeKeyPair(key, 0) != 0 ||
            BCryptExportKey(key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0) != 0 ||
            size != sizeof blob) {
            BCryptDestroyKey(key);
            return;
        }
        memcpy(m_public.point, blob + sizeof(BCRYPT_ECCKEY_BLOB), sizeof m_public.point);
        m_key = key;
    }
    ~TestSigner()
    {
        if (m_key)
            BCryptDestroyKey(m_key);
        if (m_algorithm)
            BCryptCloseAlgorithmProvider(m_algorithm, 0);
    }

    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
    helper::QV_SIGNING_KEY m_public{};
};

// An update archive and its signature by the test key.
inline bool WriteSignedZip(const std::wstring& path, const ZipEntries& entries)
{
    return WriteZip(path, entries) && TestSigner::Get().SignFile(path);
}
