/*
 * Drives and observes an X display for window tests: it fakes mouse and keyboard input through
 * XTest, reads windows and pixels back, and puts another window or a clipboard partner beside the
 * program. The input and reading functions share one connection, while ClipboardPeer and
 * TopLevelWatch open their own, so their events stay apart. Xlib buffers requests, so input is
 * flushed at once and other steps wait for the server with XSync. Clipboard requests pass as flags
 * under a mutex to a worker thread; window events queue up until they are asked for.
 */
#include "tests/window/XInput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace xinput {

namespace {

// The connection input and reads go through: opened at the first use on the display DISPLAY
// names, and kept until disconnect().
std::mutex gConnectionMutex;
Display* gConnection = nullptr;

// A failed open leaves gConnection null, so the next call tries again and callers must check the
// result. Use after disconnect() opens a new connection.
Display* display() {
    std::lock_guard<std::mutex> lock(gConnectionMutex);
    if (!gConnection) {
        gConnection = XOpenDisplay(nullptr);
        // The tests' own server: a key held past the repeat delay (the test process descheduled
        // between a press and its release on a loaded machine) must not type it again.
        if (gConnection) {
            XAutoRepeatOff(gConnection);
            XFlush(gConnection);
        }
    }
    return gConnection;
}

// Turns a point relative to the window into root coordinates, which XTest's motion needs. On
// false, rx and ry must not be used.
bool toRoot(unsigned long window, int x, int y, int& rx, int& ry) {
    Display* d = display();
    if (!d || window == 0) return false;
    Window child;
    return XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
}

// XTest takes keycodes, so the symbol is looked up in the server's keymap; code 0 means no key
// bears it. No modifier is sent here: holding Shift or Control is the caller's part.
bool keyEvent(KeySym sym, bool down) {
    Display* d = display();
    if (!d) return false;
    KeyCode code = XKeysymToKeycode(d, sym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
    XFlush(d);
    return true;
}

}  // namespace

// Pointers got from display() earlier are dangling afterwards, so no other call may still be using
// the connection.
void disconnect() {
    std::lock_guard<std::mutex> lock(gConnectionMutex);
    if (!gConnection) return;
    XCloseDisplay(gConnection);
    gConnection = nullptr;
}

// Returns once the server has processed everything sent on this connection; the program under test
// may not have handled the resulting events yet.
void sync() {
    if (display()) XSync(display(), False);
}

bool moveTo(unsigned long window, int x, int y) {
    int rx, ry;
    if (!toRoot(window, x, y, rx, ry)) return false;
    // Screen -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(display(), -1, rx, ry, CurrentTime);
    XFlush(display());
    return true;
}

// The button goes down wherever the pointer is, so moveTo() comes first; it stays down until
// release().
bool press(unsigned button) {
    if (!display()) return false;
    XTestFakeButtonEvent(display(), button, True, CurrentTime);
    XFlush(display());
    return true;
}

bool release(unsigned button) {
    if (!display()) return false;
    XTestFakeButtonEvent(display(), button, False, CurrentTime);
    XFlush(display());
    return true;
}

// The window must be viewable, or the server answers with a BadMatch error. When it stops being
// viewable, the focus reverts to the window under the pointer.
bool focus(unsigned long window) {
    Display* d = display();
    if (!d || window == 0) return false;
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    return true;
}

bool clickAt(unsigned long window, int x, int y) {
    return moveTo(window, x, y) && press(1) && release(1);
}

// X reports a wheel notch as a click of button 5 (down) or 4 (up): notches of -3 click button 4
// three times, and 0 only moves the pointer.
bool wheel(unsigned long window, int x, int y, int notches) {
    if (!moveTo(window, x, y)) return false;
    unsigned button = notches > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(notches); ++i) {
        if (!press(button) || !release(button)) return false;
    }
    return true;
}

bool key(const std::string& keysymName, bool control, bool shift) {
    KeySym sym = XStringToKeysym(keysymName.c_str());
    if (sym == NoSymbol) return false;
    bool ok = true;
    // Modifiers go down before the key and up after it. The steps are joined with &= rather than
    // &&, so a failure in the middle still lets the held modifiers be released.
    if (control) ok &= keyEvent(XK_Control_L, true);
    if (shift) ok &= keyEvent(XK_Shift_L, true);
    ok &= keyEvent(sym, true);
    ok &= keyEvent(sym, false);
    if (shift) ok &= keyEvent(XK_Shift_L, false);
    if (control) ok &= keyEvent(XK_Control_L, false);
    return ok;
}

