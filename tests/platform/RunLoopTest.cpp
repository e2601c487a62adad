#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"

using platform::Clock;
using platform::RunLoop;
using platform::Timer;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setManual(1'000'000.0);
        RunLoop::main().reset();
    }
    void TearDown() override {
        RunLoop::main().reset();
        Clock::setReal();
    }
    RunLoop& loop() { return RunLoop::main(); }
};

TEST_F(RunLoopTest, TimersFireInTimeOrderAtTheirOwnDates) {
    std::vector<std::string> fired;
    auto at = [&](double delay, std::string name) {
        return Timer::scheduled(delay, false, [&fired, name, start = Clock::now()](Timer&) {
            fired.push_back(name + "@" + std::to_string(static_cast<int>(Clock::now() - start)));
        });
    };
    auto c = at(30, "c");
    auto a = at(5, "a");
    auto b = at(5, "b");  // same date: scheduling order
    auto d = at(31, "d");
    loop().advance(29.9);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@5", "b@5"}));
    loop().advance(0.1);
    EXPECT_EQ(fired, (std::vector<std::string>{"a@5", "b@5", "c@30"}));
    EXPECT_FALSE(c->isValid());  // one-shot timers end after firing
    EXPECT_TRUE(d->isValid());
    EXPECT_EQ(loop().timerCount(), 1u);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsCadenceAndCanInvalidateItselfInItsCallback) {
    int count = 0;
    std::vector<double> times;
    const double start = Clock::now();
    Timer::scheduled(90, true, [&](Timer& t) {
        times.push_back(Clock::now() - start);
        if (++count == 3) t.invalidate();
    });
    loop().advance(1000);
    EXPECT_EQ(times, (std::vector<double>{90, 180, 270}));
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(RunLoopTest, FireNowAndMovingTheFireDate) {
    int oneShot = 0, repeating = 0;
    auto once = Timer::scheduled(10, false, [&](Timer&) { ++oneShot; });
    auto every = Timer::scheduled(10, true, [&](Timer&) { ++repeating; });
    once->fire();
    every->fire();
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(every->isValid());
    every->setFireDate(Clock::now() + 2);
    loop().advance(2);
    EXPECT_EQ(repeating, 2);
    loop().advance(10);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeating, 3);
}

TEST_F(RunLoopTest, TimerOwnedOnlyByTheLoopIsReleasedWhenInvalidatedElsewhere) {
    bool fired = false;
    std::weak_ptr<Timer> weak = Timer::scheduled(1, false, [&](Timer&) { fired = true; });
    ASSERT_FALSE(weak.expired());
    weak.lock()->invalidate();
    EXPECT_TRUE(weak.expired());
    loop().advance(5);
    EXPECT_FALSE(fired);
}

TEST_F(RunLoopTest, TasksPostedFromOtherThreadsRunInOrderOnTheLoopThread) {
    std::vector<int> seen;
    std::atomic<bool> allOnLoopThread{true};
    const auto loopThread = std::this_thread::get_id();
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop().post([&, i] {
                if (std::this_thread::get_id() != loopThread) allOnLoopThread = false;
                seen.push_back(i);
            });
    });
    worker.join();
    EXPECT_TRUE(loop().runUntil([&] { return seen.size() == 100; }, 5));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnLoopThread);
}

TEST_F(RunLoopTest, PostWakesABlockedLoopAndStopEndsRun) {
    bool ran = false;
    std::thread worker([&] {
        loop().post([&] { ran = true; });
        loop().stop();
    });
    loop().run();  // returns only once stopped
    worker.join();
    EXPECT_TRUE(ran);
}

