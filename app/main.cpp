// Program entry: runs the main run loop until SIGINT or SIGTERM asks the program to end.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>

#include "platform/foundation/RunLoop.h"

namespace {

// Signals arrive as readable data on a descriptor the main loop watches, so the loop ends
// between callbacks rather than inside whatever the signal interrupted.
int watchTerminationSignals(platform::RunLoop& loop) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return -1;
    int fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return -1;
    loop.watchFd(fd, platform::RunLoop::Readable, [&loop](int fd, unsigned) {
        signalfd_siginfo info;
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        loop.stop();
    });
    return fd;
}

}  // namespace

int main() {
    platform::RunLoop& loop = platform::RunLoop::main();
    int signalFd = watchTerminationSignals(loop);
    if (signalFd < 0) {
        std::perror("pelmar: cannot watch termination signals");
        return 1;
    }
    loop.run();
    close(signalFd);
    return 0;
}