// Each match overwrites the one before, so the topmost wins: with windows A, except and B, bottom
// first and all viewable, the result is B. 0 means none was found.
unsigned long newestTopLevel(unsigned long except) {
    Display* d = display();
    if (!d) return 0;
    XSync(d, False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    // Stacking order, bottom first: the last mapped one is the newest on top.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (a.width <= 1 || a.height <= 1) continue;
        // A window manager may put a client inside a frame, and the root's child is then the
        // frame. One that holds except directly is therefore passed over too.
        bool holdsExcept = false;
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, children[i], &r, &p, &kids, &n)) {
            for (unsigned k = 0; k < n; ++k) holdsExcept |= kids[k] == except;
            if (kids) XFree(kids);
        }
        if (children[i] != except && !holdsExcept) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

bool windowSize(unsigned long window, int& width, int& height) {
    Display* d = display();
    XWindowAttributes a;
    if (!d || !XGetWindowAttributes(d, window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
}

// Translating the window's own corner gives its place on the screen even inside a frame, where its
// attributes would give a position relative to the parent.
bool windowOrigin(unsigned long window, int& x, int& y) { return toRoot(window, 0, 0, x, y); }

bool screenSize(int& width, int& height) {
    Display* d = display();
    if (!d) return false;
    width = DisplayWidth(d, DefaultScreen(d));
    height = DisplayHeight(d, DefaultScreen(d));
    return true;
}

// A window manager may intercept the move, so on return the server has the request but the window
// may not have its new place yet.
bool moveWindow(unsigned long window, int x, int y) {
    Display* d = display();
    if (!d || window == 0) return false;
    XMoveWindow(d, window, x, y);
    XSync(d, False);
    return true;
}

bool captureScreen(int& width, int& height, std::vector<unsigned>& pixels) {
    Display* d = display();
    if (!d || !screenSize(width, height)) return false;
    XSync(d, False);
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    // Rows follow each other without padding: in a picture 1280 wide, pixel (5, 2) is at 2 * 1280
    // + 5 = 2565.
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            // The tests' server is 24-bit true colour: red, green, blue from the top byte down.
            pixels[static_cast<std::size_t>(y) * width + x] =
                0xff000000u | static_cast<unsigned>(p & 0xffffffu);
        }
    }
    XDestroyImage(image);
    return true;
}

// x and y are relative to the window. The window must be viewable and the area lie within both it
// and the screen, or XGetImage raises a BadMatch error.
bool captureArea(unsigned long window, int x, int y, int width, int height,
                 std::vector<unsigned>& pixels) {
    Display* d = display();
    if (!d || window == 0 || width <= 0 || height <= 0) return false;
    XSync(d, False);
    XImage* image = XGetImage(d, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            unsigned long p = XGetPixel(image, column, row);
            pixels[static_cast<std::size_t>(row) * width + column] =
                0xff000000u | static_cast<unsigned>(p & 0xffffffu);
        }
    }
    XDestroyImage(image);
    return true;
}

OtherWindow::OtherWindow(int x, int y, int width, int height, unsigned rgb) {
    Display* d = display();
    if (!d || width <= 0 || height <= 0) return;
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing or placing the window, so it stands exactly where asked.
    attributes.override_redirect = True;
    // The tests' server is 24-bit true colour: the pixel is the colour.
    attributes.background_pixel = rgb;
    window_ = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    if (window_ == 0) return;
    XMapRaised(d, window_);
    XSync(d, False);
}

OtherWindow::~OtherWindow() { takeAway(); }

// Clearing window_ makes a second call, such as the destructor's, do nothing. This must run before
// disconnect(), since closing the connection destroys the window on the server.
void OtherWindow::takeAway() {
    Display* d = display();
    if (!d || window_ == 0) return;
    XDestroyWindow(d, window_);
    window_ = 0;
    XSync(d, False);
}

