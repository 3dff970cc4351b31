// The update archive's signature: only a whole signature by the trusted key over these very
// bytes verifies; a missing, cut, long, damaged or other key's signature, or one changed archive
// byte, is refused. Signatures of tools/update-sign.sh (openssl) verify with the system's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helper/UpdateSignature.h"
#include "tests/helper/TestSigner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

using helper::QV_SIGNATURE_CHECK;

namespace {

QV_SIGNATURE_CHECK Check(const std::wstring& archive, const helper::QV_SIGNING_KEY& key)
{
    HANDLE file = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QV_SIGNATURE_CHECK::Malformed;
    const QV_SIGNATURE_CHECK result = helper::CheckArchiveSignature(file, archive + helper::kSignatureSuffix, key);
    CloseHandle(file);
    return result;
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(UpdateSignature, OnlyAWholeSignatureOfTheTrustedKeyOverTheseBytesVerifies)
{
    const TestSigner& signer = TestSigner::Get();
    ASSERT_TRUE(signer.Ready());
    ScratchFolder scratch;
    const std::wstring archive = scratch / L"u.zip";
    const std::string bytes(70000, 'z');
    ASSERT_TRUE(WriteFileBytes(archive, bytes));
    const std::vector<uint8_t> good = signer.SignFileBytes(archive);
    ASSERT_EQ(good.size(), helper::kSignatureBytes);
    std::vector<uint8_t> flipped = good;
    flipped[40] ^= 1;
    const std::string zeros(helper::kSignatureBytes, '\0');
    struct Case {
        const char* what;
        std::string signature;  // written as "<archive>.sig"
        bool write;
        QV_SIGNATURE_CHECK expected;
    } cases[] = {
        {"good", Text(good), true, QV_SIGNATURE_CHECK::Valid},
        {"missing", "", false, QV_SIGNATURE_CHECK::Missing},
        {"empty", "", true, QV_SIGNATURE_CHECK::Malformed},
        {"truncated", Text(good).substr(0, helper::kSignatureBytes - 1), true, QV_SIGNATURE_CHECK::Malformed},
        {"one byte more", Text(good) + "\n", true, QV_SIGNATURE_CHECK::Malformed},
        {"oversized", Text(good) + std::string(1 << 20, 'x'), true, QV_SIGNATURE_CHECK::Malformed},
        {"a bit changed", Text(flipped), true, QV_SIGNATURE_CHECK::Invalid},
        {"zeros", zeros, true, QV_SIGNATURE_CHECK::Invalid},
    };
    for (const auto& c : cases) {
        DeleteFileW((archive + helper::kSignatureSuffix).c_str());
        if (c.write) {
            ASSERT_TRUE(WriteFileBytes(archive + helper::kSignatureSuffix, c.signature)) << c.what;
        }
        EXPECT_EQ(Check(archive, signer.Key()), c.expected) << c.what;
    }
    // A good signature, but not by the key that is trusted: the shipped helper's own key refuses
    // what the test key signed.
    ASSERT_TRUE(WriteFileBytes(archive + helper::kSignatureSuffix, Text(good)));
    EXPECT_EQ(Check(archive, helper::ReleaseSigningKey()), QV_SIGNATURE_CHECK::Invalid);
    // One byte of the archive changed, anywhere.
    for (size_t at : {size_t(0), bytes.size() / 2, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] = 'y';
        ASSERT_TRUE(WriteFileBytes(archive, changed));
        EXPECT_EQ(Check(archive, signer.Key()), QV_SIGNATURE_CHECK::Invalid) << at;
    }
    ASSERT_TRUE(WriteFileBytes(archive, bytes + "z"));
    EXPECT_EQ(Check(archive, signer.Key()), QV_SIGNATURE_CHECK::Invalid);
}

// A file signed by tools/update-sign.sh with a throwaway key (tests/data/update/signed; its
// public key beside it): the script's form is the one the helper reads.
TEST(UpdateSignature, TheSigningScriptsSignatureVerifies)
{
    const std::wstring folder = std::wstring(VEMO_TEST_DATA) + L"/update/signed/";
    std::string point;
    ASSERT_TRUE(ReadFileInto(folder + L"public.key", point));
    ASSERT_EQ(point.size(), 64u);
    helper::QV_SIGNING_KEY key;
    memcpy(key.point, point.data(), sizeof key.point);
    EXPECT_EQ(Check(folder + L"signed.bin", key), QV_SIGNATURE_CHECK::Valid);
    EXPECT_EQ(Check(folder + L"signed.bin", helper::ReleaseSigningKey()), QV_SIGNATURE_CHECK::Invalid);
    ScratchFolder scratch;
    std::string bytes;
    ASSERT_TRUE(ReadFileInto(folder + L"signed.bin", bytes));
    bytes[3] ^= 0x20;
    ASSERT_TRUE(WriteFileBytes(scratch / L"signed.bin", bytes));
    ASSERT_TRUE(CopyFileW((folder + L"signed.bin.sig").c_str(), (scratch / L"signed.bin.sig").c_str(), FALSE));
    EXPECT_EQ(Check(scratch / L"signed.bin", key), QV_SIGNATURE_CHECK::Invalid);
}

// A ".sig" that names a pipe whose server never writes is refused at once, not waited on: the
// elevated helper would hold every later update while it waits.
TEST(UpdateSignature, ASignatureThatIsNoDiskFileIsRefusedAtOnce)
{
    const std::wstring name = L"\\\\.\\pipe\\vemo-test-sig-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                     nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> signature;
    EXPECT_EQ(helper::ReadSignatureFile(name, &signature), QV_SIGNATURE_CHECK::Malformed);
    EXPECT_TRUE(signature.empty());
    CloseHandle(server);
}

}  // namespace