// A stop asked for by work of a pass (the application's termination) ends run() once that work
// is done: the tasks posted before it still run, and nothing else of the pass does (a timer
// due, a time-out, a descriptor ready, the embedded loop's drawing), all kept for a later run.
// A stop asked for before the pass began, taken by none, leaves a nested pass whole.
TEST_F(RunLoopTest, AStopAskedForInAPassEndsItAfterThePostedWork) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    ASSERT_EQ(::write(pair[1], "x", 1), 1);
    std::vector<std::string> ran;
    auto watch = loop().watchFd(pair[0], RunLoop::Readable, [&](int fd, unsigned) {
        char c;
        if (::read(fd, &c, 1) == 1) ran.push_back("descriptor");
    });
    auto timer = Timer::scheduled(0, false, [&](Timer&) { ran.push_back("timer"); });
    loop().addRealTimeout(0, [&] { ran.push_back("time-out"); });
    loop().post([&] {
        ran.push_back("stop");
        loop().stop();
    });
    loop().post([&] { ran.push_back("posted before"); });
    loop().run();
    EXPECT_EQ(ran, (std::vector<std::string>{"stop", "posted before"}));

    // What was left waits for the next pass; a stop taken by none does not cut it short.
    loop().stop();
    ran.clear();
    loop().runOnce(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"timer", "time-out", "descriptor"}));
    loop().run();  // takes the stop
    loop().unwatchFd(watch);
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST_F(RunLoopTest, DescriptorReadinessIsReported) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::string received;
    auto id = loop().watchFd(fds[0], RunLoop::Readable, [&](int fd, unsigned events) {
        ASSERT_TRUE(events & RunLoop::Readable);
        char buf[16];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) received.append(buf, static_cast<std::size_t>(n));
    });
    loop().runOnce(0);
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(::write(fds[1], "ping", 4), 4);
    EXPECT_TRUE(loop().runUntil([&] { return received == "ping"; }, 5));
    loop().unwatchFd(id);
    ASSERT_EQ(::write(fds[1], "more", 4), 4);
    loop().runOnce(0.01);
    EXPECT_EQ(received, "ping");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(RunLoopTest, RealTimeoutsRunWhileTheTestClockStandsStill) {
    bool realFired = false, timerFired = false;
    loop().addRealTimeout(0.01, [&] { realFired = true; });
    Timer::scheduled(0.01, false, [&](Timer&) { timerFired = true; });
    EXPECT_TRUE(loop().runUntil([&] { return realFired; }, 5));
    EXPECT_FALSE(timerFired);
}

TEST(RunLoopRealClock, TimerFiresAfterRealTimeWithoutAdvancing) {
    Clock::setReal();
    bool fired = false;
    auto t = Timer::scheduled(0.02, false, [&](Timer&) { fired = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 5));
}

}  // namespace

namespace {

// Another loop embedded in the run loop: it watches one descriptor of its own and records
// what the run loop told it.
class FakeEmbedded : public RunLoop::Embedded {
  public:
    explicit FakeEmbedded(int fd) : fd_(fd) {}
    double prepare(bool activity, double plannedWait, std::vector<pollfd>& fds) override {
        activities.push_back(activity);
        plannedWaits.push_back(plannedWait);
        fds.push_back(pollfd{fd_, POLLIN, 0});
        return bound;
    }
    bool dispatch(const std::vector<pollfd>& fds) override {
        if (fds.size() != 1 || !(fds[0].revents & POLLIN)) return false;
        char buffer[16];
        readBytes += static_cast<int>(::read(fd_, buffer, sizeof buffer));
        // What it runs may run the outer loop again, as a modal wait in a handler does.
        if (nested) {
            nested = false;
            RunLoop::main().runOnce(0);
        }
        return true;
    }

    std::vector<bool> activities;
    std::vector<double> plannedWaits;
    double bound = -1;
    int readBytes = 0;
    bool nested = false;

  private:
    int fd_;
};

TEST_F(RunLoopTest, AnEmbeddedLoopIsPolledWithOursAndToldWhetherOurCallbacksRan) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    FakeEmbedded other(pair[0]);
    RunLoop& loop = RunLoop::main();
    loop.setEmbedded(&other);

    // Its descriptor wakes a loop that would otherwise sleep for long; a nested pass inside its
    // dispatch is fine.
    ASSERT_EQ(::write(pair[1], "abc", 3), 3);
    other.nested = true;
    EXPECT_TRUE(loop.runOnce(30));
    EXPECT_EQ(other.readBytes, 3);
    EXPECT_FALSE(other.nested);

    // Its own dispatch is not our activity; a task of ours is, and makes the pass not wait.
    other.activities.clear();
    other.plannedWaits.clear();
    EXPECT_FALSE(loop.runOnce(0));
    bool ran = false;
    loop.post([&] { ran = true; });
    loop.runOnce(0);
    EXPECT_TRUE(ran);
    loop.runOnce(0);
    ASSERT_EQ(other.activities.size(), 3u);
    EXPECT_EQ(other.activities, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(other.plannedWaits[1], 0);

    // Its bound shortens our wait: with nothing ready, a pass returns instead of sleeping 30 s.
    other.bound = 0;
    EXPECT_FALSE(loop.runOnce(30));

    loop.setEmbedded(nullptr);
    ::close(pair[0]);
    ::close(pair[1]);
}

}  // namespace
