// Program entry: loads the settings, hands control to the application delegate and runs the
// main run loop until SIGINT or SIGTERM asks the program to end.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "Application/Project/BaseAppDelegate.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/services/Device.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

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

// Loads the settings and prepares the app home; false (with the reason printed) when the
// program cannot start.
bool configure(int argc, char** argv) {
    platform::Settings& settings = platform::Settings::instance();
    settings.registerDefaults(app::defaultSettings());
    std::string error;
    if (!settings.loadFromArguments(argc, argv, &error)) {
        std::fprintf(stderr, "pelmar: %s\n", error.c_str());
        return false;
    }
    std::string home = settings.string("appHome");
    if (!home.empty()) {
        if (!platform::AppHome::setRoot(home, &error)) {
            std::fprintf(stderr, "pelmar: app home %s: %s\n", home.c_str(), error.c_str());
            return false;
        }
    } else {
        platform::AppHome::root();  // creates the default home
    }
    platform::Bundle::setMainBundlePath(settings.string("bundlePath"));
    // There is no phone here: the device the screens see is the one the settings describe.
    platform::Device::setProfile(platform::Value::dictionary({
        {"machine", settings.value("deviceMachine")},
        {"modelName", settings.value("deviceModelName")},
        {"systemVersion", settings.value("deviceOSVersion")},
        {"screenWidth", settings.value("screenWidth")},
        {"screenHeight", settings.value("screenHeight")},
        {"preferredLanguages", platform::Value::array({settings.value("preferredLanguage")})},
    }));
    return true;
}

// Runs the application with its delegate and returns what the run loop returns.
int applicationMain(const std::shared_ptr<application::BaseAppDelegate>& delegate) {
    platform::RunLoop& loop = platform::RunLoop::main();
    int signalFd = watchTerminationSignals(loop);
    if (signalFd < 0) {
        std::perror("pelmar: cannot watch termination signals");
        return 1;
    }
    if (!delegate->didFinishLaunching()) {
        close(signalFd);
        return 1;
    }
    loop.run();
    delegate->applicationWillTerminate();
    close(signalFd);
    return 0;
}

int main(int argc, char** argv) {
    if (!configure(argc, argv)) return 2;
    try {
        return applicationMain(std::make_shared<application::BaseAppDelegate>());
    } catch (const std::exception& e) {
        // An exception that escapes the run loop ends the program quietly, after a line in the
        // error log; anything that is not a std::exception goes on unhandled.
        TPV_LOG("Uncaught exception: %s", e.what());
        return 0;
    }
}
