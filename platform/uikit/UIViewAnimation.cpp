// The view animation class methods of UIView and their bookkeeping.

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/detail/Reset.h"
#include "platform/uikit/detail/ViewAnimator.h"

namespace platform::ui {

namespace {

struct ViewAnimation {
    std::string animationID;
    void* context = nullptr;
    double duration = 0.2;  // the begin/commit form's default
    double delay = 0;
    unsigned options = 0;
    double repeatCount = 0;
    std::vector<UIView*> views;  // identities only, never dereferenced after they join
    // The joined views' values from before the animation, while it waits out its delay.
    std::vector<std::pair<UIView*, detail::PresentedState>> before;
    bool waiting = false;
    bool anyCancelled = false;
    bool ended = false;
    UIView::CompletionBlock completion;
    UIView::AnimationWillStart willStart;
    UIView::AnimationDidStop didStop;
    std::shared_ptr<void> delegate;
    std::shared_ptr<Timer> startTimer;
    std::shared_ptr<Timer> endTimer;
    std::shared_ptr<Timer> delayTimer;
};

// The open and running animations. Never destroyed: views held elsewhere in static storage
// (an alert list, a cache) may go away at exit after this file's statics would have, and each
// view going away asks these lists to forget it.
std::vector<std::shared_ptr<ViewAnimation>>& openAnimations() {
    static auto* list = new std::vector<std::shared_ptr<ViewAnimation>>();
    return *list;
}
std::vector<std::shared_ptr<ViewAnimation>>& runningAnimations() {
    static auto* list = new std::vector<std::shared_ptr<ViewAnimation>>();
    return *list;
}
bool g_enabled = true;

// The animations waiting out their delay, oldest first.
std::vector<std::shared_ptr<ViewAnimation>>& waitingAnimations() {
    static auto* list = new std::vector<std::shared_ptr<ViewAnimation>>();
    return *list;
}

void stopWaiting(const std::shared_ptr<ViewAnimation>& a) {
    a->waiting = false;
    if (a->delayTimer) a->delayTimer->invalidate();
    a->delayTimer.reset();
    a->before.clear();
    auto& list = waitingAnimations();
    list.erase(std::remove(list.begin(), list.end(), a), list.end());
}

void finish(const std::shared_ptr<ViewAnimation>& a, bool finished) {
    if (a->ended) return;
    a->ended = true;
    stopWaiting(a);
    if (a->startTimer) a->startTimer->invalidate();
    if (a->endTimer) a->endTimer->invalidate();
    a->startTimer.reset();
    a->endTimer.reset();
    runningAnimations().erase(std::remove(runningAnimations().begin(), runningAnimations().end(), a), runningAnimations().end());
    auto completion = std::move(a->completion);
    auto didStop = std::move(a->didStop);
    auto delegate = std::move(a->delegate);  // kept alive through the call
    if (completion) completion(finished);
    if (didStop) didStop(a->animationID, finished, a->context);
}

bool repeatsForever(const ViewAnimation& a) {
    return (a.options & UIViewAnimationOptionRepeat) || std::isinf(a.repeatCount) ||
           a.repeatCount >= 1e30;
}

void schedule(const std::shared_ptr<ViewAnimation>& a) {
    runningAnimations().push_back(a);
    double delay = g_enabled ? std::max(0.0, a->delay) : 0;
    if (delay > 0 && !a->before.empty()) {
        a->waiting = true;
        waitingAnimations().push_back(a);
        a->delayTimer = Timer::scheduled(delay, false, [a](Timer&) {
            a->delayTimer.reset();
            stopWaiting(a);
        });
    } else {
        a->before.clear();
    }
    if (a->willStart) {
        a->startTimer = Timer::scheduled(delay, false, [a](Timer&) {
            a->startTimer.reset();
            if (!a->ended && a->willStart) a->willStart(a->animationID, a->context);
        });
    }
    if (g_enabled && repeatsForever(*a)) return;  // ends only when its views drop it
    double repeats = a->repeatCount > 1 ? a->repeatCount : 1;
    double total = g_enabled ? delay + std::max(0.0, a->duration) * repeats : 0;
    a->endTimer = Timer::scheduled(total, false, [a](Timer&) {
        a->endTimer.reset();
        finish(a, !a->anyCancelled);
    });
}

void join(ViewAnimation& a, UIView* view) {
    if (view && std::find(a.views.begin(), a.views.end(), view) == a.views.end()) {
        a.views.push_back(view);
        a.before.emplace_back(view, detail::PresentedState{view->center(), view->bounds(),
                                                           view->transform(), view->alpha()});
    }
}

std::shared_ptr<ViewAnimation> openAnimation() { return openAnimations().empty() ? nullptr : openAnimations().back(); }

void runBlock(const std::shared_ptr<ViewAnimation>& a, const UIView::AnimationBlock& animations) {
    openAnimations().push_back(a);
    if (animations) animations();
    openAnimations().erase(std::find(openAnimations().begin(), openAnimations().end(), a));
    schedule(a);
}

}  // namespace

namespace detail {

void noteAnimatedChange(UIView* view) {
    if (auto a = openAnimation()) join(*a, view);
}

const PresentedState* presentedState(const UIView* view) {
    for (auto& a : waitingAnimations()) {
        for (auto& [v, state] : a->before) {
            if (v == view) return &state;
        }
    }
    return nullptr;
}

void cancelViewAnimations(UIView* view) {
    auto running = runningAnimations();
    for (auto& a : running) {
        auto it = std::find(a->views.begin(), a->views.end(), view);
        if (it == a->views.end()) continue;
        a->views.erase(it);
        a->before.erase(std::remove_if(a->before.begin(), a->before.end(),
                                       [view](const auto& entry) { return entry.first == view; }),
                        a->before.end());
        a->anyCancelled = true;
        if (a->views.empty()) finish(a, false);
    }
}

void forgetAnimatedView(UIView* view) {
    for (auto& a : runningAnimations()) {
        a->views.erase(std::remove(a->views.begin(), a->views.end(), view), a->views.end());
        a->before.erase(std::remove_if(a->before.begin(), a->before.end(),
                                       [view](const auto& entry) { return entry.first == view; }),
                        a->before.end());
    }
    for (auto& a : openAnimations()) {
        a->views.erase(std::remove(a->views.begin(), a->views.end(), view), a->views.end());
        a->before.erase(std::remove_if(a->before.begin(), a->before.end(),
                                       [view](const auto& entry) { return entry.first == view; }),
                        a->before.end());
    }
}

void resetAnimations() {
    // An animation may hold the last reference to a view, and a view going away asks these
    // lists to forget it: the lists are emptied before anything they held is destroyed.
    auto running = std::move(runningAnimations());
    auto open = std::move(openAnimations());
    runningAnimations().clear();
    openAnimations().clear();
    waitingAnimations().clear();
    for (auto& a : running) {
        if (a->startTimer) a->startTimer->invalidate();
        if (a->endTimer) a->endTimer->invalidate();
        if (a->delayTimer) a->delayTimer->invalidate();
    }
    g_enabled = true;
}

}  // namespace detail

void UIView::animateWithDuration(double duration, const AnimationBlock& animations,
                                 CompletionBlock completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, unsigned options,
                                 const AnimationBlock& animations, CompletionBlock completion) {
    auto a = std::make_shared<ViewAnimation>();
    a->duration = duration;
    a->delay = delay;
    a->options = options;
    a->completion = std::move(completion);
    runBlock(a, animations);
}

void UIView::transitionWithView(const std::shared_ptr<UIView>& view, double duration,
                                unsigned options, const AnimationBlock& animations,
                                CompletionBlock completion) {
    auto a = std::make_shared<ViewAnimation>();
    a->duration = duration;
    a->options = options;
    a->completion = std::move(completion);
    join(*a, view.get());
    runBlock(a, animations);
}

void UIView::transitionFromView(const std::shared_ptr<UIView>& fromView,
                                const std::shared_ptr<UIView>& toView, double duration,
                                unsigned options, CompletionBlock completion) {
    auto a = std::make_shared<ViewAnimation>();
    a->duration = duration;
    a->options = options;
    a->completion = std::move(completion);
    join(*a, fromView.get());
    join(*a, toView.get());
    runBlock(a, [&] {
        if (!fromView) return;
        auto parent = fromView->superview();
        if (parent && toView) parent->insertSubviewAbove(toView, fromView);
        fromView->removeFromSuperview();
    });
}

void UIView::beginAnimations(std::string animationID, void* context) {
    auto a = std::make_shared<ViewAnimation>();
    a->animationID = std::move(animationID);
    a->context = context;
    openAnimations().push_back(a);
}

void UIView::commitAnimations() {
    if (openAnimations().empty()) return;
    auto a = openAnimations().back();
    openAnimations().pop_back();
    schedule(a);
}

void UIView::setAnimationDuration(double duration) {
    if (auto a = openAnimation()) a->duration = duration;
}

void UIView::setAnimationDelay(double delay) {
    if (auto a = openAnimation()) a->delay = delay;
}

void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
    if (auto a = openAnimation()) a->options |= unsigned(curve) << 16;
}

