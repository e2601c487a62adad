#include "platform/uikit/UINavigationBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/services/Device.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/detail/BarButton.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"
#include "platform/uikit/detail/Reset.h"

namespace platform::ui {

// The buttons a navigation bar makes for its items and its back button.
class UINavigationButton : public detail::BarButton {};

namespace detail {

void BarButton::setUp(BarButton& button, const std::shared_ptr<UIBarButtonItem>& item,
                      double height) {
    button.item_ = item;
    std::string title = item->displayTitle();
    if (!title.empty()) button.setTitle(title, UIControlStateNormal);
    if (item->image()) button.setImage(item->image(), UIControlStateNormal);
    button.setEnabled(item->isEnabled());
    button.setTag(item->tag());
    // A plain item has no bezel: a light shows where it is pressed.
    button.setShowsTouchWhenHighlighted(item->style() == UIBarButtonItemStyle::Plain);
    const UIStyle& style = UIStyle::current();
    if (item->tintColor() && style.tintColoursTitles()) button.setTintColor(item->tintColor());
    if (auto font = style.barButtonFont(item->style()); font && !title.empty()) {
        button.titleLabel()->setFont(*font);
    }
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button.addAction(
        [weakItem](UIControl&) {
            if (auto i = weakItem.lock()) i->performAction();
        },
        UIControlEventTouchUpInside);
    Size s = button.sizeThatFits({});
    double width = item->width() > 0 ? item->width() : std::max(s.width + 20, 30.0);
    button.setFrame(Rect(0, 0, width, height));
}

void BarButton::drawRect(const Rect& rect) {
    if (auto* gc = graphics::GraphicsContext::current()) {
        UIStyle::current().drawBarButton(*gc, *this, rect);
    }
}

}  // namespace detail

namespace {

constexpr double kMargin = 5;
constexpr double kButtonHeight = 30;

// The keys of the bar's own animations on the layers of the views it shows.
constexpr const char* kFadeKey = "UINavigationBar.fade";
constexpr const char* kSlideKey = "UINavigationBar.slide";

// How far titles and back buttons slide while the items change, as parts of the bar's width:
// on a push the new title comes from the right half and the old one goes towards the back
// button's place, where the new back button comes from; a pop runs the other way.
constexpr double kTitleFar = 0.5;
constexpr double kTitleNear = -1.0 / 3;
constexpr double kBackFar = 1.0 / 3;
constexpr double kBackNear = -0.25;

// The curve every part of the bar moves on.
constexpr const char* kCurve = "easeInEaseOut";

// Adds `step`, an animation over a whole motion of `duration` seconds that began `elapsed`
// seconds ago: a view made while the bar is already moving joins the motion where it stands,
// on the same curve as the views made at its start.
void addStep(UIView& view, const char* key, std::shared_ptr<CAAnimation> step, double duration,
             double elapsed) {
    step->setDuration(duration);
    if (elapsed <= 0) {
        view.layer().addAnimation(step, key);
        return;
    }
    // A group that runs for what is left, its step placed as having begun before it.
    step->setBeginTime(-elapsed);
    auto group = std::make_shared<CAAnimationGroup>();
    group->animations.push_back(step);
    group->setDuration(duration - elapsed);
    view.layer().addAnimation(group, key);
}

// Animates the layer's `keyPath` from `from` to `to` over the motion.
void addMotion(UIView& view, const char* key, const char* keyPath, double from, double to,
               double duration, double elapsed) {
    auto step = CABasicAnimation::animationWithKeyPath(keyPath);
    step->fromValue = Value(from);
    step->toValue = Value(to);
    step->setTimingFunction(kCurve);
    addStep(view, key, step, duration, elapsed);
}

// How a title moves: it slides as far as `distance` (signed: to the right when positive) and
// is seen (opacity at evenly spaced moments of the motion) only while it stays clear of the
// bar's items.
struct TitlePath {
    double distance = 0;
    std::vector<double> opacity;
};

// The share of a motion a title is seen for at the least: a title with little room beside it
// slides no further than it can go in that share without reaching an item.
constexpr double kTitleSeenShare = 0.5;
constexpr int kTitleSteps = 16;

// The path of a title that rests at `rest` and moves `distance` towards one side: away from
// its place when it goes, from there to its place when it comes. Titles keep their fitted
// width all the way: what keeps one off the items (at their places at rest, both those that go
// and those that come) is that it is faded out before it reaches them.
TitlePath titlePath(const Rect& rest, double distance, bool coming, double alpha,
                    const std::vector<Rect>& items) {
    const bool right = distance > 0;
    double room = std::numeric_limits<double>::infinity();
    for (const Rect& item : items) {
        if (item.size.width <= 0) continue;
        if (right && item.midX() > rest.midX()) room = std::min(room, item.minX() - rest.maxX());
        if (!right && item.midX() < rest.midX()) room = std::min(room, rest.minX() - item.maxX());
    }
    room = std::max(0.0, room);
    TitlePath path;
    const double far = std::min(std::abs(distance), room / detail::ease(kCurve, kTitleSeenShare));
    path.distance = right ? far : -far;
    for (int i = 0; i <= kTitleSteps; ++i) {
        const double e = detail::ease(kCurve, double(i) / kTitleSteps);
        // Where it is: how far from its place, and how much of the room beside it that takes.
        const double away = (coming ? 1 - e : e) * far;
        const double clear = far <= 0 ? 1 : std::clamp(1 - away / room, 0.0, 1.0);
        path.opacity.push_back(std::min(coming ? e : 1 - e, clear) * alpha);
    }
    return path;
}

// Shows a title's path on `mover` (its slide) and `fader` (its opacity).
void addTitleMotion(UIView& mover, UIView& fader, const TitlePath& path, bool coming,
                    double duration, double elapsed) {
    if (path.distance != 0) {
        addMotion(mover, kSlideKey, "transform.translation.x", coming ? path.distance : 0,
                  coming ? 0 : path.distance, duration, elapsed);
    } else {
        mover.layer().removeAnimationForKey(kSlideKey);
    }
    auto fade = CAKeyframeAnimation::animationWithKeyPath("opacity");
    for (double o : path.opacity) fade->values.push_back(Value(o));
    addStep(fader, kFadeKey, fade, duration, elapsed);
}

UITextAttributes g_appearance;
UIImagePtr g_appearanceBackground;
std::optional<UIColor> g_appearanceTint;

}  // namespace

namespace detail {
void resetAppearance() {
    g_appearance = {};
    g_appearanceBackground = nullptr;
    g_appearanceTint.reset();
}
}  // namespace detail

UINavigationBar::UINavigationBar()
    : UINavigationBar(Rect(0, 0, UIScreen::mainScreen().bounds().size.width, kHeight)) {}

// A change of items in motion: the views shown before it go in `leaving` (which takes no
// touches and is seen only while it fades), the title among them in `leavingTitle` (which
// fades as the title nears an item); the new ones come in until `end`.
struct UINavigationBar::Motion {
    bool push = true;
    double start = 0;
    bool begun = false;  // the turn that began it has ended: `start` is known
    double duration = 0;
    std::shared_ptr<UIView> leaving;
    std::shared_ptr<UIView> leavingTitle;
    std::shared_ptr<UIView> title;  // the title that goes
    Rect titleRest;                 // where it stood
    std::vector<Rect> items;        // where the items that go stood
    std::shared_ptr<Timer> end;
};

UINavigationBar::UINavigationBar(const Rect& frame) : UIView(frame) {}

UINavigationBar::~UINavigationBar() {
    for (auto& item : items_) item->setChangeCallback(nullptr);
    if (motion_ && motion_->end) motion_->end->invalidate();
}

const UITextAttributes& UINavigationBar::appearanceTitleTextAttributes() { return g_appearance; }
void UINavigationBar::setAppearanceTitleTextAttributes(UITextAttributes attributes) {
    g_appearance = std::move(attributes);
}
UIImagePtr UINavigationBar::appearanceBackgroundImage() { return g_appearanceBackground; }
void UINavigationBar::setAppearanceBackgroundImage(UIImagePtr image) {
    g_appearanceBackground = std::move(image);
}
std::optional<UIColor> UINavigationBar::appearanceTintColor() { return g_appearanceTint; }
void UINavigationBar::setAppearanceTintColor(std::optional<UIColor> color) {
    g_appearanceTint = std::move(color);
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const {
    return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::watch(const std::shared_ptr<UINavigationItem>& item) {
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(weak_from_this().lock());
    item->setChangeCallback([weak] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->rebuild();
    });
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item,
                                         bool animated) {
    if (!item) return;
    auto before = topItem();
    items_.push_back(item);
    watch(item);
    itemsChanged(before, animated, true);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated) {
    if (items_.empty()) return nullptr;
    auto item = items_.back();
    items_.pop_back();
    item->setChangeCallback(nullptr);
    itemsChanged(item, animated, false);
    return item;
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items,
                               bool animated) {
    auto before = topItem();
    auto after = items.empty() ? nullptr : items.back();
    // A pop when the new top item stood below the old one; otherwise the new top comes in as
    // on a push (the old top stays below it, or the stack is replaced).
    const bool pop = before && after &&
                     std::find(items.begin(), items.end(), before) == items.end() &&
                     std::find(items_.begin(), items_.end(), after) != items_.end();
    for (auto& item : items_) item->setChangeCallback(nullptr);
    items_ = std::move(items);
    for (auto& item : items_) watch(item);
    itemsChanged(before, animated, !pop);
}

void UINavigationBar::itemsChanged(const std::shared_ptr<UINavigationItem>& before, bool animated,
                                   bool push) {
    auto after = topItem();
    auto shownIn = window();
    if (animated && before && after && before != after && shownIn && !shownIn->isHidden()) {
        beginMotion(push);
    } else if (!animated || before != after) {
        endMotion();
    }
    rebuild();
}

void UINavigationBar::stopMotionOf(UIView& view) {
    view.layer().removeAnimationForKey(kFadeKey);
    view.layer().removeAnimationForKey(kSlideKey);
}

void UINavigationBar::beginMotion(bool push) {
    endMotion();
    auto motion = std::make_shared<Motion>();
    motion->push = push;
    motion->duration = UIViewController::kTransitionDuration;
    // The shown views go into layers of their own, in the same place, under the new ones
    // (and over anything a screen put under the items).
    auto layer = [&] {
        auto v = std::make_shared<UIView>(bounds());
        v->setUserInteractionEnabled(false);
        v->setAlpha(0);
        if (!managed_.empty() && managed_.front()->superview().get() == this) {
            insertSubviewBelow(v, managed_.front());
        } else {
            addSubview(v);
        }
        return v;
    };
    auto leaving = layer();
    auto leavingTitle = layer();
    const double width = bounds().size.width;
    for (auto& v : leftViews_) motion->items.push_back(v->frame());
    for (auto& v : rightViews_) motion->items.push_back(v->frame());
    const UIStyle& style = UIStyle::current();
    for (auto& v : managed_) {
        stopMotionOf(*v);
        // A face that tints the bar's items from the bar keeps the ink of the items that go
        // (they fade out of a layer of their own, no longer on the bar).
        if (auto* button = dynamic_cast<detail::BarButton*>(v.get());
            button && !button->tintColor() && style.tintColoursTitles()) {
            if (auto ink = style.barButtonTitleColour(*button)) button->setTintColor(*ink);
        }
        if (v == titleView_) {
            // Its slide and fade wait for the new items' places (moveShownViewsIn).
            motion->title = v;
            motion->titleRest = v->frame();
            leavingTitle->addSubview(v);
            continue;
        }
        double to = 0;
        if (v == backButton_) to = (push ? kBackNear : kBackFar) * width;
        leaving->addSubview(v);
        if (to != 0) addMotion(*v, kSlideKey, "transform.translation.x", 0, to, motion->duration, 0);
    }
    addMotion(*leaving, kFadeKey, "opacity", 1, 0, motion->duration, 0);
    managed_.clear();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    backButton_.reset();
    motion->leaving = leaving;
    motion->leavingTitle = leavingTitle;
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(weak_from_this().lock());
    // It begins with the screens' slides, when the turn ends.
    std::weak_ptr<Motion> weakMotion = motion;
    detail::atCommit([weak, weakMotion](double time) {
        auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock());
        auto motion = weakMotion.lock();
        if (!bar || !motion || bar->motion_ != motion) return;
        motion->start = time;
        motion->begun = true;
        motion->end = detail::timerAt(time + motion->duration, [weak] {
            if (auto bar = std::static_pointer_cast<UINavigationBar>(weak.lock())) bar->endMotion();
        });
    });
    motion_ = motion;
}

void UINavigationBar::endMotion() {
    if (!motion_) return;
    auto motion = std::move(motion_);
    motion_.reset();
    if (motion->end) motion->end->invalidate();
    // The views that went (unless shown again since) leave the bar.
    for (auto& box : {motion->leaving, motion->leavingTitle}) {
        auto gone = box->subviews();
        for (auto& v : gone) {
            stopMotionOf(*v);
            v->removeFromSuperview();
        }
        stopMotionOf(*box);
        box->removeFromSuperview();
    }
    for (auto& v : managed_) stopMotionOf(*v);
}

void UINavigationBar::moveShownViewsIn() {
    if (!motion_) return;
    const double elapsed = motion_->begun ? Clock::now() - motion_->start : 0;
    const double duration = motion_->duration;
    if (elapsed >= duration) return;
    const double width = bounds().size.width;
    const bool push = motion_->push;
    // The items of both sides at their places at rest: titles fade out before they reach them.
    std::vector<Rect> items = motion_->items;
    for (auto& v : leftViews_) items.push_back(v->frame());
    for (auto& v : rightViews_) items.push_back(v->frame());
    for (auto& v : managed_) {
        if (v == titleView_) {
            const double from = (push ? kTitleFar : kTitleNear) * width;
            addTitleMotion(*v, *v, titlePath(v->frame(), from, true, v->alpha(), items), true,
                           duration, elapsed);
            continue;
        }
        double from = 0;
        if (v == backButton_) from = (push ? kBackFar : kBackNear) * width;
        addMotion(*v, kFadeKey, "opacity", 0, v->alpha(), duration, elapsed);
        if (from != 0) addMotion(*v, kSlideKey, "transform.translation.x", from, 0, duration, elapsed);
    }
    if (auto title = motion_->title; title && title->superview() == motion_->leavingTitle) {
        const double to = (push ? kTitleNear : kTitleFar) * width;
        addTitleMotion(*title, *motion_->leavingTitle,
                       titlePath(motion_->titleRest, to, false, 1, items), false, duration,
                       elapsed);
    }
}

UIImagePtr UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics) const {
    return background_ ? background_ : g_appearanceBackground;
}

