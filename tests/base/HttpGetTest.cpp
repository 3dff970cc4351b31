// HttpGet against a local HTTP server: what is read for each status, a body cut short on its way,
// the size cap, a sink that gives up, the request lines sent, and two requests at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/HttpGet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Fetches from a local server over a scratch folder and checks the outcome, status, byte count and
// body that HttpGet reports. SetUp writes the served files before it starts the server, and a
// fatal failure there keeps the test body from running. Most of the work goes through Get, which
// accepts status 200 alone and collects the body in the caller's string. The sink test calls
// HttpGet directly because it needs callbacks of its own.
class HttpGetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LocalHttpServer::Available())
            FAIL() << "python3 is not installed (tools/setup.sh installs it)";
        ASSERT_TRUE(WriteFileBytes(m_folder / L"v.txt", std::string("1.2.3.4\r\n")));
        ASSERT_TRUE(WriteFileBytes(m_folder / L"big.bin", std::string(3000, 'x')));
        m_server = std::make_unique<LocalHttpServer>(m_folder.Path());
        ASSERT_TRUE(m_server->Started());
    }

    QV_HTTP_RESULT Get(const std::wstring& url, std::string* body, uint64_t maxBytes = 1 << 20,
                       const std::wstring& headers = L"")
    {
        QV_HTTP_REQUEST request;
        request.url = url;
        request.userAgent = L"Vemo/1.2.3.4/1,1";
        request.headers = headers;
        request.maxBytes = maxBytes;
        request.timeoutMs = 10000;
        // The first callback sees the status and decides whether the body is wanted; the second
        // receives the bytes piece by piece, so it appends and returns true to go on.
        return HttpGet(request, [](DWORD status) { return status == 200; },
                       [body](const uint8_t* bytes, size_t size) {
                           body->append(reinterpret_cast<const char*>(bytes), size);
                           return true;
                       });
    }

    // Declared before the server, so it is destroyed after it: the folder outlives the server that
    // reads from it.
    ScratchFolder m_folder;
    std::unique_ptr<LocalHttpServer> m_server;
};

TEST_F(HttpGetTest, OutcomeOfEachAnswer)
{
    // The byte count is what the sink must have received, even on failure: the short answer
    // delivers 1002 bytes and still ends as ReadFailed. Reaching the cap is no failure, so 1000 of
    // 3000 bytes is Done. Status 0 means that no answer came.
    struct Case {
        std::wstring url;
        uint64_t maxBytes;
        QV_HTTP_OUTCOME outcome;
        DWORD status;
        size_t bytes;
    } cases[] = {
        {m_server->Url(L"/v.txt"), 1 << 20, QV_HTTP_OUTCOME::Done, 200, 9},
        {m_server->Url(L"/big.bin"), 1000, QV_HTTP_OUTCOME::Done, 200, 1000},  // cut at the cap
        {m_server->Url(L"/missing.txt"), 1 << 20, QV_HTTP_OUTCOME::BadStatus, 404, 0},
        {m_server->Url(L"/status/500"), 1 << 20, QV_HTTP_OUTCOME::BadStatus, 500, 0},
        {m_server->Url(L"/status/203"), 1 << 20, QV_HTTP_OUTCOME::BadStatus, 203, 0},
        {m_server->Url(L"/short/u.zip"), 1 << 20, QV_HTTP_OUTCOME::ReadFailed, 200, 1002},
        {L"http://127.0.0.1:1/v.txt", 1 << 20, QV_HTTP_OUTCOME::NoConnection, 0, 0},
        {L"ftp://127.0.0.1/v.txt", 1 << 20, QV_HTTP_OUTCOME::NoConnection, 0, 0},
        {L"not an address", 1 << 20, QV_HTTP_OUTCOME::NoConnection, 0, 0},
    };
    for (const auto& c : cases) {
        std::string body;
        QV_HTTP_RESULT result = Get(c.url, &body, c.maxBytes);
        // The loop variable is a reference into the table, so subtracting the table's start gives
        // the row number for the message.
        EXPECT_EQ(result.outcome, c.outcome) << static_cast<int>(&c - cases);
        EXPECT_EQ(result.status, c.status) << static_cast<int>(&c - cases);
        EXPECT_EQ(body.size(), c.bytes) << static_cast<int>(&c - cases);
        // The reported count must agree with what the sink really got.
        EXPECT_EQ(result.bytes, c.bytes) << static_cast<int>(&c - cases);
    }
}

