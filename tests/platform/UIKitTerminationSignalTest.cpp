// The application ends on SIGTERM (what closing the window or the session sends) whether or not
// its main loop is free: a free loop ends it in order (will-terminate, then UIApplicationMain
// returns), and a loop kept busy by a long piece of work still lets the process end within a few
// seconds, ended by the signal. The program's steps before the launch (putting its window on
// the screen) run first, and a signal while they wait ends the program without a launch. Each
// case is a child process running the application.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIApplicationMain.h"

using platform::RunLoop;
using platform::ui::UIApplication;

namespace {

// Tells the test on a pipe when it is running ("r") and when it is told to end ("t"); once
// running, it keeps the main loop busy for good when asked to.
class SignalledChildDelegate : public platform::ui::UIApplicationDelegate {
  public:
    SignalledChildDelegate(int out, bool busy) : out_(out), busy_(busy) {}
    void applicationDidBecomeActive(UIApplication&) override {
        RunLoop::main().post([this] {
            say('r');
            if (!busy_) return;
            volatile unsigned long spins = 0;
            for (;;) spins = spins + 1;
        });
    }
    void applicationWillTerminate(UIApplication&) override { say('t'); }

  private:
    void say(char c) { [[maybe_unused]] ssize_t n = ::write(out_, &c, 1); }
    int out_;
    bool busy_;
};

// Tells the test of each part of the application's life it reaches: launched ("l"), active
// ("a"), told to end ("t").
class LifeReportingDelegate : public platform::ui::UIApplicationDelegate {
  public:
    explicit LifeReportingDelegate(int out) : out_(out) {}
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const platform::Value&) override {
        say('l');
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override { say('a'); }
    void applicationWillTerminate(UIApplication&) override { say('t'); }

  private:
    void say(char c) { [[maybe_unused]] ssize_t n = ::write(out_, &c, 1); }
    int out_;
};

// Reads one byte from the pipe within the bound; 0 when none came.
char byteFromChildWithin(int fd, std::chrono::seconds bound) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(bound.count() * 1000)) <= 0) return 0;
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 0;
}

// Waits for the child to end within the bound; its wait status, or -1 when it did not end.
int childEndWithin(pid_t child, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return status;
        ::poll(nullptr, 0, 10);
    }
    return -1;
}

}  // namespace

TEST(UIKitTerminationSignalTest, SIGTERMEndsTheApplicationWhetherItsMainLoopIsFreeOrBusy) {
    struct Case {
        const char* what;
        bool busy;
    } cases[] = {{"free", false}, {"busy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            platform::Clock::setReal();
            RunLoop::main().reset();
            UIApplication::resetForTesting();
            char arg0[] = "busy";
            char* argv[] = {arg0, nullptr};
            const int status = platform::ui::UIApplicationMain(
                1, argv, std::make_shared<SignalledChildDelegate>(fds[1], c.busy));
            ::_exit(status == 0 ? 0 : 3);
        }
        ::close(fds[1]);
        EXPECT_EQ(byteFromChildWithin(fds[0], std::chrono::seconds(60)), 'r');
        ::kill(child, SIGTERM);
        // A generous bound: the process ends within a few seconds of the signal.
        const int status = childEndWithin(child, std::chrono::seconds(60));
        if (status == -1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ADD_FAILURE() << "the application did not end on SIGTERM";
        } else if (c.busy) {
            // Ended by the signal, without will-terminate: its loop never came back.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
            EXPECT_EQ(byteFromChildWithin(fds[0], std::chrono::seconds(0)), 0);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(byteFromChildWithin(fds[0], std::chrono::seconds(0)), 't');
        }
        ::close(fds[0]);
    }
}

TEST(UIKitTerminationSignalTest, StepsBeforeTheLaunchRunFirstAndASignalMeanwhileMeansNoLaunch) {
    // What the step does once it has begun.
    enum class Step { Returns, WaitsOnTheLoop, WorksWithoutTheLoop };
    struct Case {
        const char* what;
        Step step;
        // What the child reports from the step ("s") on, the signal sent after the first byte.
        std::string reported;
    } cases[] = {{"a step that returns", Step::Returns, "slat"},
                 {"a step that waits", Step::WaitsOnTheLoop, "s"},
                 // A long piece of work (a window library loaded, a window opened) that the
                 // signal comes during, and that ends after it: no launch follows.
                 {"a step that works without the loop", Step::WorksWithoutTheLoop, "s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2], goOn[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::pipe(goOn), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            platform::Clock::setReal();
            RunLoop::main().reset();
            UIApplication::resetForTesting();
            ::close(goOn[1]);
            const int out = fds[1], in = goOn[0];
            const Step step = c.step;
            platform::ui::runBeforeLaunch([out, in, step] {
                [[maybe_unused]] ssize_t n = ::write(out, "s", 1);
                if (step == Step::WaitsOnTheLoop) {
                    RunLoop::main().runUntil(
                        [] { return UIApplication::sharedApplication().isTerminated(); }, 60);
                } else if (step == Step::WorksWithoutTheLoop) {
                    char c = 0;
                    n = ::read(in, &c, 1);  // until the test has sent the signal
                }
            });
            char arg0[] = "steps";
            char* argv[] = {arg0, nullptr};
            const int status = platform::ui::UIApplicationMain(
                1, argv, std::make_shared<LifeReportingDelegate>(out));
            ::_exit(status == 0 ? 0 : 3);
        }
        ::close(fds[1]);
        ::close(goOn[0]);
        std::string reported(1, byteFromChildWithin(fds[0], std::chrono::seconds(60)));
        // A launched application is told to end once it is active.
        if (c.step == Step::Returns) {
            for (char next; reported.size() < 3 &&
                            (next = byteFromChildWithin(fds[0], std::chrono::seconds(60)));)
                reported += next;
        }
        ::kill(child, SIGTERM);
        // The work under way ends after the signal has come.
        ASSERT_EQ(::write(goOn[1], "g", 1), 1);
        const int status = childEndWithin(child, std::chrono::seconds(60));
        if (status == -1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ADD_FAILURE() << "the application did not end on SIGTERM";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        ::close(goOn[1]);
        for (char next; (next = byteFromChildWithin(fds[0], std::chrono::seconds(0)));)
            reported += next;
        EXPECT_EQ(reported, c.reported);
        ::close(fds[0]);
    }
}
