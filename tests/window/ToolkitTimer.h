#pragma once
// Work done on the main thread by the toolkit's own main loop: also while a dialog of the
// toolkit runs a loop of its own there (as the file chooser does for its error messages),
// where the run loop's turns, and so a test's waits, do not come until the dialog has gone.

#include <functional>

namespace windowtest {

class ToolkitTimer {
  public:
    // `look` is called every `periodMs` milliseconds, from the next period on, until it
    // returns false or the timer goes.
    ToolkitTimer(int periodMs, std::function<bool()> look);
    ~ToolkitTimer();
    ToolkitTimer(const ToolkitTimer&) = delete;
    ToolkitTimer& operator=(const ToolkitTimer&) = delete;

    // Whether `look` is still called.
    bool running() const { return source_ != 0; }

  private:
    static int fire(void* self);
    std::function<bool()> look_;
    unsigned source_ = 0;
};

}  // namespace windowtest
