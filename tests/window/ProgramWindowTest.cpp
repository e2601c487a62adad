// The program itself with a display: it loads the window library beside it when it opens its
// window, and the window shows the first screen the program's view tree draws (which it could
// not if the library had a platform layer of its own). Headless, the program loads neither the
// library nor the toolkits: the application's program test looks at that.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TemporaryFolder.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

// The process that says it owns a window (_NET_WM_PID, which GTK sets), or 0.
unsigned long windowOwner(Display* display, Window window) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long owner = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == 1)
        owner = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return owner;
}

// The program's viewable top-level window named "Pelmar" whose middle pixel is drawn (not
// black), or 0. Windows of other processes (this test process's own desktop window when the
// window tests run in one process) do not count.
Window drawnProgramWindow(Display* display, pid_t program) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (!XFetchName(display, children[i], &name) || !name) continue;
        bool ours = std::strcmp(name, "Pelmar") == 0;
        XFree(name);
        if (!ours || windowOwner(display, children[i]) != static_cast<unsigned long>(program))
            continue;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        XImage* image = XGetImage(display, children[i], a.width / 2, a.height / 2, 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) continue;
        if ((XGetPixel(image, 0, 0) & 0xffffff) != 0) found = children[i];
        XDestroyImage(image);
    }
    if (children) XFree(children);
    return found;
}

std::string mapsOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str();
}

TEST(ProgramWindow, TheProgramLoadsTheWindowLibraryAndShowsItsFirstScreen) {
    const char* name = std::getenv("DISPLAY");
    ASSERT_TRUE(name && *name) << "the tests' virtual display is not running";
    Display* display = XOpenDisplay(name);
    ASSERT_NE(display, nullptr);
    // Every window mapped or renamed on the server wakes the wait below; the drawing does not,
    // so the wait also wakes on the server's output at most every 50 ms to look again.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    testing_support::TemporaryFolder home;
    std::string program = PELMAR_APP_PROGRAM, screens = home.path() + "/screens";
    std::vector<char*> argv = {program.data(), const_cast<char*>("--screens"), screens.data(),
                               nullptr};
    std::vector<std::string> env;
    std::string asanOptions;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) asanOptions = *e + 13;
        else if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0) env.emplace_back(*e);
    }
    env.push_back("XDG_DATA_HOME=" + home.path());
    // In the sanitized build the leak checker's stop-the-world tracer crashes at the exit of a
    // program whose web engine's threads are running (the engine starts with the window), which
    // turns a clean exit into a failure; what this test checks is the window, so the child runs
    // without the exit-time leak check.
    env.push_back("ASAN_OPTIONS=" + asanOptions + (asanOptions.empty() ? "" : ":") +
                  "detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Window window = 0;
    while (!(window = drawnProgramWindow(display, pid)) && std::chrono::steady_clock::now() < until) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 50);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the program ended before its window";
    }
    EXPECT_NE(window, 0u) << "no drawn window";
    const std::string maps = mapsOf(pid);
    EXPECT_NE(maps.find("libpelmar-window.so"), std::string::npos);
    EXPECT_NE(maps.find("libgtk-3"), std::string::npos);

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    XCloseDisplay(display);
}

}  // namespace
