#include "platform/foundation/Dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

using namespace platform;

namespace {

TEST(Dispatch, GlobalWorkCompletesOnTheMainQueue) {
    std::atomic<bool> onMain{false};
    bool done = false;
    dispatch::globalQueue()->async([&] {
        EXPECT_FALSE(RunLoop::isMainThread());
        dispatch::mainQueue()->async([&] {
            onMain = RunLoop::isMainThread();
            done = true;
        });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 5));
    EXPECT_TRUE(onMain);
}

TEST(Dispatch, SerialQueueRunsOneTaskAtATimeInOrder) {
    auto q = dispatch::createSerialQueue("test.serial");
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 50; ++i)
        q->async([&, i] {
            if (inside.fetch_add(1) != 0) overlapped = true;
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            inside.fetch_sub(1);
        });
    int last = -1;
    q->sync([&] { last = static_cast<int>(order.size()); });
    EXPECT_EQ(last, 50);
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    // sync from inside the queue's own task runs inline instead of deadlocking
    bool inner = false;
    q->sync([&] { q->sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(Dispatch, AfterOnMainWaitsForTheClock) {
    Clock::setManual(500.0);
    bool fired = false;
    dispatch::afterOnMain(5, [&] { fired = true; });
    RunLoop::main().advance(4.9);
    EXPECT_FALSE(fired);
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(fired);
    Clock::setReal();
}

TEST(Dispatch, MainSyncFromAWorkerWaitsForTheMainLoop) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        dispatch::mainQueue()->sync([&] { ranOnMain = RunLoop::isMainThread(); });
        returned = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 5));
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

TEST(OperationQueue, NeverRunsMoreThanTheLimit) {
    OperationQueue queue(2);
    std::atomic<int> running{0}, peak{0}, done{0};
    std::mutex gate;
    std::condition_variable cv;
    int released = 0;
    for (int i = 0; i < 6; ++i)
        queue.addOperation([&] {
            {
                std::unique_lock lock(gate);
                int now = running.fetch_add(1) + 1;
                peak = std::max(peak.load(), now);
                cv.notify_all();
                cv.wait(lock, [&] { return released > 0; });
            }
            {
                std::lock_guard lock(gate);
                running.fetch_sub(1);
            }
            done.fetch_add(1);
        });
    EXPECT_EQ(queue.operationCount(), 6u);
    // Both slots fill while the gate is closed; the third operation must not start.
    {
        std::unique_lock lock(gate);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return running == 2; }));
    }
    EXPECT_EQ(queue.operationCount(), 6u);
    {
        std::lock_guard lock(gate);
        released = 1;
    }
    cv.notify_all();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done.load(), 6);
    EXPECT_EQ(peak.load(), 2);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, CancelDropsOperationsNotYetStarted) {
    OperationQueue queue(1);
    std::mutex gate;
    gate.lock();
    std::atomic<int> ran{0};
    queue.addOperation([&] {
        std::lock_guard lock(gate);
        ran++;
    });
    for (int i = 0; i < 5; ++i) queue.addOperation([&] { ran++; });
    queue.cancelAllOperations();
    gate.unlock();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST(NotificationCenter, DeliversByNameAndObjectWithUserInfo) {
    NotificationCenter center;
    int sender = 0, other = 0;
    std::vector<std::string> seen;
    int a = 0, b = 0, c = 0;
    center.addObserver(&a, "notify.network.status", nullptr, [&](const Notification& n) {
        seen.push_back("a:" + n.userInfo["status"].stringValue());
    });
    center.addObserver(&b, "notify.network.status", &sender,
                       [&](const Notification&) { seen.push_back("b"); });
    center.addObserver(&c, "", nullptr, [&](const Notification& n) { seen.push_back("c:" + n.name); });
    center.post("notify.network.status", &other, Value::dictionary({{"status", 3}}));
    center.post("notify.network.status", &sender, Value::dictionary({{"status", 1}}));
    center.post("CHANGE_USER_NOTIFY");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:3", "c:notify.network.status", "a:1", "b",
                                              "c:notify.network.status", "c:CHANGE_USER_NOTIFY"}));
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled) {
    NotificationCenter center;
    int first = 0, second = 0;
    int calls = 0;
    center.addObserver(&first, "X", nullptr, [&](const Notification&) {
        ++calls;
        center.removeObserver(&second);
    });
    center.addObserver(&second, "X", nullptr, [&](const Notification&) { ++calls; });
    center.post("X");
    EXPECT_EQ(calls, 1);
    center.removeObserver(&first, "X");
    center.post("X");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

}  // namespace
