/*
 * Runs the program under test as a child process, finds its windows on the X display and ends it
 * by close request or by signal. A window is taken for the program's when its _NET_WM_PID equals
 * the child's process id; its title then tells the main window from a dialog. The waits that take
 * seconds look again and again until a deadline and check the child with waitpid as they go.
 * Whichever call collects the child's end uses up its process id, so no later call may signal or
 * wait on it.
 */
#include "tests/window/ProgramProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "testing/TemporaryFolder.h"

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace windowtest {

namespace {

// The process that says it owns a window (_NET_WM_PID, which GTK sets), or 0.
unsigned long windowOwner(Display* display, Window window) {
    // With True the atom is looked up but not created: when no client has ever named it, no window
    // can carry the property and the owner is 0.
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == 0) return 0;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long owner = 0;
    // The length 1 counts 32-bit units, but Xlib hands format 32 items back as C longs, 8 bytes
    // each on 64-bit Linux, so the value is read as unsigned long.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && format == 32 && items == 1)
        owner = *reinterpret_cast<unsigned long*>(data);
    // Xlib can allocate a buffer even for a property that fails the checks above, so it is freed
    // whatever they said.
    if (data) XFree(data);
    return owner;
}

}  // namespace

pid_t startProgram(const testing_support::TemporaryFolder& home,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
    std::string program = PELMAR_APP_PROGRAM;
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must not grow or change from here until
    // the spawn; the same holds for env and envp below.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    std::string asanOptions;
    // The test's own XDG_DATA_HOME is left out so that the child finds one entry, the given home.
    // ASAN_OPTIONS is held back to be joined with the leak setting: "a=1" becomes
    // "a=1:detect_leaks=0", and an unset one becomes "detect_leaks=0" without a colon.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asanOptions = *e + 13;
        else if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.emplace_back(*e);
    }
    env.push_back("XDG_DATA_HOME=" + home.path());
    env.insert(env.end(), environment.begin(), environment.end());
    env.push_back("ASAN_OPTIONS=" + asanOptions + (asanOptions.empty() ? "" : ":") +
                  "detect_leaks=0");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path, with no search through PATH, and returns an error
    // number instead of setting errno.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Looks through the root's direct children, so a client window that a window manager has put
// inside a frame is not found.
unsigned long programWindow(Display* display, pid_t program) {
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
        // IsViewable means that the window and its ancestors are mapped; a window created but not
        // yet mapped is passed over.
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
        found = children[i];
    }
    if (children) XFree(children);
    return found;
}

unsigned long drawnProgramWindow(Display* display, pid_t program) {
    Window window = programWindow(display, program);
    if (!window) return 0;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a)) return 0;
    XImage* image = XGetImage(display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    // The mask drops the bits above the 24 colour bits, so a black pixel with a set top byte still
    // counts as not drawn.
    const bool drawn = (XGetPixel(image, 0, 0) & 0xffffff) != 0;
    XDestroyImage(image);
    return drawn ? window : 0;
}

unsigned long waitForDrawnProgramWindow(pid_t program, double seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    // Every window mapped or renamed on the server wakes the wait; the drawing does not, so
    // the wait also wakes at most every 50 ms to look again.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    Window window = 0;
    // The window is looked for before the clock is read, so even a wait of 0 seconds looks once.
    while (!(window = drawnProgramWindow(display, program)) &&
           std::chrono::steady_clock::now() < until) {
        // The events' content is of no interest, but they must be read: left on the connection,
        // they would make each poll return at once and the wait would spin.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 50);
        int status = 0;
        // The child's id means that it has ended and is now reaped, -1 that there is no such
        // child. Either way no window can come, and window is still 0 here.
        if (::waitpid(program, &status, WNOHANG) != 0) break;
    }
    XCloseDisplay(display);
    return window;
}

// Takes the program's first window that is not titled "Pelmar"; one without a title counts too.
// Menus and tooltips, which set override_redirect, are passed over, and so are small windows: 49
// by 400 pixels is refused, 50 by 50 accepted.
unsigned long programDialog(Display* display, pid_t program) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (windowOwner(display, children[i]) != static_cast<unsigned long>(program)) continue;
        char* name = nullptr;
        bool main = false;
        if (XFetchName(display, children[i], &name) && name) {
            main = std::strcmp(name, "Pelmar") == 0;
            XFree(name);
        }
        XWindowAttributes a{};
        if (main || !XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
            a.override_redirect || a.width < 50 || a.height < 50)
            continue;
        found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Selects no X events; the poll without descriptors is a plain 20 ms sleep between looks.
unsigned long waitForProgramDialog(pid_t program, double seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    Window window = 0;
    while (!(window = programDialog(display, program)) &&
           std::chrono::steady_clock::now() < until) {
        ::poll(nullptr, 0, 20);
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) != 0) break;
    }
    XCloseDisplay(display);
    return window;
}

bool requestClose(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The result tells that the event was sent, not that the window closed; waitForEnd
    // shows what came of it.
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // The event may still lie in Xlib's buffer; this sends it and waits until the server has
    // handled it.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

bool waitForEnd(pid_t program, double seconds, int& status) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (true) {
        // Success reaps the child, so the caller must forget the id afterwards, as the close test
        // does by setting its own to -1.
        if (::waitpid(program, &status, WNOHANG) == program) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        ::poll(nullptr, 0, 20);
    }
}

// The id must be that of a child not yet reaped, and never -1, which kill takes as every process
// it may signal. The wait has no time limit: it lasts until the program ends.
bool endProgram(pid_t program) {
    ::kill(program, SIGTERM);
    int status = 0;
    if (::waitpid(program, &status, 0) != program) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool endProgramAsAsked(pid_t program) {
    ::kill(program, SIGTERM);
    int status = 0;
    if (::waitpid(program, &status, 0) != program) return false;
    // An exit status has a meaning after a normal exit and a signal number after a death by
    // signal, so each is read behind its own check.
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
           (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace windowtest
