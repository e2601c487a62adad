/*
 * Gathers the frames a window was handed as 0xRRGGBB pixels, either live through the window's
 * observer or parsed from a text trace another process may still be appending to. Live frames are
 * cropped and copied as they arrive, while trace readers open the file anew on each call and skip
 * lines that don't parse. Turn ends go through one function slot shared by the whole process,
 * which a single permanent run loop handler calls.
 */
#include "tests/window/FrameWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/window/DesktopWindow.h"

namespace windowtest {

Picture partOf(const platform::graphics::Image& image, Area area) {
    Picture p;
    // Clamping keeps the part inside the image: x = 90 with width 20 in an image 100 wide gives 10
    // columns, and a start past the edge gives none. A negative start moves to 0 without
    // shortening the width.
    const int left = std::clamp(area.x, 0, image.pixelWidth());
    const int top = std::clamp(area.y, 0, image.pixelHeight());
    p.width = area.width > 0 ? std::min(area.width, image.pixelWidth() - left)
                             : image.pixelWidth() - left;
    p.height = area.height > 0 ? std::min(area.height, image.pixelHeight() - top)
                               : image.pixelHeight() - top;
    p.pixels.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = top; y < top + p.height; ++y)
        for (int x = left; x < left + p.width; ++x) {
            const auto c = image.pixel(x, y);
            // Alpha is dropped, so these values compare directly with the pixels DisplayWatch
            // reads from the screen.
            p.pixels.push_back(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
        }
    return p;
}

HandedFrames::HandedFrames(platform::window::DesktopWindow& window, Area area) : window_(window) {
    window_.setFrameObserver([this, area](const platform::graphics::Image& image, double time) {
        frames_.push_back({time, platform::Clock::now(), partOf(image, area)});
    });
}

// The observer captures `this`, so it must be gone before frames_ is.
HandedFrames::~HandedFrames() { window_.setFrameObserver({}); }

namespace {

// The loop keeps its turn-end handlers for good: one is added, and calls the watch of the
// moment.
std::function<void(double)>& turnWatch() {
    // Never deleted, so the handler left in the loop can still look at it during exit.
    static auto* each = new std::function<void(double)>();
    return *each;
}

}  // namespace

TurnEnds::TurnEnds(std::function<void(double now)> each) {
    static bool added = false;
    if (!added) {
        added = true;
        platform::RunLoop::main().addTurnEndHandler([] {
            if (turnWatch()) turnWatch()(platform::Clock::now());
        });
    }
    // There is one slot: a later TurnEnds replaces the function of an earlier one, and the end of
    // either empties it.
    turnWatch() = std::move(each);
}

TurnEnds::~TurnEnds() { turnWatch() = nullptr; }

namespace {

// Six hex digits make a pixel, so "ff000000ff00" gives 0xff0000 and 0x00ff00; a shorter remainder
// is ignored.
std::vector<std::uint32_t> column(const std::string& hex) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(hex.size() / 6);
    for (std::size_t i = 0; i + 6 <= hex.size(); i += 6)
        pixels.push_back(static_cast<std::uint32_t>(std::stoul(hex.substr(i, 6), nullptr, 16)));
    return pixels;
}

}  // namespace

namespace {

bool parseFrame(const std::string& line, bool withColumns, TracedFrame& f) {
    std::istringstream fields(line);
    std::string word;
    if (!(fields >> word >> f.time >> f.handedClock >> f.handedMonotonic >> f.width >> f.height) ||
        word != "frame")
        return false;
    if (!withColumns) return true;
    std::string left, middle;
    fields >> left >> middle;
    f.left = column(left);
    f.middle = column(middle);
    // A column must have one pixel for each row, or the frame is rejected.
    return static_cast<int>(f.left.size()) == f.height &&
           static_cast<int>(f.middle.size()) == f.height;
}

}  // namespace

std::vector<TracedFrame> readFrameTrace(const std::string& path, double since) {
    std::vector<TracedFrame> frames;
    std::ifstream in(path);
    std::string line, before;
    while (std::getline(in, line)) {
        // The last line may still be being written: only lines with their end are whole.
        if (in.eof()) break;
        TracedFrame f;
        if (!parseFrame(line, false, f)) continue;
        if (f.handedMonotonic < since) {
            // Only the text is kept, so the columns of skipped frames are never decoded. With
            // frames handed on at 1, 2 and 3 and `since` 2.5, those at 2 and 3 are returned.
            before = std::move(line);
            continue;
        }
        if (!before.empty()) {
            TracedFrame b;
            if (parseFrame(before, true, b)) frames.push_back(std::move(b));
            before.clear();
        }
        if (parseFrame(line, true, f)) frames.push_back(std::move(f));
    }
    // No frame reached `since`: the latest earlier one is returned alone.
    if (!before.empty()) {
        TracedFrame b;
        if (parseFrame(before, true, b)) frames.push_back(std::move(b));
    }
    return frames;
}

std::vector<TracedNote> readTraceNotes(const std::string& path) {
    std::vector<TracedNote> notes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // not yet whole
        std::istringstream fields(line);
        std::string word;
        TracedNote n;
        if (fields >> word >> n.kind >> n.what >> n.turn >> n.committedTurn >> n.committed >>
                n.start >> n.duration >> n.curve &&
            word == "note")
            notes.push_back(std::move(n));
    }
    return notes;
}

double monotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace windowtest