void UINavigationBar::setBackgroundImage(UIImagePtr image, UIBarMetrics) {
    background_ = std::move(image);
}

void UINavigationBar::setTitleTextAttributes(std::optional<UITextAttributes> a) {
    attributes_ = std::move(a);
    rebuild();
}

UITextAttributes UINavigationBar::effectiveTitleTextAttributes() const {
    UITextAttributes base;
    base.font = UIFont::boldSystemFont(20);
    base.textColor = UIStyle::current().navigationBarTitleColour(*this);
    base = base.mergedWith(g_appearance);
    if (attributes_) base = base.mergedWith(*attributes_);
    return base;
}

std::shared_ptr<UIView> UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) {
    std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
    item->setChangeCallback([weakBar] {
        if (auto bar = std::static_pointer_cast<UINavigationBar>(weakBar.lock())) bar->rebuild();
    });
    if (item->customView()) return item->customView();
    auto button = std::make_shared<UINavigationButton>();
    detail::BarButton::setUp(*button, item, kButtonHeight);
    return button;
}

void UINavigationBar::rebuild() {
    for (auto& v : managed_) {
        stopMotionOf(*v);
        v->removeFromSuperview();
    }
    managed_.clear();
    leftViews_.clear();
    rightViews_.clear();
    titleView_.reset();
    backButton_.reset();
    auto top = topItem();
    if (!top) return;
    if (!top->leftBarButtonItems().empty()) {
        for (auto& item : top->leftBarButtonItems()) leftViews_.push_back(viewForItem(item));
    } else if (auto back = backItem(); back && !top->hidesBackButton()) {
        std::string title =
            back->title().empty() ? Device::localized("Back", "返回") : back->title();
        if (auto b = back->backBarButtonItem(); b && !b->title().empty()) title = b->title();
        auto button = std::make_shared<UINavigationButton>();
        button->setBack(true);
        button->setTitle(title, UIControlStateNormal);
        if (auto font = UIStyle::current().barButtonFont(UIBarButtonItemStyle::Bordered)) {
            button->titleLabel()->setFont(*font);
        }
        std::weak_ptr<UIView> weakBar = std::static_pointer_cast<UIView>(weak_from_this().lock());
        button->addAction(
            [weakBar](UIControl&) {
                auto bar = std::static_pointer_cast<UINavigationBar>(weakBar.lock());
                if (bar && bar->backAction_) {
                    auto action = bar->backAction_;
                    action();
                }
            },
            UIControlEventTouchUpInside);
        Size s = button->sizeThatFits({});
        button->setFrame(Rect(0, 0, std::max(s.width + 20, 50.0), kButtonHeight));
        backButton_ = button;
        leftViews_.push_back(button);
    }
    for (auto& item : top->rightBarButtonItems()) rightViews_.push_back(viewForItem(item));
    if (top->titleView()) {
        titleView_ = top->titleView();
    } else {
        auto label = std::make_shared<UILabel>();
        auto attrs = effectiveTitleTextAttributes();
        if (attrs.font) label->setFont(*attrs.font);
        if (attrs.textColor) label->setTextColor(*attrs.textColor);
        label->setShadowColor(attrs.textShadowColor);
        if (attrs.textShadowOffset) label->setShadowOffset(*attrs.textShadowOffset);
        label->setTextAlignment(TextAlignment::Center);
        label->setText(top->title());
        titleView_ = label;
    }
    for (auto& v : leftViews_) managed_.push_back(v);
    for (auto& v : rightViews_) managed_.push_back(v);
    managed_.push_back(titleView_);
    for (auto& v : managed_) addSubview(v);
    layoutSubviews();
    moveShownViewsIn();
}

void UINavigationBar::layoutSubviews() {
    Rect b = bounds();
    double left = kMargin;
    for (auto& v : leftViews_) {
        Rect f = v->frame();
        v->setFrame(Rect(left, (b.size.height - f.size.height) / 2, f.size.width, f.size.height));
        left += f.size.width + kMargin;
    }
    double right = b.size.width - kMargin;
    for (auto& v : rightViews_) {
        Rect f = v->frame();
        right -= f.size.width;
        v->setFrame(Rect(right, (b.size.height - f.size.height) / 2, f.size.width, f.size.height));
        right -= kMargin;
    }
    if (titleView_) {
        Size s = titleView_->frame().size;
        if (auto label = std::dynamic_pointer_cast<UILabel>(titleView_)) {
            s = label->sizeThatFits({});
        }
        double w = std::min(s.width, std::max(0.0, right - left));
        double x = (b.size.width - w) / 2;
        x = std::clamp(x, left, std::max(left, right - w));
        titleView_->setFrame(Rect(x, (b.size.height - s.height) / 2, w, s.height));
    }
}

Size UINavigationBar::sizeThatFits(const Size&) const {
    return {UIScreen::mainScreen().bounds().size.width, kHeight};
}

}  // namespace platform::ui
