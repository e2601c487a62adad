#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "testing/LogCapture.h"

TEST(FoundationLog, SinkGetsWholeLinesFromManyThreads) {
    testing::LogCapture capture;
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                platform::log("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
        });
    }
    for (auto& t : threads) t.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kEach});
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size());
    EXPECT_EQ(unique.count("thread 7 line 199"), 1u);  // trailing newline dropped
}

TEST(FoundationLog, SinksNestAndRestore) {
    std::vector<std::string> outer;
    platform::LogSink before =
        platform::setLogSink([&](std::string_view l) { outer.emplace_back(l); });
    {
        testing::LogCapture inner;
        platform::log("to inner");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"to inner"});
    }
    platform::log("to outer");
    EXPECT_EQ(outer, std::vector<std::string>{"to outer"});
    platform::setLogSink(std::move(before));
}

TEST(FoundationLog, LoggingFromInsideTheSinkDoesNotDeadlock) {
    std::vector<std::string> seen;
    platform::LogSink before = platform::setLogSink([&](std::string_view l) {
        seen.emplace_back(l);
        platform::log("nested line goes to stderr");  // would self-deadlock without the guard
    });
    platform::log("first");
    platform::log("second");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    platform::setLogSink(std::move(before));
}
