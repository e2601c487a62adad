#pragma once
// Screen transitions (push, pop, present, dismiss) end either at once or after their
// duration on the main run loop. Only one is pending at a time: a new one finishes the
// pending one first, so appearance calls never interleave. The views a transition slides
// (detail::addScreenSlide, added after runTransition) stop sliding when it ends.

#include <functional>

namespace platform::ui::detail {

void runTransition(bool animated, double duration, std::function<void()> finish);
void flushTransitions();
void resetTransitions();

}  // namespace platform::ui::detail
