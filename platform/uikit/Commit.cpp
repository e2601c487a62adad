// The commit at the end of each turn of the main run loop, and the one time of a frame.

#include "platform/uikit/detail/Commit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace platform::ui::detail {

namespace {

// Never destroyed: what waits may hold views that static storage outlives.
std::vector<std::function<void(double)>>& waiting() {
    static auto* list = new std::vector<std::function<void(double)>>();
    return *list;
}

// Turns ended since the process began; a screen frame remembers the one it was drawn in.
std::uint64_t g_turns = 0;
std::optional<std::pair<std::uint64_t, double>> g_screenFrame;

std::function<void()>& drawing() {
    static auto* draw = new std::function<void()>();
    return *draw;
}

bool g_inFrame = false;
double g_frameTime = 0;
// A commit at the end of a turn runs after the turn was counted.
bool g_atTurnEnd = false;

void hookTheLoop() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    RunLoop::main().addTurnEndHandler([] {
        ++g_turns;
        g_atTurnEnd = true;
        commitNow();
        g_atTurnEnd = false;
    });
}

std::function<void(const MotionNote&)>& motionObserver() {
    static auto* observer = new std::function<void(const MotionNote&)>();
    return *observer;
}

}  // namespace

void atCommit(std::function<void(double time)> begin) {
    hookTheLoop();
    waiting().push_back(std::move(begin));
}

void setMotionObserver(std::function<void(const MotionNote&)> observer) {
    motionObserver() = std::move(observer);
}

bool observesMotion() { return static_cast<bool>(motionObserver()); }

void noteMotion(MotionNote note) {
    if (auto& observer = motionObserver()) observer(note);
}

std::uint64_t currentTurn() {
    hookTheLoop();
    return g_turns;
}

std::uint64_t committingTurn() { return g_atTurnEnd ? g_turns - 1 : g_turns; }

bool hasUncommitted() { return !waiting().empty(); }

void commitNow() {
    if (waiting().empty()) return;
    // The picture of what the turn changed is made first; what its drawing asks for (a
    // layout that starts motion) joins this commit.
    if (drawing()) drawing()();
    // One reading for all: what the turn asked for begins together, once it is drawn.
    const double time = Clock::now();
    // A begin may ask for more (a timer that fires at once does not: it waits for the loop);
    // what it asks for belongs to the next commit.
    auto batch = std::move(waiting());
    waiting().clear();
    for (auto& begin : batch) begin(time);
}

void resetCommit() { waiting().clear(); }

void setCommitDrawing(std::function<void()> draw) { drawing() = std::move(draw); }

std::shared_ptr<Timer> timerAt(double clockTime, std::function<void()> fire) {
    auto timer = Timer::create(0, false, [fire = std::move(fire)](Timer&) { fire(); });
    timer->setFireDate(clockTime);
    RunLoop::main().addTimer(timer);
    return timer;
}

double presentationTime() { return g_inFrame ? g_frameTime : Clock::now(); }

Frame::Frame() : Frame(g_inFrame ? g_frameTime : Clock::now()) {}

Frame::Frame(double time) : time_(g_inFrame ? g_frameTime : time), outermost_(!g_inFrame) {
    hookTheLoop();
    g_inFrame = true;
    g_frameTime = time_;
}

Frame::~Frame() {
    if (outermost_) g_inFrame = false;
}

void noteScreenFrame(double time) { g_screenFrame = std::pair{g_turns, time}; }

std::optional<double> screenFrameOfThisTurn() {
    if (g_screenFrame && g_screenFrame->first == g_turns) return g_screenFrame->second;
    return std::nullopt;
}

}  // namespace platform::ui::detail
