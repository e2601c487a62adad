#include "platform/window/WindowLoader.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplicationMain.h"

namespace platform::window {

namespace {

// Libraries may start threads of their own (WebKit's do while they load), and such a thread
// need not block SIGINT and SIGTERM as UIApplicationMain requires, so a signal landing there
// would kill the process without the application's termination. Signals that land on any
// other thread are handed to the main thread, where UIApplicationMain reads them; one that
// lands on the main thread while it does not block them ends the process as before.
void forwardToMainThread(int signal) {
    pid_t process = ::getpid();
    if (static_cast<pid_t>(::syscall(SYS_gettid)) != process) {
        ::syscall(SYS_tgkill, process, process, signal);
        return;
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

void routeTerminationSignalsToMainThread() {
    struct sigaction forward {};
    forward.sa_handler = forwardToMainThread;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &forward, nullptr);
    ::sigaction(SIGTERM, &forward, nullptr);
}

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], flag) == 0) return true;
    }
    return false;
}

// The library's entry point once loaded; the handle stays open for the life of the process.
OpenDesktopWindowFunction gOpen = nullptr;

}  // namespace

std::string windowLibraryPath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "libpelmar-window.so";
    return (self.parent_path() / "libpelmar-window.so").string();
}

bool loadAndOpenWindow(std::string* error) {
    if (!gOpen) {
        const std::string path = windowLibraryPath();
        // Every symbol bound now, so a library that does not fit this program fails here, not
        // at its first call.
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            if (error) *error = std::string("the window library cannot be loaded: ") + ::dlerror();
            return false;
        }
        auto open = reinterpret_cast<OpenDesktopWindowFunction>(
            ::dlsym(library, kOpenDesktopWindowSymbol));
        if (!open) {
            if (error) *error = path + " has no " + kOpenDesktopWindowSymbol;
            ::dlclose(library);
            return false;
        }
        gOpen = open;
    }
    char reason[512] = {};
    if (gOpen(reason, sizeof reason)) return true;
    if (error) *error = reason;
    return false;
}

bool openUnlessHeadless(int argc, char** argv, std::function<void()> headless) {
    routeTerminationSignalsToMainThread();
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (hasFlag(argc, argv, "--headless") || ((!x || !*x) && (!wayland || !*wayland))) {
        if (headless) RunLoop::main().post(std::move(headless));
        return false;
    }
    // The window is made before the app launches and goes on the screen with the app's first
    // picture: the first screen's motion (the launch picture's fade) is seen from its start,
    // and the launch waits for nothing.
    ui::runBeforeLaunch([headless = std::move(headless)] {
        std::string error;
        if (loadAndOpenWindow(&error)) return;
        log("DesktopWindow: running headless: " + error);
        if (headless) RunLoop::main().post(headless);
    });
    return true;
}

}  // namespace platform::window