void UIView::setAnimationRepeatCount(double count) {
    if (auto a = openAnimation()) a->repeatCount = count;
}

void UIView::setAnimationRepeatAutoreverses(bool autoreverses) {
    if (auto a = openAnimation(); a && autoreverses) a->options |= UIViewAnimationOptionAutoreverse;
}

void UIView::setAnimationBeginsFromCurrentState(bool fromCurrent) {
    if (auto a = openAnimation(); a && fromCurrent) {
        a->options |= UIViewAnimationOptionBeginFromCurrentState;
    }
}

void UIView::setAnimationTransition(UIViewAnimationTransition transition,
                                    const std::shared_ptr<UIView>& view, bool) {
    if (auto a = openAnimation()) {
        a->options |= unsigned(transition) << 20;
        join(*a, view.get());
    }
}

void UIView::setAnimationDelegate(std::shared_ptr<void> delegate) {
    if (auto a = openAnimation()) a->delegate = std::move(delegate);
}

void UIView::setAnimationWillStartSelector(AnimationWillStart selector) {
    if (auto a = openAnimation()) a->willStart = std::move(selector);
}

void UIView::setAnimationDidStopSelector(AnimationDidStop selector) {
    if (auto a = openAnimation()) a->didStop = std::move(selector);
}

void UIView::setAnimationsEnabled(bool enabled) { g_enabled = enabled; }

bool UIView::areAnimationsEnabled() { return g_enabled; }

std::size_t UIView::runningAnimationCount() { return runningAnimations().size(); }

}  // namespace platform::ui
