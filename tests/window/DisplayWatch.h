#pragma once
// What the display shows of a window, as a member sees it: the window's pixels read through a
// connection of the watcher's own to the X server, on a thread of its own, as fast as the
// display gives them, whatever the main loop does meanwhile. Every picture that differs from
// the one before is handed on (or kept), with when it was first seen.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace windowtest {

// One picture of the part watched: rows of 0xRRGGBB pixels.
struct Picture {
    double firstSeen = 0;  // seconds from the watch's start
    double lastSeen = 0;   // when the last look that still found it began (shown() only)
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// A part of a window, in its pixels; a width or height of 0 reaches its edge.
struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class DisplayWatch {
  public:
    // Called on the watcher's thread with each new picture.
    using Look = std::function<void(const Picture&)>;

    // Watches the area. With a `look`, each picture goes to it and is not kept; without one,
    // shown() has them all.
    DisplayWatch(unsigned long window, Area area = {}, Look look = {});
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Ends the watch (the last look has returned when this does).
    void stop();
    // Seconds from the watch's start, on the clock of the pictures' times.
    double now() const;
    // A moment of the monotonic clock (seconds, as windowtest::monotonicNow reads it) on the
    // watch's clock.
    double fromMonotonic(double seconds) const;
    std::vector<Picture> shown() const;
    std::size_t count() const;
    // Whether the display could not be read.
    bool failed() const { return failed_; }

  private:
    void run();

    unsigned long window_;
    Area area_;
    Look look_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::size_t> count_{0};
    mutable std::mutex mutex_;
    std::vector<Picture> shown_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::thread thread_;
};

}  // namespace windowtest
