#pragma once
// The system's clock: seconds since 1970 (UTC). Real by default, and monotonic while the process
// runs (a wall-clock step does not move it). Tests switch it to manual: it then stands still
// until RunLoop::advance moves it, so time-outs of minutes are crossed in microseconds.
// Every "now" of the system (timers, dates written into requests and logs) reads this clock.

#include <functional>

namespace platform {

class Clock {
public:
    static double now();

    static bool isManual();
    // Stops the clock at the given time (the current time when omitted).
    static void setManual(double secondsSince1970);
    static void setManual();
    // Back to real time.
    static void setReal();
    // Moves a manual clock forward to the given time; earlier times are ignored.
    // Tests call RunLoop::advance instead, which also fires the timers that fall due.
    static void advanceTo(double secondsSince1970);
    // A manual clock that moves on by `seconds` each time it is read, as the real one does
    // while work is done between two reads: code that reads it twice where it means one moment
    // shows it. 0 (the default, and what setManual and setReal put back) stands still.
    static void setDriftPerRead(double seconds);

    // Blocks the calling thread until the clock reaches `until`, or until `stop` (checked every
    // few milliseconds) returns true. For a thread off the run loop that waits a while before it
    // goes on (the run loop's own waits are its timers). Meanwhile the thread counts among
    // sleepers(): with a manual clock, a test sees when such a thread has nothing left to do but
    // wait for the clock to be moved, and moves it then rather than while the thread works.
    static void sleepUntil(double until, const std::function<bool()>& stop = {});
    // The threads in sleepUntil() now.
    static int sleepers();
};

}  // namespace platform
