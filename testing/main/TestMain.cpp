// The test programs' main: GoogleTest's, plus a time limit for each test.
//
// ctest runs a test suite's tests in one process (the fonts, the bundle's pictures, a display
// server, the sanitizers' start and end paid once per suite, not once per test). Each test
// keeps a limit of its own all the same: given --pelmar_test_time_limit=SECONDS, a test that
// runs longer than that ends the process with a line naming it, so a test that hangs is
// reported as itself at its own limit, wherever it stands in its suite.
//
// The limit is the process's alarm, not a watching thread: tests fork children that run on
// after the fork, and a thread of ours caught holding a lock (the allocator's, say) at that
// moment would leave the child waiting for it forever. An alarm is not inherited by a child.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// What the alarm's handler writes: set before each test starts, read only in the handler.
char timeoutLine[1024];
std::size_t timeoutLineLength = 0;

void onAlarm(int) {
    // Only async-signal-safe calls here.
    if (timeoutLineLength > 0) {
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, timeoutLine, timeoutLineLength);
    }
    ::_exit(124);
}

class TimeLimitListener : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimitListener(unsigned seconds) : seconds_(seconds) {}

    void OnTestStart(const ::testing::TestInfo& info) override {
        const std::string line = std::string("\n[  TIMEOUT ] ") + info.test_suite_name() + "." +
                                 info.name() + " ran longer than its limit of " +
                                 std::to_string(seconds_) + " s; the test program ends here.\n";
        timeoutLineLength = std::min(line.size(), sizeof timeoutLine);
        std::memcpy(timeoutLine, line.data(), timeoutLineLength);
        std::fflush(stdout);
        ::alarm(seconds_);
    }

    void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }

private:
    unsigned seconds_;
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
    if (seconds > 0) {
        struct sigaction action {};
        action.sa_handler = onAlarm;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, nullptr);
        // The listeners' list owns and deletes the listener.
        ::testing::UnitTest::GetInstance()->listeners().Append(
            new TimeLimitListener(static_cast<unsigned>(seconds)));
    }
    return RUN_ALL_TESTS();
}
