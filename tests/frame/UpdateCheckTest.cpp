// The version file: how a reply reads, what it offers, and a real fetch from a local server.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/UpdateRules.h"
#include "frame/UpdateCheck.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The digest is 64 characters long, and the tests below rely on that: `kHash + 64` ends a copy
// just before the terminating zero.
const char kHash[] = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Passes the length along with the bytes, so the parser gets the reply as a counted buffer.
// `reply` is worth reading even when the result is false, since ReplyLines checks the fields of
// refused replies too.
bool Parse(const std::string& bytes, QV_VERSION_REPLY* reply)
{
    return ParseVersionReply(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reply);
}

TEST(UpdateCheck, ReplyLines)
{
    const std::string hash = kHash;
    struct Case {
        std::string bytes;
        // True needs a version and a package address, but not a hash: the second row leaves that
        // line empty and still passes. MakeUpdateOffer is the step that turns an empty hash down.
        bool ok;
        // The last row starts with a UTF-8 byte order mark, which must not end up in the version.
        // Its literal is split after the mark because a hex escape would otherwise take in the
        // digit 1 that follows.
        const wchar_t* version;
        // In the long row the version line takes 9 bytes and the next line's text 990, so byte
        // 1000 is that line's carriage return. The package address lies beyond it and stays empty,
        // which makes the reply fail.
        const wchar_t* package;
        const wchar_t* notice;
    } cases[] = {
        {"1.2.3.5\r\n" + hash + "\r\nhttps://u.jp/a.zip\r\n", true, L"1.2.3.5", L"https://u.jp/a.zip", L""},
        {"1.2.3.5\n\nhttps://u.jp/a.zip\nhttps://u.jp/n.html\nmore\n", true, L"1.2.3.5", L"https://u.jp/a.zip",
         L"https://u.jp/n.html"},
        {"\r\n" + hash + "\r\nhttps://u.jp/a.zip\r\n", false, L"", L"https://u.jp/a.zip", L""},
        {"1.2.3.5\r\n" + hash + "\r\n", false, L"1.2.3.5", L"", L""},
        {"", false, L"", L"", L""},
        // The notice line lies past the first 1000 bytes: it is not read.
        {"1.2.3.5\r\n" + std::string(990, 'h') + "\r\nhttps://u.jp/a.zip\r\nhttps://u.jp/n.html\r\n", false,
         L"1.2.3.5", L"", L""},
        // A reply that does not tell its code reads as Shift-JIS.
        {"1.2.3.5\r\n\r\nhttps://u.jp/a.zip\r\nhttps://u.jp/\x83\x5c\r\n", true, L"1.2.3.5", L"https://u.jp/a.zip",
         L"https://u.jp/\u30bd"},
        {"\xef\xbb\xbf" "1.2.3.5\r\n\r\nhttps://u.jp/a.zip\r\nhttps://u.jp/\xe3\x82\xbd\r\n", true, L"1.2.3.5",
         L"https://u.jp/a.zip", L"https://u.jp/\u30bd"},
    };
    for (const auto& c : cases) {
        QV_VERSION_REPLY reply;
        // The row number comes from the element's address, so `c` has to be a reference into
        // `cases`.
        EXPECT_EQ(Parse(c.bytes, &reply), c.ok) << static_cast<int>(&c - cases);
        EXPECT_EQ(reply.latestVersion, c.version) << static_cast<int>(&c - cases);
        EXPECT_EQ(reply.packageAddress, c.package) << static_cast<int>(&c - cases);
        EXPECT_EQ(reply.noticeAddress, c.notice) << static_cast<int>(&c - cases);
    }
}

// Damaged replies never crash the reader and never give a field longer than the part read.
TEST(UpdateCheck, MutatedRepliesStayBounded)
{
    const std::string real = "1.2.3.5\r\n" + std::string(kHash) + "\r\nhttps://update.vemo.jp/Vemo/u.zip\r\n" +
                             "https://update.vemo.jp/Vemo/notice.html\r\n";
    // A fixed seed gives the same random sequence on each run, so the round number in a failure
    // message can be found again.
    std::mt19937 random(106);
    for (int round = 0; round < 500; ++round) {
        const std::string bytes = MutatedBytes(real, random);
        QV_VERSION_REPLY reply;
        // The result is ignored because a damaged reply may still parse; only the field lengths
        // matter here.
        Parse(bytes, &reply);
        for (const std::wstring* field : {&reply.latestVersion, &reply.archiveHash, &reply.packageAddress,
                                          &reply.noticeAddress})
            EXPECT_LE(field->size(), kVersionReplyMaxBytes) << round;
    }
}

