/*
 * Turns committed motions and handed-on pictures into lines of one text file, in the order they
 * are reported. Two observers do the writing, one for motions set process-wide and one for
 * pictures set on the window. Both hold the same file through a shared pointer, so it stays open
 * after the starting function returns and closes when the last holder lets go.
 */
#include "platform/window/FrameTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/window/DesktopWindow.h"

namespace platform::window {

namespace {

// Needs x below the picture's width, which the caller checks. Adds a space, then six digits a
// pixel, so a column three pixels high adds 19 characters.
void appendColumn(std::string& line, const graphics::Image& picture, int x) {
    static constexpr char kDigits[] = "0123456789abcdef";
    line += ' ';
    for (int y = 0; y < picture.pixelHeight(); ++y) {
        const graphics::Rgba8 p = picture.pixel(x, y);
        for (const std::uint8_t c : {p.r, p.g, p.b}) {
            line += kDigits[c >> 4];
            line += kDigits[c & 0xf];
        }
    }
}

}  // namespace

void startFrameTraceIfAsked(DesktopWindow& window) {
    const char* path = std::getenv("PELMAR_FRAME_TRACE");
    if (!path || !*path) return;
    // The deleter tests for null because a shared pointer built from a null pointer with a deleter
    // still runs it, and fclose must not be given null.
    std::shared_ptr<std::FILE> file(std::fopen(path, "w"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) {
        log(std::string("DesktopWindow: cannot write the frame trace to ") + path);
        return;
    }
    // The motions the program commits and the touches it takes, one line each:
    //   note KIND WHAT TURN COMMITTED_TURN COMMITTED START DURATION CURVE
    // (platform/uikit/detail/Commit.h's MotionNote; times on the clock, as the frames').
    ui::detail::setMotionObserver([file](const ui::detail::MotionNote& n) {
        char line[256];
        // An empty name or curve is written as "-", so a reader splitting the line at spaces still
        // finds every field in its place.
        std::snprintf(line, sizeof line, "note %s %s %llu %llu %.6f %.6f %.6f %s\n",
                      n.kind.c_str(), n.what.empty() ? "-" : n.what.c_str(),
                      static_cast<unsigned long long>(n.turn),
                      static_cast<unsigned long long>(n.committedTurn), n.committed, n.start,
                      n.duration, n.curve.empty() ? "-" : n.curve.c_str());
        std::fputs(line, file.get());
        std::fflush(file.get());
    });
    window.setFrameObserver([file](const graphics::Image& picture, double frameTime) {
        const double handedMonotonic =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        char head[160];
        std::snprintf(head, sizeof head, "frame %.6f %.6f %.6f %d %d", frameTime, Clock::now(),
                      handedMonotonic, picture.pixelWidth(), picture.pixelHeight());
        std::string line = head;
        // A picture one pixel wide has no column at x = 1, so its line ends after the height; at
        // width 2 both columns are x = 1.
        if (picture.pixelWidth() > 1) {
            appendColumn(line, picture, 1);
            appendColumn(line, picture, picture.pixelWidth() / 2);
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file.get());
        std::fflush(file.get());
    });
}

}  // namespace platform::window
