// The exit-all's request table: a request is carried out once, only by the window it was made
// for, never once its asker closed it, and an answer that comes after the close is dropped.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include <vector>
#include "frame/CQVExitAllRequests.h"

namespace {

const HWND kTarget = reinterpret_cast<HWND>(0x1000);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x2000);

TEST(CQVExitAllRequestsTest, ACopyIsCarriedOutOnceByItsOwnWindowOnly)
{
    CQVExitAllRequests requests;
    const uint32_t id = requests.Open(kTarget);
    EXPECT_EQ(GetCurrentThreadId(), requests.Asker(id));
    LRESULT answer = -7;
    EXPECT_EQ(CQVExitAllRequests::Start::kCalledOff, requests.BeginRequest(id, kOtherWindow, &answer))
        << "another window carried the request out";
    EXPECT_EQ(CQVExitAllRequests::Start::kCarryOut, requests.BeginRequest(id, kTarget, &answer));
    EXPECT_EQ(CQVExitAllRequests::Start::kRunning, requests.BeginRequest(id, kTarget, &answer));
    EXPECT_FALSE(requests.GetAnswer(id, &answer));
    requests.Answer(id, 0);
    EXPECT_EQ(CQVExitAllRequests::Start::kAnswered, requests.BeginRequest(id, kTarget, &answer));
    EXPECT_EQ(0, answer);
    ASSERT_TRUE(requests.GetAnswer(id, &answer));
    EXPECT_EQ(0, answer);
    requests.Close(id);
    EXPECT_FALSE(requests.IsOpen(id));
    EXPECT_EQ(0u, requests.Asker(id));
    EXPECT_EQ(CQVExitAllRequests::Start::kCalledOff, requests.BeginRequest(id, kTarget, &answer));
    EXPECT_NE(id, requests.Open(kTarget)) << "a closed number was given again";
}

// One thread opens requests and closes each soon after, as an asker whose user cancels; another
// takes copies of them as they arrive, some twice, and answers what it carries out.
TEST(CQVExitAllRequestsTest, ASecondThreadNeverCarriesOutAClosedRequest)
{
    CQVExitAllRequests requests;
    const int kRequests = 3000;
    std::vector<std::atomic<uint32_t>> ids(kRequests);
    std::vector<std::atomic<bool>> closed(kRequests);
    std::vector<std::atomic<int>> carriedOut(kRequests);
    std::atomic<int> opened{0};
    std::atomic<int> lateStarts{0};
    std::atomic<int> lateAnswers{0};
    std::thread asked([&] {
        for (int n = 0; n < kRequests; ++n) {
            while (opened.load() <= n)
                std::this_thread::yield();
            for (int copy = 0; copy < 2; ++copy) {
                const bool closedBefore = closed[n].load();
                LRESULT answer = 0;
                if (requests.BeginRequest(ids[n], kTarget, &answer) != CQVExitAllRequests::Start::kCarryOut)
                    continue;
                ++carriedOut[n];
                if (closedBefore)
                    ++lateStarts;
                requests.Answer(ids[n], n % 3);
                LRESULT after = 0;
                if (closed[n].load() && requests.GetAnswer(ids[n], &after))
                    ++lateAnswers;
            }
        }
    });
    for (int n = 0; n < kRequests; ++n) {
        ids[n] = requests.Open(kTarget);
        opened = n + 1;
        if (n % 2)
            std::this_thread::yield();
        requests.Close(ids[n]);
        closed[n] = true;
    }
    asked.join();
    int twice = 0;
    for (int n = 0; n < kRequests; ++n) {
        twice += carriedOut[n] > 1;
        LRESULT answer = 0;
        EXPECT_FALSE(requests.GetAnswer(ids[n], &answer)) << "an answer came back after its request was closed";
    }
    EXPECT_EQ(0, twice) << "a request was carried out twice";
    EXPECT_EQ(0, lateStarts.load()) << "a request was carried out after it was closed";
    EXPECT_EQ(0, lateAnswers.load()) << "an answer given after the close was kept";
}

}  // namespace
