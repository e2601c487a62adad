#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/net/Reachability.h"

using platform::Reachability;
using platform::RunLoop;
using Status = Reachability::Status;

class NetReachability : public ::testing::Test {
  protected:
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override {
        Reachability::useSystemStatus();
        RunLoop::main().runUntilIdle();
        RunLoop::main().reset();
    }
};

TEST_F(NetReachability, ReportsChangesOnlyOnItsRunLoop) {
    Reachability::simulateStatus(Status::NotReachable);
    auto watcher = Reachability::forInternetConnection();
    std::vector<std::string> events;
    watcher->setReachableCallback(
        [&](Reachability& r) { events.push_back(r.isReachableViaWWAN() ? "cellular" : "wifi"); });
    watcher->setUnreachableCallback([&](Reachability&) { events.push_back("none"); });
    ASSERT_TRUE(watcher->startNotifier());
    EXPECT_FALSE(watcher->startNotifier());
    EXPECT_FALSE(watcher->isReachable());
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(events.empty()) << "the status at start is read, not reported";

    Reachability::simulateStatus(Status::ViaWiFi);
    EXPECT_TRUE(events.empty()) << "delivered by the run loop, not inside the change";
    RunLoop::main().runUntilIdle();
    Reachability::simulateStatus(Status::ViaWiFi);  // no change, no report
    RunLoop::main().runUntilIdle();
    Reachability::simulateStatus(Status::ViaWWAN);
    RunLoop::main().runUntilIdle();
    Reachability::simulateStatus(Status::NotReachable);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"wifi", "cellular", "none"}));

    watcher->stopNotifier();
    Reachability::simulateStatus(Status::ViaWiFi);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(events.size(), 3u) << "a stopped watcher stays quiet";
    EXPECT_TRUE(watcher->isReachableViaWiFi()) << "but still answers questions";
}

TEST_F(NetReachability, FreshWatcherAnswersAtOnceAndDroppedOnesAreForgotten) {
    Reachability::simulateStatus(Status::ViaWWAN);
    EXPECT_EQ(Reachability::forInternetConnection()->currentStatus(), Status::ViaWWAN);

    int calls = 0;
    {
        auto watcher = Reachability::forInternetConnection();
        watcher->setReachableCallback([&](Reachability&) { ++calls; });
        watcher->setUnreachableCallback([&](Reachability&) { ++calls; });
        watcher->startNotifier();
    }
    Reachability::simulateStatus(Status::NotReachable);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 0);

    // Without simulation the machine's interfaces decide; never cellular on Linux.
    Reachability::useSystemStatus();
    auto system = Reachability::forInternetConnection();
    EXPECT_EQ(system->currentStatus(), Reachability::systemStatus());
    EXPECT_NE(system->currentStatus(), Status::ViaWWAN);
}

TEST_F(NetReachability, WatcherOnAnotherThreadHearsOnThatThread) {
    Reachability::simulateStatus(Status::NotReachable);
    std::thread::id heardOn;
    std::atomic<bool> started{false}, heard{false};
    std::thread worker([&] {
        auto watcher = Reachability::forInternetConnection();
        watcher->setReachableCallback([&](Reachability&) {
            heardOn = std::this_thread::get_id();
            heard = true;
        });
        watcher->startNotifier();
        started = true;
        RunLoop::current().runUntil([&] { return heard.load(); }, 10);
        watcher->stopNotifier();
    });
    while (!started) std::this_thread::yield();
    Reachability::simulateStatus(Status::ViaWiFi);
    worker.join();
    EXPECT_TRUE(heard);
    EXPECT_NE(heardOn, std::this_thread::get_id());
}
