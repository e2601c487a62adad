#pragma once
// RunLoop: the event loop of one thread. The main thread runs one; the program's screens,
// requests, parsing and storage all happen in its callbacks. It handles:
//   - timers (one-shot and repeating) against platform::Clock, so a manual clock plus advance()
//     fires them without waiting;
//   - file-descriptor sources (read and write readiness), for sockets and libcurl;
//   - tasks posted from any thread, run in posting order on the loop's thread;
//   - real-time timeouts for library internals that count real time whatever the test clock does.
// Rules: one loop per thread (current() creates it on first use); everything except post(),
// stop() and wake-ups must be called on the loop's own thread. Callbacks may add and remove
// sources and timers, and may run the loop again (nested runs, as modal waits do).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct pollfd;

namespace platform {

class RunLoop;

// A timer fires its callback on the run loop it is scheduled on. The loop keeps a scheduled
// timer alive until it is invalidated or, for a one-shot timer, has fired.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    // A timer not yet scheduled; its first fire date is now + interval.
    static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback);
    // A timer scheduled on the current thread's run loop.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);

    ~Timer();

    // Stops the timer for good and releases its callback. Safe inside the callback itself.
    void invalidate();
    bool isValid() const;
    // Runs the callback now. A repeating timer keeps its schedule; a one-shot timer is then
    // invalidated.
    void fire();

    double fireDate() const;
    // Moves the next firing; a scheduled timer is re-ordered in its loop.
    void setFireDate(double secondsSince1970);
    double interval() const;
    bool repeats() const;

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Callback callback);
    struct State;
    std::unique_ptr<State> state_;
};

class RunLoop {
public:
    enum Events : unsigned { Readable = 1, Writable = 2 };
    using WatchId = std::uint64_t;
    using FdCallback = std::function<void(int fd, unsigned readyEvents)>;

    // The main thread's loop: bound to the thread that first asks for it.
    static RunLoop& main();
    // This thread's loop, created on first use.
    static RunLoop& current();
    static bool isMainThread();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

    void addTimer(const std::shared_ptr<Timer>& timer);

    // Thread-safe. Runs the task on this loop's thread after the tasks posted before it.
    void post(std::function<void()> task);

    // Watches a descriptor for the given events; the callback gets the events that are ready.
    // Error and hang-up conditions are reported as both readable and writable.
    WatchId watchFd(int fd, unsigned events, FdCallback callback);
    void updateFd(WatchId id, unsigned events);
    void unwatchFd(WatchId id);

    // A one-shot timeout in real time, whatever the clock's mode.
    WatchId addRealTimeout(double seconds, std::function<void()> callback);
    void cancelRealTimeout(WatchId id);

    // One pass: posted tasks, due timers, ready descriptors, waiting at most maxWaitSeconds
    // (real time) for something to happen. Returns whether anything ran.
    bool runOnce(double maxWaitSeconds);
    // Runs until the condition holds or timeoutSeconds of real time pass; returns the
    // condition's last value. The condition is checked before each pass.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 10);
    // Runs everything that is ready now without waiting, until nothing more is.
    void runUntilIdle();
    // Runs until stop().
    void run();
    // Thread-safe; ends the innermost run() of this loop.
    void stop();

    // Another event loop run as part of this one (the window system's): before each wait the
    // loop asks it which descriptors to watch and how long it may sleep, and right after the
    // wait, before any descriptor callback of ours, it lets it check and dispatch what is ready,
    // so nested runs from either side see one consistent loop. prepare() is also the moment the
    // loop goes to sleep, where a window draws what the pass changed. Main thread only; one at
    // a time (nullptr removes it).
    class Embedded {
      public:
        virtual ~Embedded() = default;
        // `activity`: whether callbacks of this loop (not of the embedded one) ran since the
        // last prepare(); `plannedWait`: how long the
        // loop means to sleep (0 when it is busy). Appends the descriptors to watch and returns
        // the longest wait in seconds it allows (negative: no bound of its own).
        virtual double prepare(bool activity, double plannedWait, std::vector<pollfd>& fds) = 0;
        // The descriptors appended by prepare(), with their returned events; returns whether
        // anything ran.
        virtual bool dispatch(const std::vector<pollfd>& fds) = 0;
    };
    void setEmbedded(Embedded* embedded);
    // Everything this loop's callbacks did so far has been taken in (a window drew it): the
    // next prepare() reports as `activity` only what runs after this.
    void forgetActivity();

    // Manual clock only: moves the clock forward by seconds. Due timers fire in time order,
    // each with the clock set to its own fire date, and posted tasks run between them.
    void advance(double seconds);

    // A handler called on the loop's thread each time a turn of the loop ends: once the
    // callbacks of a pass (posted tasks, due timers, ready descriptors) have run, before the
    // loop waits and before an embedded loop prepares (where a window draws); in advance(),
    // after the posted tasks and after each timer it fires, at that timer's time. Work a
    // caller does outside the loop ends its turn when the caller enters the loop again. The
    // view layer commits there what a turn changed. A handler must not run the loop; it stays
    // until the loop ends (reset() calls the handlers once more, before dropping anything).
    void addTurnEndHandler(std::function<void()> handler);

    // Number of scheduled valid timers (for tests and diagnostics).
    std::size_t timerCount() const;
    // Drops every timer, descriptor watch and pending task (between tests). First it calls the
    // reset handlers, so that work the loop drives (asynchronous exchanges) ends cleanly rather
    // than waiting for ever on watches that are gone.
    void reset();
    // A handler reset() calls on the loop's thread; it stays until the loop ends.
    void addResetHandler(std::function<void()> handler);

private:
    RunLoop();
    friend class Timer;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