// The key stays held until keyUp() is called with the same name; with auto-repeat off, holding it
// does not repeat it.
bool keyDown(const std::string& keysymName) {
    KeySym sym = XStringToKeysym(keysymName.c_str());
    return sym != NoSymbol && keyEvent(sym, true);
}

bool keyUp(const std::string& keysymName) {
    KeySym sym = XStringToKeysym(keysymName.c_str());
    return sym != NoSymbol && keyEvent(sym, false);
}

bool typeText(const std::string& text) {
    for (char c : text) {
        // XStringToKeysym knows punctuation by name only, so "/" is looked up as "slash"; letters
        // and digits are their own names.
        std::string name = c == ' '   ? std::string("space")
                           : c == '/' ? std::string("slash")
                           : c == '.' ? std::string("period")
                           : c == '-' ? std::string("minus")
                           : c == '_' ? std::string("underscore")
                                      : std::string(1, c);
        if (!key(name)) return false;
    }
    return true;
}

}  // namespace xinput

namespace xinput {

// The test's thread sets the requests and reads the answer under the mutex; the worker carries
// them out. The connection, window and atoms are set before the thread starts and stay unchanged
// while it runs, so they need no lock.
struct ClipboardPeer::Impl {
    Display* d = nullptr;
    Window w = 0;
    Atom clipboard = 0, utf8 = 0, targets = 0, property = 0;
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::string offered;
    bool owning = false;
    bool asking = false;
    bool answered = false;
    std::string answer;
    bool wantOwn = false, wantAsk = false;

    void run() {
        while (!stop) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (wantOwn) {
                    wantOwn = false;
                    XSetSelectionOwner(d, clipboard, w, CurrentTime);
                    // XSetSelectionOwner reports no failure, so the owner is read back.
                    owning = XGetSelectionOwner(d, clipboard) == w;
                }
                if (wantAsk) {
                    wantAsk = false;
                    asking = true;
                    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
                }
            }
            XFlush(d);
            // The queue is emptied before poll(), which sees only the socket and not events Xlib
            // has already read from it.
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                handle(e);
            }
            // Wakes for the server's events, and a few times a second for the test's asks.
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
    }

    void handle(XEvent& e) {
        std::lock_guard<std::mutex> lock(mutex);
        // Another client has taken the clipboard, so from here on requests for the text are
        // refused.
        if (e.type == SelectionClear) {
            owning = false;
        } else if (e.type == SelectionRequest) {
            XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            // Older clients may name no property; by convention the target then serves as its
            // name.
            reply.property = r.property ? r.property : r.target;
            if (r.target == targets) {
                Atom list[] = {targets, utf8};
                // Xlib takes format 32 data as an array of C longs, even where these have 64 bits,
                // and Atom is of that size.
                XChangeProperty(d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list), 2);
            } else if (r.target == utf8 && owning) {
                XChangeProperty(d, r.requestor, reply.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered.data()),
                                static_cast<int>(offered.size()));
            } else {
                // Property 0 tells the requestor that the conversion was refused.
                reply.property = 0;
            }
            // Sent last, after the property is written, because the requestor reads it on this
            // event; a refusal is sent too, so that nobody waits in vain.
            XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        } else if (e.type == SelectionNotify && asking) {
            asking = false;
            // A refusal counts as an answer as well, leaving the text empty; answered() therefore
            // tells only that the wait is over.
            answered = true;
            answer.clear();
            if (e.xselection.property) {
                Atom type;
                int format;
                unsigned long items, after;
                unsigned char* data = nullptr;
                // The length counts 4-byte units, so up to 4 MiB are read; True deletes the
                // property once it has been read to its end.
                if (XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type,
                                       &format, &items, &after, &data) == Success &&
                    data) {
                    answer.assign(reinterpret_cast<char*>(data), items);
                }
                if (data) XFree(data);
            }
        }
    }
};

