#pragma once
// What the program hands its window, frame by frame, at its own frame times: in the test's own
// process through the window's frame observer, and from the program's frame trace
// (platform/window/FrameTrace.h) when the program runs in its own; and the ends of the main
// loop's turns, where what a turn asked for begins.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/window/DisplayWatch.h"

namespace platform::graphics {
class Image;
}
namespace platform::window {
class DesktopWindow;
}

namespace windowtest {

// One frame the window was handed: its frame time and when it was handed on (the clock's,
// seconds), and the part of its picture watched.
struct HandedFrame {
    double time = 0;
    double handed = 0;
    Picture picture;
};

// The part `area` of a picture (a width or height of 0 reaches its edge).
Picture partOf(const platform::graphics::Image& image, Area area);

// Keeps the part `area` of every frame the window is handed while it lives (main thread).
class HandedFrames {
  public:
    HandedFrames(platform::window::DesktopWindow& window, Area area);
    ~HandedFrames();
    HandedFrames(const HandedFrames&) = delete;
    HandedFrames& operator=(const HandedFrames&) = delete;

    const std::vector<HandedFrame>& frames() const { return frames_; }

  private:
    platform::window::DesktopWindow& window_;
    std::vector<HandedFrame> frames_;
};

// Calls `each` with the clock's time at the end of every turn of the main run loop (after the
// turn's commit) while it lives.
class TurnEnds {
  public:
    explicit TurnEnds(std::function<void(double now)> each);
    ~TurnEnds();
    TurnEnds(const TurnEnds&) = delete;
    TurnEnds& operator=(const TurnEnds&) = delete;
};

// One frame of the program's frame trace: its frame time and when it was handed on, on the
// program's clock, the same moment on the monotonic clock, the picture's size and its columns
// at x = 1 and at the middle (0xRRGGBB, top to bottom).
struct TracedFrame {
    double time = 0;
    double handedClock = 0;
    double handedMonotonic = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> left;
    std::vector<std::uint32_t> middle;

    // A moment of the program's clock on the monotonic clock.
    double monotonicAt(double clockTime) const {
        return handedMonotonic - (handedClock - clockTime);
    }
};

// The frames the program has written to its trace so far (a line not yet whole is left out):
// those handed on from `since` (the monotonic clock's), and the one before them.
std::vector<TracedFrame> readFrameTrace(const std::string& path, double since = -1e18);

// A note of the program's frame trace: a motion it committed, or a touch it took
// (platform/uikit/detail/Commit.h's MotionNote), times on the program's clock.
struct TracedNote {
    std::string kind;
    std::string what;
    std::uint64_t turn = 0;
    std::uint64_t committedTurn = 0;
    double committed = 0;
    double start = 0;
    double duration = 0;
    std::string curve;
};

// The notes the program has written to its trace so far, in order.
std::vector<TracedNote> readTraceNotes(const std::string& path);

// The monotonic clock now (seconds; the same in every process), as the trace writes it.
double monotonicNow();

}  // namespace windowtest
