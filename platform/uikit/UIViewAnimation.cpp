// The view animation class methods of UIView and their bookkeeping.

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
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
    // The joined views' values from before the animation: what the screen shows of them
    // moves from these to their own values over the duration.
    std::vector<std::pair<UIView*, detail::PresentedState>> before;
    // The view whose content a transition (flip, dissolve) shows, if any.
    const UIView* transitionView = nullptr;
    double start = 0;          // clock time at which the motion begins (after the delay)
    bool begun = false;        // the turn that added it has ended: `start` is known
    bool enabled = true;       // animations were enabled when it was added
    double shownDuration = 0;  // 0: nothing moves on screen (animations disabled)
    // A transition shows the changes of its block as new content, without moving them.
    bool contentOnly = false;
    bool anyCancelled = false;
    bool ended = false;
    UIView::CompletionBlock completion;
    UIView::AnimationWillStart willStart;
    UIView::AnimationDidStop didStop;
    std::shared_ptr<void> delegate;
    std::shared_ptr<Timer> startTimer;
    std::shared_ptr<Timer> endTimer;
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

void finish(const std::shared_ptr<ViewAnimation>& a, bool finished) {
    if (a->ended) return;
    a->ended = true;
    a->before.clear();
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

// Which of its values each joined view changed in the block (the views in `before` are alive:
// a view going away leaves the lists).
void noteChanges(ViewAnimation& a) {
    for (auto& [view, state] : a.before) {
        unsigned changed = 0;
        if (view->center() != state.modelCenter) changed |= detail::kChangedCenter;
        if (view->bounds() != state.modelBounds) changed |= detail::kChangedBounds;
        if (view->transform() != state.modelTransform) changed |= detail::kChangedTransform;
        if (view->alpha() != state.modelAlpha) changed |= detail::kChangedAlpha;
        if (view->backgroundColor() != state.modelBackground) changed |= detail::kChangedBackground;
        state.changed = changed;
        // The earlier animations of those values give them up for good, as a layer animation
        // added for a key replaces the one it had.
        for (auto& other : runningAnimations()) {
            for (auto& [v, earlier] : other->before)
                if (v == view) earlier.changed &= ~changed;
        }
    }
}

// The turn that added the animation has ended: it begins now (after its delay), and its
// start and end are reported from there.
void begin(const std::shared_ptr<ViewAnimation>& a, double time) {
    if (a->ended) return;
    const double delay = a->enabled ? std::max(0.0, a->delay) : 0;
    a->start = time + delay;
    a->begun = true;
    if (a->willStart) {
        a->startTimer = detail::timerAt(a->start, [a] {
            a->startTimer.reset();
            if (!a->ended && a->willStart) a->willStart(a->animationID, a->context);
        });
    }
    if (a->enabled && repeatsForever(*a)) return;  // ends only when its views drop it
    double repeats = a->repeatCount > 1 ? a->repeatCount : 1;
    double total = a->enabled ? delay + std::max(0.0, a->duration) * repeats : 0;
    a->endTimer = detail::timerAt(time + total, [a] {
        a->endTimer.reset();
        finish(a, !a->anyCancelled);
    });
}

void schedule(const std::shared_ptr<ViewAnimation>& a) {
    noteChanges(*a);
    runningAnimations().push_back(a);
    a->enabled = g_enabled;
    a->shownDuration = g_enabled ? std::max(0.0, a->duration) : 0;
    // It begins with the others of this turn, when the turn ends.
    detail::atCommit([a](double time) { begin(a, time); });
}

void join(ViewAnimation& a, UIView* view) {
    if (view && std::find(a.views.begin(), a.views.end(), view) == a.views.end()) {
        a.views.push_back(view);
        if (a.contentOnly) return;
        // From what the screen shows now: an animation that takes over a moving view goes on
        // from where it is. A view not yet in a tree has never been shown: it appears at its
        // new values.
        if (!view->superview() && !view->window()) return;
        detail::LayerPresentation now;
        now.position = view->center();
        now.bounds = view->bounds();
        now.transform = detail::Transform3D::fromAffine(view->transform());
        now.opacity = view->alpha();
        now.background = view->backgroundColor();
        detail::applyViewAnimations(*view, now);
        detail::PresentedState state;
        state.center = now.position;
        state.bounds = now.bounds;
        state.transform = now.transform.flat();
        state.alpha = now.opacity;
        state.background = now.background;
        state.modelCenter = view->center();
        state.modelBounds = view->bounds();
        state.modelTransform = view->transform();
        state.modelAlpha = view->alpha();
        state.modelBackground = view->backgroundColor();
        a.before.emplace_back(view, state);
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

void applyViewAnimations(const UIView& view, LayerPresentation& shown) {
    const auto& running = runningAnimations();
    if (running.empty()) return;
    const double now = presentationTime();
    // Each property moves under the animation that changed it last.
    const ViewAnimation* owner[5] = {};
    for (const auto& a : running) {
        for (const auto& [v, state] : a->before) {
            if (v != &view) continue;
            for (int k = 0; k < 5; ++k)
                if (state.changed & (1u << k)) owner[k] = a.get();
        }
    }
    for (const auto& a : running) {
        bool transition = a->transitionView == &view;
        const PresentedState* before = nullptr;
        for (const auto& [v, state] : a->before) {
            if (v == &view) before = &state;
        }
        if (!before && !transition) continue;
        // Linear progress within the current cycle; autoreversing cycles come back.
        double p = 1;
        if (!a->begun) {
            // Added in this turn: it shows its start until the turn ends.
            p = 0;
        } else if (a->shownDuration > 0) {
            double local = std::max(0.0, now - a->start) / a->shownDuration;
            bool reverses = a->options & UIViewAnimationOptionAutoreverse;
            double repeats = a->repeatCount > 1 ? a->repeatCount : 1;
            if (!repeatsForever(*a) && local >= repeats) {
                p = reverses ? 0 : 1;
            } else if (reverses) {
                double cycle = std::fmod(local, 2.0);
                p = cycle <= 1 ? cycle : 2 - cycle;
            } else {
                p = repeatsForever(*a) || local >= 1 ? std::fmod(local, 1.0) : local;
                if (local > 0 && p == 0 && !repeatsForever(*a)) p = 1;
            }
            if (now < a->start) p = 0;
        }
        double e = easeCurve(int((a->options >> 16) & 0xF), p);
        if (before) {
            auto mix = [e](double x, double y) { return x + (y - x) * e; };
            auto owns = [&](unsigned bit) {
                for (int k = 0; k < 5; ++k)
                    if (bit == (1u << k)) return owner[k] == a.get();
                return false;
            };
            if (owns(kChangedCenter))
                shown.position = {mix(before->center.x, shown.position.x),
                                  mix(before->center.y, shown.position.y)};
            if (owns(kChangedBounds))
                shown.bounds = Rect(mix(before->bounds.origin.x, shown.bounds.origin.x),
                                    mix(before->bounds.origin.y, shown.bounds.origin.y),
                                    mix(before->bounds.size.width, shown.bounds.size.width),
                                    mix(before->bounds.size.height, shown.bounds.size.height));
            if (owns(kChangedTransform))
                shown.transform = Transform3D::mix(Transform3D::fromAffine(before->transform),
                                                   shown.transform, e);
            if (owns(kChangedAlpha)) shown.opacity = mix(before->alpha, shown.opacity);
            if (owns(kChangedBackground) && (before->background || shown.background)) {
                UIColor from = before->background.value_or(UIColor::clear());
                UIColor to = shown.background.value_or(UIColor::clear());
                if (!from.isPattern() && !to.isPattern()) {
                    if (!before->background) from = to.withAlpha(0);
                    if (!shown.background) to = from.withAlpha(0);
                    shown.background =
                        UIColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                                mix(from.blue(), to.blue()), mix(from.alpha(), to.alpha()));
                }
            }
        }
        if (transition && p < 1) {
            unsigned kind = (a->options >> 20) & 0xF;
            shown.transitionProgress = e;
            switch (kind) {
                case 1:  // from the left
                case 2:  // from the right
                    shown.transition = ContentTransition::Flip;
                    shown.flipSign = kind == 2 ? 1 : -1;
                    shown.flipAboutX = false;
                    break;
                case 6:  // from the top
                case 7:  // from the bottom
                    shown.transition = ContentTransition::Flip;
                    shown.flipSign = kind == 7 ? 1 : -1;
                    shown.flipAboutX = true;
                    break;
                case 0:
                    break;
                default:
                    shown.transition = ContentTransition::Fade;
                    break;
            }
        }
        if (p < 1 || repeatsForever(*a)) shown.animating = true;
    }
}

bool viewAnimationsInFlight() {
    // By the clock, not by the timers: an animation whose end a reset loop will never report
    // does not keep the screen moving.
    const double now = Clock::now();
    for (const auto& a : runningAnimations()) {
        bool shows = !a->before.empty() || a->transitionView;
        if (!shows || repeatsForever(*a) || !(a->shownDuration > 0)) continue;
        if (!a->begun) return true;
        double repeats = a->repeatCount > 1 ? a->repeatCount : 1;
        if (now < a->start + a->shownDuration * repeats) return true;
    }
    return false;
}

void cancelViewAnimations(UIView* view) {
    auto running = runningAnimations();
    for (auto& a : running) {
        auto it = std::find(a->views.begin(), a->views.end(), view);
        if (it == a->views.end()) continue;
        a->views.erase(it);
        if (a->transitionView == view) a->transitionView = nullptr;
        a->before.erase(std::remove_if(a->before.begin(), a->before.end(),
                                       [view](const auto& entry) { return entry.first == view; }),
                        a->before.end());
        a->anyCancelled = true;
        if (a->views.empty()) finish(a, false);
    }
}

void forgetAnimatedView(UIView* view) {
    for (auto& a : runningAnimations()) {
        if (a->transitionView == view) a->transitionView = nullptr;
        a->views.erase(std::remove(a->views.begin(), a->views.end(), view), a->views.end());
        a->before.erase(std::remove_if(a->before.begin(), a->before.end(),
                                       [view](const auto& entry) { return entry.first == view; }),
                        a->before.end());
    }
    for (auto& a : openAnimations()) {
        if (a->transitionView == view) a->transitionView = nullptr;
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
    resetLayerMotion();
    for (auto& a : running) {
        if (a->startTimer) a->startTimer->invalidate();
        if (a->endTimer) a->endTimer->invalidate();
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
    a->contentOnly = true;
    join(*a, view.get());
    a->transitionView = view.get();
    runBlock(a, animations);
}

void UIView::transitionFromView(const std::shared_ptr<UIView>& fromView,
                                const std::shared_ptr<UIView>& toView, double duration,
                                unsigned options, CompletionBlock completion) {
    auto a = std::make_shared<ViewAnimation>();
    a->duration = duration;
    a->options = options;
    a->completion = std::move(completion);
    a->contentOnly = true;
    join(*a, fromView.get());
    join(*a, toView.get());
    a->transitionView = toView.get();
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
        a->transitionView = view.get();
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
