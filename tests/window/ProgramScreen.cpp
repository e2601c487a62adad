/*
 * Drives the program's window from outside: it sends clicks and keys through xinput and judges
 * what the program shows by the colours of captured pixels. Places are given in phone points and
 * turned into pixels with the scale taken from the window's width at construction. Since the
 * program runs on its own clock, openTheMembersGroup waits after its taps for a visible sign of
 * their effect before it goes on.
 */
#include "tests/window/ProgramScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/window/XInput.h"

namespace windowtest {

ProgramScreen::ProgramScreen(unsigned long window) : window_(window) {
    // A window 640 pixels wide gives scale 2, so point 155 becomes pixel 310. If the size cannot
    // be read, the scale stays 1.
    if (xinput::windowSize(window_, width_, height_) && width_ > 0) scale_ = width_ / kPhoneWidth;
}

bool ProgramScreen::tapAt(Place p) const {
    const bool sent = xinput::clickAt(window_, px(p.x), px(p.y));
    xinput::sync();
    return sent;
}

std::vector<std::uint32_t> ProgramScreen::shown(double x, double y, double w, double h) const {
    std::vector<unsigned> pixels;
    // A failed capture gives an empty list, in which the checks below count no matching pixels.
    if (!xinput::captureArea(window_, px(x), px(y), px(w), px(h), pixels)) return {};
    std::vector<std::uint32_t> rgb;
    rgb.reserve(pixels.size());
    for (unsigned p : pixels) rgb.push_back(p & 0xffffff);
    return rgb;
}

std::uint32_t ProgramScreen::shownAt(Place p) const {
    // One pixel expressed in points: at scale 2 it is 0.5, which px turns back into 1. A failed
    // capture reads as black.
    const auto pixels = shown(p.x, p.y, 1.0 / scale_, 1.0 / scale_);
    return pixels.empty() ? 0 : pixels.front();
}

bool ProgramScreen::waitFor(const std::function<bool()>& condition, double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    // The condition is tried before the clock, so it runs at least once; a slow one can overrun
    // the limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool ProgramScreen::waitUntilStill(double seconds) const {
    std::vector<std::uint32_t> last;
    auto since = std::chrono::steady_clock::now();
    return waitFor(
        [&] {
            auto now = shown(0, 0, kPhoneWidth, height_ / scale_);
            // Any changed pixel starts the 300 ms anew: a change after 250 ms means waiting
            // another full 300.
            if (now != last) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
        },
        seconds);
}

bool ProgramScreen::isKeyboardPanel(std::uint32_t p) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
    // A slate such as (90, 98, 104) passes: blue leads red by 14, the spread is 14 and the darkest
    // channel is at least 70. It is too dark for the light range, which starts at 110. White fails
    // both, as 255 is above either upper bound.
    const bool slate = b >= r + 4 && hi - lo <= 16 && lo >= 70 && hi <= 160;
    const bool olderTopLine =
        std::abs(r - 0x3A) <= 3 && std::abs(g - 0x3D) <= 3 && std::abs(b - 0x43) <= 3;
    return (lo >= 110 && hi <= 240 && hi - lo <= 40) || slate || olderTopLine;
}

bool ProgramScreen::isBlue(std::uint32_t p) {
    const int r = (p >> 16) & 0xff, b = p & 0xff;
    // Blue must lead red by more than 60, so white and greys fail however bright they are. Green
    // is not looked at.
    return b > 150 && b > r + 60;
}

bool ProgramScreen::showsTheChatsCameraButton() const {
    const auto camera = shown(10, 534, 28, 28);
    const auto dark = std::count_if(camera.begin(), camera.end(), [](std::uint32_t p) {
        return ((p >> 16) & 0xff) < 120 && ((p >> 8) & 0xff) < 120 && (p & 0xff) < 120;
    });
    // The count is in pixels, not points: at scale 1 the area holds 784 of them, at scale 2 four
    // times as many.
    return dark > 20;
}

bool ProgramScreen::showsASheetsCancelButton() const {
    const auto title = shown(140, 528, 40, 24);
    // The mask keeps the upper half of each channel, so near-white passes: 0xf7f7f7 does, 0xefffff
    // does not.
    return (shownAt({40, 540}) & 0xf0f0f0) == 0xf0f0f0 &&
           std::count_if(title.begin(), title.end(), isBlue) > 20;
}

std::string ProgramScreen::openTheMembersGroup(const std::function<bool()>& chatShows) const {
    // The login form: its blue 登录 button and white name field.
    if (!waitFor(
            [&] {
                return isBlue(shownAt({60, kLoginButton.y})) &&
                       shownAt({kLoginNameField.x + 40, kLoginNameField.y}) == 0xffffff;
            },
            60))
        return "the login form";
    // The keyboard is up while the screen's bottom corner shows something else than the form.
    const Place corner{2, 566};
    // Must be read before the name field is tapped: a corner that differs from it means the
    // keyboard is up, one equal to it again that the keyboard is gone.
    const auto form = shownAt(corner);
    // Keys typed on the desktop go to the program's window (not to a window another test of
    // this process left focused).
    if (!xinput::focus(window_) || !tapAt(kLoginNameField) ||
        !waitFor([&] { return shownAt(corner) != form; }))
        return "the keyboard";
    // The chain stops at the first step that fails, so no key is typed after a failed tap. The
    // login button is tapped later, once the form's corner is back.
    if (!xinput::typeText("demo") || !tapAt(kLoginPasswordField) || !xinput::typeText("demo123") ||
        !xinput::key("Return") || !waitFor([&] { return shownAt(corner) == form; }))
        return "the keyboard put away";
    // The chat tab: the groups' blue pictures.
    if (!tapAt(kLoginButton) || !waitFor([&] { return isBlue(shownAt({15, 185})); }))
        return "the chat tab";
    // The row is tapped at a fixed place, so the screen must have stopped moving first or the tap
    // could land on something else.
    if (!waitUntilStill() || !tapAt(kMembersGroupRow)) return "the chat tab at rest";
    if (!waitFor(chatShows)) return "the group chat";
    return waitUntilStill() ? "" : "the group chat at rest";
}

}  // namespace windowtest