// The thread starts last, when all it uses is ready. Without a display it never starts, and
// answered() stays false.
ClipboardPeer::ClipboardPeer() : impl_(new Impl) {
    impl_->d = XOpenDisplay(nullptr);
    if (!impl_->d) return;
    // Never mapped: the window serves only to own the selection and to receive the property.
    impl_->w = XCreateSimpleWindow(impl_->d, DefaultRootWindow(impl_->d), 0, 0, 1, 1, 0, 0, 0);
    impl_->clipboard = XInternAtom(impl_->d, "CLIPBOARD", False);
    impl_->utf8 = XInternAtom(impl_->d, "UTF8_STRING", False);
    impl_->targets = XInternAtom(impl_->d, "TARGETS", False);
    impl_->property = XInternAtom(impl_->d, "PELMAR_TEST_CLIPBOARD", False);
    impl_->thread = std::thread([this] { impl_->run(); });
}

ClipboardPeer::~ClipboardPeer() {
    if (impl_->d) {
        impl_->stop = true;
        // The worker uses the window and connection until run() returns, so both are closed only
        // after the join.
        impl_->thread.join();
        XDestroyWindow(impl_->d, impl_->w);
        XCloseDisplay(impl_->d);
    }
    delete impl_;
}

// Only leaves the text for the worker, which takes the clipboard on its next turn; a paste
// immediately afterwards may still meet the former owner.
void ClipboardPeer::copy(const std::string& text) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->offered = text;
    impl_->wantOwn = true;
}

void ClipboardPeer::askForText() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Reset under the same lock as the request, so an answer already received is not taken for the
    // new one.
    impl_->answered = false;
    impl_->answer.clear();
    impl_->wantAsk = true;
}

bool ClipboardPeer::answered() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->answered;
}

std::string ClipboardPeer::answer() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->answer;
}

}  // namespace xinput

namespace xinput {

struct TopLevelWatch::Impl {
    Display* display = nullptr;
    struct Noted {
        unsigned long id = 0;
        Place place;
        bool shown = false;
        std::vector<Place> places;
    };
    std::vector<Noted> windows;

    // Finds or adds the window's record. Adding may move the vector's storage, so a returned
    // reference must not be kept across another call.
    Noted& of(unsigned long id) {
        for (Noted& w : windows)
            if (w.id == id) return w;
        windows.push_back(Noted{id, {}, false, {}});
        return windows.back();
    }
};

TopLevelWatch::TopLevelWatch() : impl_(new Impl) {
    impl_->display = XOpenDisplay(nullptr);
    if (!impl_->display) return;
    // Reports creation, moves, mapping and unmapping of the root's direct children from now on.
    // The sync below puts this in force before the constructor returns.
    XSelectInput(impl_->display, DefaultRootWindow(impl_->display), SubstructureNotifyMask);
    XSync(impl_->display, False);
}

TopLevelWatch::~TopLevelWatch() {
    if (impl_->display) XCloseDisplay(impl_->display);
    delete impl_;
}

void TopLevelWatch::takeNotes() {
    Display* d = impl_->display;
    if (!d) return;
    // Everything the server did before this round trip has been told by its end.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case CreateNotify: {
                auto& w = impl_->of(e.xcreatewindow.window);
                w.place = {e.xcreatewindow.x, e.xcreatewindow.y, e.xcreatewindow.width,
                           e.xcreatewindow.height};
                break;
            }
            case ConfigureNotify: {
                auto& w = impl_->of(e.xconfigure.window);
                w.place = {e.xconfigure.x, e.xconfigure.y, e.xconfigure.width,
                           e.xconfigure.height};
                // Moves while hidden only update place. A window created at (0, 0), moved to (100,
                // 50) and then mapped has one entry, (100, 50); a later move to (200, 50) adds a
                // second.
                if (w.shown) w.places.push_back(w.place);
                break;
            }
            case MapNotify: {
                auto& w = impl_->of(e.xmap.window);
                w.shown = true;
                w.places.push_back(w.place);
                break;
            }
            case UnmapNotify:
                // Earlier places are kept, and the next mapping appends to them.
                impl_->of(e.xunmap.window).shown = false;
                break;
            default:
                break;
        }
    }
}

// Pending events are taken in first, so the list reaches up to this call. It is empty for a window
// not seen being mapped.
std::vector<TopLevelWatch::Place> TopLevelWatch::placesShown(unsigned long window) {
    takeNotes();
    for (const auto& w : impl_->windows)
        if (w.id == window) return w.places;
    return {};
}

}  // namespace xinput