// A redirect is followed only to https on the host first asked: one to plain http (here or on
// another port) is refused with nothing read; one to https on the same host is followed (this
// server speaks no https, so the connection then fails).
TEST_F(HttpGetTest, RedirectsLeadOnlyToHttpsOnTheSameHost)
{
    // A second server on the same machine differs in its port, which is enough to make it another
    // target.
    LocalHttpServer other(m_folder.Path());
    ASSERT_TRUE(other.Started());
    // Cutting four characters removes "http" and keeps the rest from "://" on, so the address
    // changes its scheme but not its host, port or path.
    const std::wstring secure = L"https" + m_server->Url(L"/v.txt").substr(4);
    struct Case {
        std::wstring to;
        QV_HTTP_OUTCOME outcome;
    } cases[] = {
        {L"/v.txt", QV_HTTP_OUTCOME::RefusedRedirect},
        {other.Url(L"/v.txt"), QV_HTTP_OUTCOME::RefusedRedirect},
        {L"https://localhost.invalid/v.txt", QV_HTTP_OUTCOME::RefusedRedirect},
        {L"https" + other.Url(L"/v.txt").substr(4), QV_HTTP_OUTCOME::RefusedRedirect},  // another port
        {secure, QV_HTTP_OUTCOME::NoConnection},
    };
    for (const auto& c : cases) {
        std::string body;
        QV_HTTP_RESULT result = Get(m_server->Url(L"/redirect?to=" + c.to), &body);
        EXPECT_EQ(result.outcome, c.outcome) << static_cast<int>(&c - cases);
        // The status stays 302 in each row, also when the redirect is followed and the new
        // connection fails, so only the outcome tells refusal from failure.
        EXPECT_EQ(result.status, 302u) << static_cast<int>(&c - cases);
        EXPECT_EQ(body, "") << static_cast<int>(&c - cases);
    }
}

TEST_F(HttpGetTest, SinkThatGivesUpEndsTheRead)
{
    QV_HTTP_REQUEST request;
    request.url = m_server->Url(L"/big.bin");
    request.maxBytes = 1 << 20;
    // Accepts any status and refuses the first piece. Refused bytes are not counted, so the result
    // must show 0 although data had arrived.
    QV_HTTP_RESULT result =
        HttpGet(request, [](DWORD) { return true; }, [](const uint8_t*, size_t) { return false; });
    EXPECT_EQ(result.outcome, QV_HTTP_OUTCOME::SinkRefused);
    EXPECT_EQ(result.bytes, 0u);
}

TEST_F(HttpGetTest, SendsAgentAndHeaders)
{
    std::string body;
    QV_HTTP_RESULT result =
        Get(m_server->Url(L"/echo-headers"), &body, 1 << 20, L"Client-Language: 1041\r\nCache-Control: no-cache\r\n");
    // Stops here on failure, since the checks below search the echoed request in the body.
    ASSERT_EQ(result.outcome, QV_HTTP_OUTCOME::Done);
    EXPECT_NE(body.find("User-Agent: Vemo/1.2.3.4/1,1"), std::string::npos) << body;
    EXPECT_NE(body.find("Client-Language: 1041"), std::string::npos) << body;
    EXPECT_NE(body.find("Cache-Control: no-cache"), std::string::npos) << body;
}

TEST_F(HttpGetTest, TwoThreadsFetchAtOnce)
{
    std::string first;
    std::string second;
    QV_HTTP_RESULT a;
    QV_HTTP_RESULT b;
    // Each thread has its own result and string, so no lock is needed, but a and first belong to
    // the other thread until join returns. They may be read only after that.
    std::thread other([&] { a = Get(m_server->Url(L"/big.bin"), &first); });
    b = Get(m_server->Url(L"/v.txt"), &second);
    other.join();
    EXPECT_EQ(a.outcome, QV_HTTP_OUTCOME::Done);
    EXPECT_EQ(first, std::string(3000, 'x'));
    EXPECT_EQ(b.outcome, QV_HTTP_OUTCOME::Done);
    EXPECT_EQ(second, "1.2.3.4\r\n");
}

}  // namespace
