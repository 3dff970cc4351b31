// The listeners of the stores every frame shares (the tab history and the favorites): a frame's
// thread telling them must not block another frame's thread that adds or removes a listener,
// and a listener removed is never called again, even by a notice running on another thread.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "base/SingleLock.h"
#include "panes/CQVFavoriteItem.h"
#include "panes/CQVTabHistory.h"
#include "tests/support/ScratchFolder.h"

namespace {

struct Probe : CQVTabHistoryNotify, CQVFavoriteEventer {
    std::function<void()> onCall = [] {};
    std::atomic<int> calls{0};
    void OnTabHistoryChanged() override { Heard(); }
    void OnFavoritesChanged() override { Heard(); }
    void Heard()
    {
        ++calls;
        onCall();
    }
};

struct Store {
    const char* name;
    std::function<void(Probe*)> add;
    std::function<void(Probe*)> remove;
    std::function<void()> change;  // one change, told to the listeners on the calling thread
};

class StoreListenersTest : public ::testing::Test {
protected:
    std::vector<Store> Stores()
    {
        return {
            {"tab history", [this](Probe* p) { m_history.AddListener(p); },
             [this](Probe* p) { m_history.RemoveListener(p); },
             [this] { m_history.AddCurrentTabs(nullptr, {L"C:\\a.txt"}); }},
            {"favorites", [this](Probe* p) { m_favorites.AddEventer(p); },
             [this](Probe* p) { m_favorites.RemoveEventer(p); },
             [this] {
                 {
                     CQVFavoriteLock tree;
                     m_favorites.AddChild(QV_FAVORITE_TYPE_PATH, L"a", L"C:\\a.txt");
                 }
                 m_favorites.NotifyChanged();
             }},
        };
    }
    ScratchFolder m_folder;
    CQVTabHistory m_history{m_folder.Path()};
    CQVFavoriteItem m_favorites;
};

TEST_F(StoreListenersTest, AFrameJoiningWhileAnotherIsToldIsNotKeptWaiting)
{
    for (const Store& store : Stores()) {
        SCOPED_TRACE(store.name);
        // The listener's call waits for another frame's thread, which opens a pane (its listener
        // joins) and closes it again.
        Probe told, joining;
        std::thread frame;
        std::future<void> joined;
        told.onCall = [&] {
            if (frame.joinable())
                return;
            std::packaged_task<void()> task([&] {
                store.add(&joining);
                store.remove(&joining);
            });
            joined = task.get_future();
            frame = std::thread(std::move(task));
            EXPECT_EQ(joined.wait_for(std::chrono::seconds(10)), std::future_status::ready)
                << "the other frame waited for the listener's call to end";
        };
        store.add(&told);
        store.change();
        frame.join();
        store.remove(&told);
        EXPECT_EQ(told.calls.load(), 1);
    }
}

TEST_F(StoreListenersTest, ARemovedListenerIsNeverCalledAgain)
{
    for (const Store& store : Stores()) {
        SCOPED_TRACE(store.name);
        // A pane closes on its thread while another frame's notice is calling it: the close
        // waits for that call, and no later notice reaches the pane.
        Probe pane;
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        pane.onCall = [&] {
            SetEvent(entered);
            WaitForSingleObject(release, 10000);
        };
        store.add(&pane);
        std::thread notice(store.change);
        ASSERT_EQ(WaitForSingleObject(entered, 10000), WAIT_OBJECT_0);
        std::atomic<bool> removed{false};
        std::thread closing([&] {
            store.remove(&pane);
            removed = true;
        });
        // The close goes on only once the call has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(removed.load());
        SetEvent(release);
        closing.join();
        notice.join();
        EXPECT_TRUE(removed.load());
        store.change();
        EXPECT_EQ(pane.calls.load(), 1);
        // A listener may leave from inside its own call.
        Probe leaving;
        leaving.onCall = [&] { store.remove(&leaving); };
        store.add(&leaving);
        store.change();
        store.change();
        EXPECT_EQ(leaving.calls.load(), 1);
        CloseHandle(entered);
        CloseHandle(release);
    }
}

}  // namespace
