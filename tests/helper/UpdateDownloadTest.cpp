// The archive's download from a local server: kept only whole, with status 200 and the right
// SHA-256; every failure leaves no archive behind.
#include <gtest/gtest.h>

#include "helper/UpdateDownload.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScratchFolder.h"

using helper::DownloadUpdateArchive;
using helper::FileSha256;
using helper::QV_DOWNLOAD_RESULT;

namespace {

// Checks the file hashing against known SHA-256 values, then uses it to compute the hash the
// download test expects. That test fetches from one local server into one target path and looks at
// the disk after each attempt, so both the result code and the files left behind count.
TEST(UpdateDownload, FileHashes)
{
    ScratchFolder scratch;
    ASSERT_TRUE(WriteFileBytes(scratch / L"t", std::string("test")));
    ASSERT_TRUE(WriteFileBytes(scratch / L"e", std::string()));
    EXPECT_EQ(FileSha256(scratch / L"t"), L"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    EXPECT_EQ(FileSha256(scratch / L"e"), L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // An unreadable file gives an empty text, which cannot be confused with the hash of an empty
    // file above.
    EXPECT_EQ(FileSha256(scratch / L"missing"), L"");
}

TEST(UpdateDownload, OnlyTheRightArchiveIsKept)
{
    // A missing python3 fails the test instead of skipping it, so the gap is noticed.
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    ScratchFolder site;
    ScratchFolder work;
    const std::string archive = "PK\x03\x04 an archive " + std::string(5000, 'z');
    ASSERT_TRUE(WriteFileBytes(site / L"u.zip", archive));
    const std::wstring hash = FileSha256(site / L"u.zip");
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());

    // The successful case has to stay last: all cases share one target file, and the archive it
    // leaves would break the check that a failed download leaves none.
    struct Case {
        std::wstring path;
        std::wstring hash;
        QV_DOWNLOAD_RESULT result;
    } cases[] = {
        {L"/u.zip", std::wstring(64, L'0'), QV_DOWNLOAD_RESULT::WrongHash},
        {L"/missing.zip", hash, QV_DOWNLOAD_RESULT::Failed},
        {L"/status/500", hash, QV_DOWNLOAD_RESULT::Failed},
        {L"/status/203", hash, QV_DOWNLOAD_RESULT::Failed},  // a body, but not the archive itself
        {L"/short/u.zip", hash, QV_DOWNLOAD_RESULT::Failed},
        {L"/u.zip", hash, QV_DOWNLOAD_RESULT::Done},
    };
    const std::wstring file = work / L"Update.zip";
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadUpdateArchive(server.Url(c.path), c.hash, file, L"Vemo/1.2.3.4"), c.result)
            << static_cast<int>(&c - cases);
        // The partial file must be gone in either outcome, after success as well as after failure.
        EXPECT_EQ(GetFileAttributesW((file + L".part").c_str()), INVALID_FILE_ATTRIBUTES);
        if (c.result == QV_DOWNLOAD_RESULT::Done)
            EXPECT_EQ(ReadFileBytes(file), archive);
        else
            EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << static_cast<int>(&c - cases);
    }
}

}  // namespace
