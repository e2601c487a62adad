#include "tests/window/XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace xinput {

namespace {

Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

bool toRoot(unsigned long window, int x, int y, int& rx, int& ry) {
    Display* d = display();
    if (!d || window == 0) return false;
    Window child;
    return XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
}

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

void sync() {
    if (display()) XSync(display(), False);
}

bool moveTo(unsigned long window, int x, int y) {
    int rx, ry;
    if (!toRoot(window, x, y, rx, ry)) return false;
    XTestFakeMotionEvent(display(), -1, rx, ry, CurrentTime);
    XFlush(display());
    return true;
}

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

bool clickAt(unsigned long window, int x, int y) {
    return moveTo(window, x, y) && press(1) && release(1);
}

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
    if (control) ok &= keyEvent(XK_Control_L, true);
    if (shift) ok &= keyEvent(XK_Shift_L, true);
    ok &= keyEvent(sym, true);
    ok &= keyEvent(sym, false);
    if (shift) ok &= keyEvent(XK_Shift_L, false);
    if (control) ok &= keyEvent(XK_Control_L, false);
    return ok;
}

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
