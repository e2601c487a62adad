// The test programs' main: GoogleTest's, plus a time limit for each test.
//
// ctest runs a test suite's tests in one process (the fonts, the bundle's pictures, a display
// server, the sanitizers' start and end paid once per suite, not once per test). Each test
// keeps a limit of its own all the same: given --pelmar_test_time_limit=SECONDS, a test that
// runs longer than that ends the process with a line naming it, so a test that hangs is
// reported as itself at its own limit, wherever it stands in its suite.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The watch over the test that runs now; shared by the listener and the watching thread.
struct Watch {
    std::chrono::seconds limit{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> deadline;  // none between tests
    std::string test;
    bool stopping = false;

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (!deadline) {
                changed.wait(lock);
                continue;
            }
            const auto until = *deadline;
            if (changed.wait_until(lock, until) == std::cv_status::timeout && deadline &&
                *deadline == until && Clock::now() >= until) {
                std::fprintf(stderr,
                             "\n[  TIMEOUT ] %s ran longer than its limit of %lld s; the test "
                             "program ends here.\n",
                             test.c_str(), static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::fflush(stdout);
                std::_Exit(124);
            }
        }
    }
};

class TimeLimitListener : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimitListener(Watch& watch) : watch_(watch) {}

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard lock(watch_.mutex);
        watch_.test = std::string(info.test_suite_name()) + "." + info.name();
        watch_.deadline = Clock::now() + watch_.limit;
        watch_.changed.notify_one();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(watch_.mutex);
        watch_.deadline.reset();
        watch_.changed.notify_one();
    }

private:
    Watch& watch_;
};

// Takes --pelmar_test_time_limit=SECONDS out of the arguments; 0 when not given.
long takeTimeLimit(int& argc, char** argv) {
    static constexpr char kFlag[] = "--pelmar_test_time_limit=";
    long seconds = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            seconds = std::strtol(argv[i] + sizeof kFlag - 1, nullptr, 10);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const long seconds = takeTimeLimit(argc, argv);
    if (seconds <= 0) return RUN_ALL_TESTS();

    Watch watch;
    watch.limit = std::chrono::seconds(seconds);
    // The listeners' list owns and deletes the listener; it is taken back out before the watch
    // it refers to goes.
    auto* listener = new TimeLimitListener(watch);
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(listener);
    std::thread watcher([&watch] { watch.run(); });
    const int result = RUN_ALL_TESTS();
    delete listeners.Release(listener);
    {
        std::lock_guard lock(watch.mutex);
        watch.stopping = true;
        watch.changed.notify_one();
    }
    watcher.join();
    return result;
}
