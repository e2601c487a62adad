#pragma once
// One start for the motion a turn asks for, one time for each frame.
//
// The screens' code changes the tree and asks for motion (view and layer animations, the
// keyboard's slide, screen transitions, popups) during a turn of the main run loop. None of it
// begins at the moment it is asked for: when the turn ends, its changes are committed, and
// everything asked for in it begins then, together, at one reading of the clock, after the
// turn's own work (so work done in the turn that starts a slide does not eat the slide, and a
// bar animated in a keyboard notification's handler starts with the keyboard). The timers that
// report the ends are set from that start. Until the commit, what waits is drawn as at its
// start.
//
// The commit sends on a picture of what it commits: where a window shows the screen, it draws
// the turn's changes first (what waits drawn as at its start), and the clock is read once that
// picture is made. So a turn that builds a whole new screen does not spend the start of its
// motion on drawing it for the first time.
//
// A frame is drawn at one time, read once as it begins: every presentation value in it is
// evaluated at that time however long the drawing takes, so the pieces of one picture agree.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Timer;
}

namespace platform::ui::detail {

// Runs `begin` with the commit's time when the current turn of the main run loop ends (main
// thread). `begin` must check that what it starts is still wanted: it may have been finished,
// cancelled or replaced before the turn ended.
void atCommit(std::function<void(double time)> begin);
// Whether something asked for in this turn waits for the commit.
bool hasUncommitted();
// Commits what waits now, at the clock's time (the run loop does this as each turn ends).
void commitNow();
// Drops what waits: the state it would start is being reset.
void resetCommit();
// What draws the screen at a commit (the window's); none (nullptr) draws nothing.
void setCommitDrawing(std::function<void()> draw);

// What the program committed of a motion, and the touches it took: the record a trace of its
// motion keeps (platform/window/FrameTrace.h), so that a motion is judged by what the program
// asked for and when, on its own clock, not by how soon a loaded machine showed it.
struct MotionNote {
    std::string kind;  // "motion", or "touch"
    // The motion ("keyboard", "layer:KEY", "screen-slide"), or the touch's phase ("began",
    // "ended").
    std::string what;
    // The turn of the main run loop that asked for the motion, or that took the touch.
    std::uint64_t turn = 0;
    // The turn whose end committed the motion, and the commit's time (a touch: when taken).
    std::uint64_t committedTurn = 0;
    double committed = 0;
    // When the motion starts, how long it runs and its timing ("linear", "easeIn", "easeOut",
    // "easeInEaseOut", "default").
    double start = 0;
    double duration = 0;
    std::string curve;
};
// The one observer of the notes (none: nullptr); main thread.
void setMotionObserver(std::function<void(const MotionNote&)> observer);
bool observesMotion();
// Hands a note to the observer: a motion as it begins at its commit (its `turn` the one it was
// asked in, see currentTurn()), a touch as it is taken.
void noteMotion(MotionNote note);
// The turn of the main run loop now (a number that grows by one as each turn ends), and while
// a commit runs, the turn it commits.
std::uint64_t currentTurn();
std::uint64_t committingTurn();

// A one-shot timer on the main run loop that fires at a clock time.
std::shared_ptr<Timer> timerAt(double clockTime, std::function<void()> fire);

// The time presentation values are evaluated at: the frame's while one is drawn, otherwise the
// clock's now.
double presentationTime();

// Holds one time for everything drawn while it lives: the clock read once, or the time given.
// A frame inside another keeps the outer one's time.
class Frame {
  public:
    Frame();
    explicit Frame(double time);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    double time() const { return time_; }

  private:
    double time_;
    bool outermost_;
};

// Marks the frame just begun as the whole screen's: a part of the screen drawn later in the
// same turn (what stands over a native widget) belongs to it and is drawn at its time.
void noteScreenFrame(double time);
std::optional<double> screenFrameOfThisTurn();

}  // namespace platform::ui::detail
