// One layout pass over the visible windows per run-loop turn, asked for by setNeedsLayout().

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/Reset.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui::detail {

namespace {
// Alive while a pass is posted; a run loop that drops its tasks drops the token too, so a
// new pass can be posted afterwards.
std::weak_ptr<int> g_posted;
}  // namespace

void scheduleLayoutPass() {
    if (!g_posted.expired()) return;
    auto token = std::make_shared<int>(0);
    g_posted = token;
    RunLoop::main().post([token] {
        for (auto& w : UIApplication::sharedApplication().visibleWindowsFrontToBack()) {
            w->layoutIfNeeded();
        }
    });
}

void resetLayoutPass() { g_posted.reset(); }

}  // namespace platform::ui::detail
