#include "platform/uikit/UIApplicationMain.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplicationDelegate.h"

namespace platform::ui {

namespace {

// Blocks SIGINT and SIGTERM on this thread and turns them into a termination of the
// application, delivered by the main loop. Everything is put back on destruction, also when
// an exception leaves the run loop.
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
    }
    ~TerminationSignals() {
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

  private:
    sigset_t signals_;
    sigset_t previous_;
    bool blocked_ = false;
    int fd_ = -1;
    RunLoop::WatchId watch_ = 0;
};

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

}  // namespace platform::ui
