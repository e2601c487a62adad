#pragma once
// Judges a motion (a fade, a slide, a push) where the program decides it, on its own clock,
// and keeps the display's watch for what only the display shows.
//
// The program draws each frame at one time, its frame time, read as the frame begins: every
// picture it hands its window shows the motion where its curve puts it at that time, whatever
// the machine's pace. So the frames the window is handed (the window's frame observer in the
// test's own process, the frame trace of the program in its own) are judged exactly, each at
// its frame time:
//  - they never go back, and at least one shows the motion on its way;
//  - each puts the motion's begin where its look and the curve say, and all of them agree on
//    one begin (a motion cut short, made instant, stalled or hurried cannot);
//  - the begin falls in the turn that asked for the motion (a motion started late cannot);
//  - while the main loop works in turns, no more than a few of its turns pass between two
//    frames (a window that stops drawing while the loop is busy, or draws twice a second,
//    cannot), counted in the loop's own turns, not in seconds of a loaded machine.
// A short motion is judged by what the program committed (its note): asked in its turn, started
// at that turn's commit, with its length and curve, and each frame exact on that curve.
// The display's pictures, read by a watcher of their own, come after the frames they show: they
// are judged for what the display adds: never going back, none ahead of the curve (the
// earliest begin the frames allow, up to the moment the picture was seen), and the motion's
// middle shown, not only its ends (for a motion long enough that a display server held up by
// a loaded machine cannot pass over it).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/window/DisplayWatch.h"

namespace windowtest {

// A motion as the program commits it: its length in seconds and its curve, how far its look
// has come (0 to 1) at a share of its time: linear, or a view animation curve
// (`platform::ui::detail::easeCurve`'s number).
struct Motion {
    double length = 0;
    int curve = -1;  // -1: linear

    static Motion linear(double length) { return {length, -1}; }
    static Motion eased(int curve, double length) { return {length, curve}; }
    // The name of its timing, as the program notes a motion it commits ("linear", ...).
    std::string curveName() const;
    // The share of the way at a moment (0 to 1 of its length), and the moment of a share.
    double shareAt(double moment) const;
    double momentOf(double share) const;
};

// One look at the motion: when (seconds, on the clock the judgement is given in) and how far
// its look has come from the start's (0) to the end's (1).
struct Look {
    double at = 0;
    double progress = 0;
};

// When the motion began, as far as the frames tell.
struct Begin {
    double earliest = -1e18;
    double latest = 1e18;
};

// How far a look read from pixels may be off where it is (the pictures' rounding, a row read
// off at a slide's edge).
inline constexpr double kNear = 0.03;

// The frames the window was handed, in order, each at its frame time with its look: the last
// before the motion first, then those of the motion, up to the first at its end. On success,
// `begin` holds when they say it began. With `middle` false no frame need show the motion on
// its way: for a caller that counts the loop's turns between the frames
// (framesCameBetweenTurns), which tells a window that stopped drawing from a process the
// machine left without a turn (it ran no turn either).
::testing::AssertionResult framesFollowTheMotion(const std::vector<Look>& frames,
                                                 const Motion& motion, Begin* begin,
                                                 double near = kNear, bool middle = true);

// A motion as the program committed it (its note in the frame trace, or as a test in its own
// process observed it): the turn that asked for it, the turn whose end committed it and when,
// when it starts, its length and its timing, on the program's clock.
struct Committed {
    std::uint64_t turn = 0;
    std::uint64_t committedTurn = 0;
    double committed = 0;
    double start = 0;
    double duration = 0;
    std::string curve;
};

// The program committed the motion asked for: its length and its curve, started at the commit
// of the turn that asked for it (not a turn later, not after a wait).
::testing::AssertionResult committedAsAsked(const Committed& committed, const Motion& motion);

// A short motion, judged by what the program committed: the frames the window was handed (the
// last before the motion first, then up to the first at its end), each at its frame time, show
// the motion where its curve puts it from the committed start (within `near`): before the
// start at the start's look, after the end at the end's. However few frames a loaded machine
// let the program draw, each is exact; one at the end at least.
::testing::AssertionResult framesFollowTheCommittedMotion(const std::vector<Look>& frames,
                                                          const Motion& motion, double start,
                                                          double near = kNear);

// The motion began in the turn that asked for it: after the turn began, and by the time its
// end (the commit, where what a turn asked for begins) had passed.
::testing::AssertionResult beganInItsTurn(const Begin& begin, double turnBegan, double turnEnded);

// A turn of the main loop's own work, from its start to its end (on the frames' clock).
struct Turn {
    double start = 0;
    double end = 0;
};

// How many whole turns of 20 ms may pass between two frames of a motion: the window draws a due
// frame between two turns unless it waits for its last picture to be painted, which it does
// for 0.1 s at most (five whole turns), and a sixth may have begun before the wait ended. A
// window that draws a busy loop twice a second lets some 25 pass on a quiet machine, 11 where
// eight busy loops share its cores.
inline constexpr int kMostTurnsBetweenFrames = 6;

// While the motion ran (from its begin to its end), at most `most` whole turns of the loop's
// work passed between the window's taking one frame and the next (`handed`: when each frame was
// handed to the window, in order, on the turns' clock).
::testing::AssertionResult framesCameBetweenTurns(const std::vector<double>& handed,
                                                  const std::vector<Turn>& turns,
                                                  double motionBegan, double motionEnded, int most);

// The display's pictures of the motion, each at the moment it was seen, on the frames' clock
// (the last before the motion first, then up to the first at its end): never going back, none
// ahead of the curve from `earliestBegin`, and, for a motion of kShortestMiddleShown or more,
// at least one on the way (with `middleHanded` false the window was handed no frame on the
// way, which the display cannot show).
inline constexpr double kShortestMiddleShown = 0.5;
::testing::AssertionResult displayFollowsTheMotion(const std::vector<Look>& shown,
                                                   const Motion& motion, double earliestBegin,
                                                   double near = kNear, bool middleHanded = true);

// The looks as "at: progress" for a message.
std::string describe(const std::vector<Look>& looks);

// The pictures of a watch from the last one before `asked` that `isStart` takes for the
// motion's start: what showed before it (a screen a test before left) is not the motion's.
std::vector<Picture> fromTheStart(const std::vector<Picture>& shown, double asked,
                                  const std::function<bool(const Picture&)>& isStart);

}  // namespace windowtest
