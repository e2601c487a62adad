#include "platform/uikit/detail/Transition.h"

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui::detail {

namespace {
std::function<void()> g_pending;
std::shared_ptr<Timer> g_timer;
}  // namespace

void flushTransitions() {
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
    g_timer = Timer::scheduled(duration, false, [](Timer&) {
        g_timer.reset();
        auto f = std::move(g_pending);
        g_pending = nullptr;
        clearScreenSlides();
        if (f) f();
    });
}

void resetTransitions() {
    if (g_timer) g_timer->invalidate();
    g_timer.reset();
    g_pending = nullptr;
    clearScreenSlides();
}

}  // namespace platform::ui::detail
