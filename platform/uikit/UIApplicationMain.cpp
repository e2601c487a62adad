#include "platform/uikit/UIApplicationMain.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplicationDelegate.h"

namespace platform::ui {

namespace {

// How long the application has to end after SIGINT or SIGTERM before the process is ended
// without it: a main loop kept busy by a long piece of work never reads the signal.
constexpr std::chrono::milliseconds kTerminationGrace{3000};

// Blocks SIGINT and SIGTERM on this thread and turns them into a termination of the
// application, delivered by the main loop. A thread of its own watches for them as well, so
// that a signal is noted while the main loop is busy: it asks the loop to end the application
// and, when the loop has not ended it within kTerminationGrace, ends the process as the signal
// would have. Everything is put back on destruction, also when an exception leaves the run
// loop.
class TerminationSignals {
  public:
    TerminationSignals() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        if (pthread_sigmask(SIG_BLOCK, &signals_, &previous_) != 0) return;
        blocked_ = true;
        fd_ = signalfd(-1, &signals_, SFD_NONBLOCK | SFD_CLOEXEC);
        if (fd_ < 0) {
            log("UIApplicationMain: cannot watch termination signals");
            return;
        }
        watch_ = RunLoop::main().watchFd(fd_, RunLoop::Readable, [](int fd, unsigned) {
            signalfd_siginfo info;
            bool received = false;
            while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                received = true;
            }
            if (received) UIApplication::sharedApplication().terminate();
        });
        // The watchdog reads the signals sent to the process (the main loop's descriptor also
        // reads those sent to the main thread alone); it starts with them blocked, as this
        // thread has them now.
        watchdogSignals_ = signalfd(-1, &signals_, SFD_NONBLOCK | SFD_CLOEXEC);
        watchdogStop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (watchdogSignals_ >= 0 && watchdogStop_ >= 0) {
            watchdog_ = std::thread([signals = watchdogSignals_, stop = watchdogStop_,
                                     noted = noted_] { watchdog(signals, stop, *noted); });
        } else {
            log("UIApplicationMain: no watchdog for termination signals");
        }
    }
    ~TerminationSignals() {
        if (watchdog_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t written = write(watchdogStop_, &one, sizeof one);
            watchdog_.join();
        }
        if (watchdogSignals_ >= 0) close(watchdogSignals_);
        if (watchdogStop_ >= 0) close(watchdogStop_);
        if (fd_ >= 0) {
            RunLoop::main().unwatchFd(watch_);
            close(fd_);
        }
        if (blocked_) {
            // A signal that arrived after the application ended is dropped, not redelivered
            // with its default action once the mask is lifted.
            timespec none{0, 0};
            while (sigtimedwait(&signals_, nullptr, &none) > 0) {
            }
            pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        }
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether a termination signal has come, for the steps before the main loop runs (its
    // watch serves the signal only once the loop runs).
    // A signal the watchdog has read is noted under the same lock, so it is either noted or
    // still there to read here.
    bool received() {
        std::lock_guard lock(noted_->mutex);
        if (noted_->received) return true;
        if (fd_ >= 0) {
            signalfd_siginfo info;
            while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                noted_->received = true;
        }
        return noted_->received;
    }

  private:
    // Waits until `stop` is told or `until` passes; true when it was told.
    static bool stopped(int stop, std::chrono::steady_clock::time_point until) {
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{stop, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
            if (ready > 0) return true;
            if (ready == 0) return false;
            if (errno != EINTR) return false;
        }
    }

    // Whether a termination signal has come, read and noted under one lock by the watchdog and
    // by the steps before the launch.
    struct Noted {
        std::mutex mutex;
        bool received = false;
    };

    static void watchdog(int signals, int stop, Noted& noted) {
        int signal = 0;
        while (signal == 0) {
            pollfd p[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
            if (poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents != 0) return;
            std::lock_guard lock(noted.mutex);
            signalfd_siginfo info;
            while (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                signal = static_cast<int>(info.ssi_signo);
            }
            if (signal != 0) noted.received = true;
        }
        RunLoop::main().post([] { UIApplication::sharedApplication().terminate(); });
        if (stopped(stop, std::chrono::steady_clock::now() + kTerminationGrace)) return;
        // The main loop is still busy: the process ends as the signal ends a program that does
        // not handle it. Only async-signal-safe calls from here on.
        static const char kLine[] =
            "the application did not end within 3 s of a termination signal: ending now\n";
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(signal, &standard, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        pthread_kill(pthread_self(), signal);
        _exit(128 + signal);
    }

    sigset_t signals_;
    sigset_t previous_;
    bool blocked_ = false;
    int fd_ = -1;
    RunLoop::WatchId watch_ = 0;
    int watchdogSignals_ = -1;
    int watchdogStop_ = -1;
    std::thread watchdog_;
    std::shared_ptr<Noted> noted_ = std::make_shared<Noted>();
};

std::vector<std::function<void()>>& stepsBeforeLaunch() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

struct MainLoopFlag {
    explicit MainLoopFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~MainLoopFlag() { flag_ = false; }
    bool& flag_;
};

}  // namespace

int UIApplicationMain(int /*argc*/, char** /*argv*/,
                      std::shared_ptr<UIApplicationDelegate> delegate) {
    UIApplication& app = UIApplication::sharedApplication();
    TerminationSignals signals;
    auto steps = std::move(stepsBeforeLaunch());
    stepsBeforeLaunch().clear();
    // A termination signal that comes while the steps run (opening the window takes seconds on
    // a busy machine) ends the application before the next step, and before its launch: the
    // application terminates unlaunched, at once.
    auto ended = [&] {
        if (!app.isTerminated() && signals.received()) app.terminate();
        return app.isTerminated();
    };
    for (auto& step : steps) {
        if (ended()) return 0;
        step();
    }
    if (ended()) return 0;
    app.setDelegate(std::move(delegate));
    app.launch(Value());
    if (!app.isTerminated()) {
        MainLoopFlag running(app.mainLoopRunning_);
        // A nested run that swallowed the stop (a modal wait) leaves the outer run going;
        // the loop is entered again until termination has really happened.
        while (!app.isTerminated()) RunLoop::main().run();
    }
    return 0;
}

void runBeforeLaunch(std::function<void()> step) {
    if (step) stepsBeforeLaunch().push_back(std::move(step));
}

}  // namespace platform::ui
