#include "platform/uikit/detail/Transition.h"

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui::detail {

namespace {
std::function<void()> g_pending;
std::shared_ptr<Timer> g_timer;
// Transitions run so far: the commit of one that has already been finished does nothing.
unsigned g_transitions = 0;
}  // namespace

void flushTransitions() {
    ++g_transitions;
    if (g_timer) {
        g_timer->invalidate();
        g_timer.reset();
    }
    // Finishing may start another transition; keep going until none is pending.
    while (g_pending) {
        auto finish = std::move(g_pending);
        g_pending = nullptr;
        clearScreenSlides();
        finish();
    }
}

void runTransition(bool animated, double duration, std::function<void()> finish) {
    flushTransitions();
    if (!animated) {
        finish();
        return;
    }
    g_pending = std::move(finish);
    // Its slides begin when the turn ends; it ends when they have taken their duration.
    const unsigned number = ++g_transitions;
    atCommit([number, duration](double time) {
        if (number != g_transitions || !g_pending) return;
        g_timer = timerAt(time + duration, [] {
            g_timer.reset();
            auto f = std::move(g_pending);
            g_pending = nullptr;
            clearScreenSlides();
            if (f) f();
        });
    });
}

void resetTransitions() {
    ++g_transitions;
    if (g_timer) g_timer->invalidate();
    g_timer.reset();
    g_pending = nullptr;
    clearScreenSlides();
}

}  // namespace platform::ui::detail
