#include "tests/window/DisplayWatch.h"

#include <algorithm>
#include <chrono>

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windowtest {

DisplayWatch::DisplayWatch(unsigned long window, Area area, Look look)
    : window_(window), area_(area), look_(std::move(look)) {
    thread_ = std::thread([this] { run(); });
}

DisplayWatch::~DisplayWatch() { stop(); }

void DisplayWatch::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<Picture> DisplayWatch::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t DisplayWatch::count() const { return count_; }

double DisplayWatch::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double DisplayWatch::fromMonotonic(double seconds) const {
    return seconds - std::chrono::duration<double>(start_.time_since_epoch()).count();
}

void DisplayWatch::run() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        failed_ = true;
        return;
    }
    // The window's place on the screen; its pixels are read from the root, which never
    // refuses a part of itself (the window may be partly covered by nothing of its own).
    Window root = DefaultRootWindow(display), child = 0;
    XWindowAttributes a{};
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, window_, &a) ||
        !XTranslateCoordinates(display, window_, root, 0, 0, &x, &y, &child)) {
        failed_ = true;
        XCloseDisplay(display);
        return;
    }
    const int left = std::max(0, std::min(area_.x, a.width));
    const int top = std::max(0, std::min(area_.y, a.height));
    const int columns = area_.width > 0 ? std::min(area_.width, a.width - left) : a.width - left;
    const int rows = area_.height > 0 ? std::min(area_.height, a.height - top) : a.height - top;
    Picture last;
    while (!stopping_ && rows > 0 && columns > 0) {
        const double looked = now();
        XImage* image = XGetImage(display, root, x + left, y + top, static_cast<unsigned>(columns),
                                  static_cast<unsigned>(rows), AllPlanes, ZPixmap);
        if (!image) {
            failed_ = true;
            break;
        }
        Picture seen;
        // Shown no later than the look's end, and still shown at its beginning.
        seen.firstSeen = now();
        seen.lastSeen = looked;
        seen.width = columns;
        seen.height = rows;
        seen.pixels.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
        std::size_t i = 0;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                seen.pixels[i++] =
                    static_cast<std::uint32_t>(XGetPixel(image, column, row) & 0xffffff);
        XDestroyImage(image);
        if (last.pixels != seen.pixels) {
            if (look_) {
                look_(seen);
            } else {
                std::lock_guard lock(mutex_);
                shown_.push_back(seen);
            }
            ++count_;
            last = std::move(seen);
        } else if (!look_) {
            std::lock_guard lock(mutex_);
            if (!shown_.empty()) shown_.back().lastSeen = looked;
        }
        // A short pause between looks leaves the cores to the app.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XCloseDisplay(display);
}

}  // namespace windowtest