TEST(UpdateCheck, RequestTellsTheArchitecture)
{
    QV_OS_VERSION_RECORD os;
    os.info.dwMajorVersion = 10;
    os.info.dwMinorVersion = 0;
    os.architecture = PROCESSOR_ARCHITECTURE_AMD64;
    // The language goes out as a decimal number, and each header, the last included, ends with
    // CRLF.
    EXPECT_EQ(VersionRequestHeaders(os, 1041),
              L"Cache-Control: no-cache\r\nClient-Version: 10.0\r\nClient-Architecture: 64\r\nClient-Language: 1041\r\n");
    os.architecture = PROCESSOR_ARCHITECTURE_INTEL;
    EXPECT_NE(VersionRequestHeaders(os, 1041).find(L"Client-Architecture: 32\r\n"), std::wstring::npos);
}

TEST(UpdateCheck, OfferNeedsANewerVersionAHashAndAnArchiveOnTheServer)
{
    const std::wstring server = L"https://update.vemo.jp";
    const std::wstring hash(kHash, kHash + 64);
    const std::wstring archive = L"https://update.vemo.jp/Vemo/u.zip";
    struct Case {
        // Filled by position: version, hash, package address, notice address.
        QV_VERSION_REPLY reply;
        // A notice on another host costs only the notice, while a package there costs the whole
        // offer. A quote mark in the package address is refused too, as the address is placed
        // between quotes in `helperArgument`.
        bool offered;
        const wchar_t* notice;
    } cases[] = {
        {{L"1.2.3.5", hash, archive, L"https://update.vemo.jp/Vemo/n.html"}, true, L"https://update.vemo.jp/Vemo/n.html"},
        {{L"1.2.3.5", hash, archive, L"https://elsewhere.example/n.html"}, true, L""},
        {{L"1.2.3.4", hash, archive, L""}, false, L""},
        {{L"1.2.3.5", L"", archive, L""}, false, L""},
        {{L"1.2.3.5", hash, L"https://evil.example/u.zip", L""}, false, L""},
        {{L"1.2.3.5", hash, archive + L"\" /x", L""}, false, L""},
    };
    for (const auto& c : cases) {
        QV_UPDATE_OFFER offer;
        EXPECT_EQ(MakeUpdateOffer(L"1.2.3.4", c.reply, server, &offer), c.offered) << static_cast<int>(&c - cases);
        if (c.offered) {
            // The fourth number is shown as a letter: 5 becomes e, the fifth one.
            EXPECT_EQ(offer.versionText, L"1.2.3e");
            EXPECT_EQ(offer.helperArgument, L"\"" + archive + L"\" " + hash);
            EXPECT_EQ(offer.noticeAddress, c.notice) << static_cast<int>(&c - cases);
        }
    }
}

TEST(UpdateCheck, FetchesTheVersionFileFromTheServer)
{
    if (!LocalHttpServer::Available())
        FAIL() << "python3 is not installed (tools/setup.sh installs it)";
    // Declared before the server, so the folder is destroyed after it and outlives it.
    ScratchFolder site;
    ASSERT_TRUE(CreateDirectoryW((site / L"Vemo").c_str(), nullptr));
    LocalHttpServer server(site.Path());
    ASSERT_TRUE(server.Started());

    QV_VERSION_REPLY reply;
    EXPECT_FALSE(FetchVersionInfo(server.Root(), L"1,1", &reply));  // no version file yet: 404

    const std::string text = "1.2.3.5\r\n" + std::string(kHash) + "\r\n" + "http://127.0.0.1/Vemo/u.zip\r\n";
    ASSERT_TRUE(WriteFileBytes(site / L"Vemo\\version.txt", text));
    // The root is given with a trailing slash here and without one above; both forms have to be
    // accepted.
    ASSERT_TRUE(FetchVersionInfo(server.Root() + L"/", L"1,1", &reply));
    EXPECT_EQ(reply.latestVersion, L"1.2.3.5");
    EXPECT_EQ(reply.archiveHash, std::wstring(kHash, kHash + 64));
    EXPECT_EQ(reply.packageAddress, L"http://127.0.0.1/Vemo/u.zip");

    // Only the update server's own kind of address is asked at all.
    EXPECT_FALSE(FetchVersionInfo(L"http://example.com", L"1,1", &reply));
}

}  // namespace
