// Switch, segmented control, page control, activity indicator, progress view and slider.

#include <algorithm>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIStyle.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/detail/System7Style.h"

namespace platform::ui {

// --- Switch ---

UISwitch::UISwitch() : UIControl(Rect(Point{0, 0}, UIStyle::current().switchSize())) {}
UISwitch::UISwitch(const Rect& frame)
    : UIControl(Rect(frame.origin, UIStyle::current().switchSize())) {}

Size UISwitch::sizeThatFits(const Size&) const { return UIStyle::current().switchSize(); }

void UISwitch::endTrackingWithTouch(UITouch& touch, const UIEvent&) {
    if (!bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch.locationInView(this))) return;
    on_ = !on_;
    sendActionsForControlEvents(UIControlEventValueChanged);
}

// --- Segmented control ---

UISegmentedControl::UISegmentedControl() = default;

UISegmentedControl::UISegmentedControl(std::vector<std::string> titles) {
    for (auto& t : titles) {
        Segment s;
        s.title = std::move(t);
        segments_.push_back(std::move(s));
    }
    setFrame(Rect(Point{}, sizeThatFits({})));
}

UISegmentedControl::~UISegmentedControl() = default;

void UISegmentedControl::attachLabels() {
    for (auto& s : segments_) {
        if (!s.label) {
            s.label = std::make_shared<UILabel>();
            s.label->setTextAlignment(TextAlignment::Center);
            s.label->setFont(UIFont::boldSystemFont(13));
            s.label->setHighlightedTextColor(UIColor::whiteColor());
        }
        s.label->setText(s.title);
        if (s.label->superview().get() != this) addSubview(s.label);
    }
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool) {
    Segment s;
    s.title = title;
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, std::move(s));
    if (selected_ >= index) ++selected_;
    layoutSubviews();
}

void UISegmentedControl::insertSegmentWithImage(UIImagePtr image, int index, bool) {
    Segment s;
    s.image = std::move(image);
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, std::move(s));
    if (selected_ >= index) ++selected_;
    layoutSubviews();
}

void UISegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    if (auto& l = segments_[std::size_t(index)].label) l->removeFromSuperview();
    segments_.erase(segments_.begin() + index);
    if (selected_ == index) {
        selected_ = kNoSegment;
    } else if (selected_ > index) {
        --selected_;
    }
    layoutSubviews();
}

void UISegmentedControl::removeAllSegments() {
    while (!segments_.empty()) removeSegmentAtIndex(numberOfSegments() - 1);
}

void UISegmentedControl::setTitle(const std::string& title, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[std::size_t(segment)].title = title;
    layoutSubviews();
}

std::string UISegmentedControl::titleForSegmentAtIndex(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return {};
    return segments_[std::size_t(segment)].title;
}

void UISegmentedControl::setImage(UIImagePtr image, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[std::size_t(segment)].image = std::move(image);
}

UIImagePtr UISegmentedControl::imageForSegmentAtIndex(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return nullptr;
    return segments_[std::size_t(segment)].image;
}

void UISegmentedControl::setEnabled(bool enabled, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[std::size_t(segment)].enabled = enabled;
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(int segment) const {
    return segment >= 0 && segment < numberOfSegments() && segments_[std::size_t(segment)].enabled;
}

void UISegmentedControl::setWidth(double width, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[std::size_t(segment)].width = width;
    layoutSubviews();
}

double UISegmentedControl::widthForSegmentAtIndex(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return 0;
    return segments_[std::size_t(segment)].width;
}

void UISegmentedControl::setSelectedSegmentIndex(int index) {
    selected_ = index >= 0 && index < numberOfSegments() ? index : kNoSegment;
    highlightSelectedLabel();
}

void UISegmentedControl::highlightSelectedLabel() {
    // From system 7 the titles take the control's tint (the selected one stays white on it).
    const UIColor titleColor = UIStyle::current().tintColoursTitles()
                                   ? UIColor(detail::system7Tint(*this))
                                   : UIColor::black();
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (auto& l = segments_[std::size_t(i)].label) {
            l->setHighlighted(i == selected_ && !momentary_);
            l->setTextColor(titleColor);
        }
    }
}

Rect UISegmentedControl::rectForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return Rect();
    Rect b = bounds();
    double fixed = 0;
    int flexible = 0;
    for (auto& s : segments_) {
        if (s.width > 0) {
            fixed += s.width;
        } else {
            ++flexible;
        }
    }
    double flexWidth = flexible ? std::max(0.0, b.size.width - fixed) / flexible : 0;
    double x = 0;
    for (int i = 0; i < segment; ++i) {
        auto& s = segments_[std::size_t(i)];
        x += s.width > 0 ? s.width : flexWidth;
    }
    auto& s = segments_[std::size_t(segment)];
    return Rect(x, 0, s.width > 0 ? s.width : flexWidth, b.size.height);
}

void UISegmentedControl::layoutSubviews() {
    attachLabels();
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (auto& l = segments_[std::size_t(i)].label) l->setFrame(rectForSegment(i));
    }
    highlightSelectedLabel();
}

Size UISegmentedControl::sizeThatFits(const Size&) const {
    return {std::max(1, numberOfSegments()) * 60.0, 44};
}

void UISegmentedControl::endTrackingWithTouch(UITouch& touch, const UIEvent&) {
    Point p = touch.locationInView(this);
    if (!bounds().contains(p)) return;
    for (int i = 0; i < numberOfSegments(); ++i) {
        if (!rectForSegment(i).contains(p)) continue;
        if (!segments_[std::size_t(i)].enabled) return;
        bool changed = momentary_ || selected_ != i;
        selected_ = momentary_ ? kNoSegment : i;
        if (changed) sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
}

// --- Page control ---

UIPageControl::UIPageControl() = default;
UIPageControl::UIPageControl(const Rect& frame) : UIControl(frame) {}

void UIPageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    shown_ = current_;
    rebuildDots();
}

void UIPageControl::setCurrentPage(int page) {
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    shown_ = current_;
    layoutSubviews();
}

void UIPageControl::setHidesForSinglePage(bool h) {
    hidesForSingle_ = h;
    layoutSubviews();
}

void UIPageControl::rebuildDots() {
    for (auto& d : dots_) d->removeFromSuperview();
    dots_.clear();
    for (int i = 0; i < pages_; ++i) {
        auto dot = UIView::create(Rect(0, 0, 7, 7));
        dot->layer().setCornerRadius(3.5);
        dots_.push_back(dot);
        addSubview(dot);
    }
    layoutSubviews();
}

void UIPageControl::layoutSubviews() {
    Rect b = bounds();
    double total = pages_ * kDotSpacing;
    double x = (b.size.width - total) / 2 + (kDotSpacing - 7) / 2;
    for (int i = 0; i < static_cast<int>(dots_.size()); ++i) {
        auto& dot = dots_[std::size_t(i)];
        dot->setFrame(Rect(x + i * kDotSpacing, (b.size.height - 7) / 2, 7, 7));
        auto tint = i == shown_ ? currentTint_.value_or(UIColor::whiteColor())
                                : dotTint_.value_or(UIColor::white(1, 0.3));
        dot->setBackgroundColor(tint);
    }
    bool single = pages_ <= 1 && hidesForSingle_;
    for (auto& dot : dots_) dot->setHidden(single);
}

void UIPageControl::endTrackingWithTouch(UITouch& touch, const UIEvent&) {
    Point p = touch.locationInView(this);
    if (!bounds().contains(p) || pages_ == 0) return;
    int next = current_ + (p.x >= bounds().midX() ? 1 : -1);
    next = std::clamp(next, 0, pages_ - 1);
    if (next == current_) return;
    current_ = next;
    if (!defers_) shown_ = current_;
    layoutSubviews();
    sendActionsForControlEvents(UIControlEventValueChanged);
}

// --- Activity indicator ---

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : style_(style) {
    setFrame(Rect(Point{}, sizeThatFits({})));
    setHidden(true);
    setUserInteractionEnabled(false);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s) {
    style_ = s;
    Rect f = frame();
    setFrame(Rect(f.origin, sizeThatFits({})));
}

Size UIActivityIndicatorView::sizeThatFits(const Size&) const {
    return style_ == UIActivityIndicatorViewStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    if (!animating_) setHidden(h);
}

// --- Progress view ---

UIProgressView::UIProgressView(UIProgressViewStyle style)
    : UIView(Rect(0, 0, 150, 9)), style_(style) {}

void UIProgressView::setProgress(double p, bool) {
    progress_ = std::clamp(p, 0.0, 1.0);
    setNeedsDisplay();
}

// --- Slider ---

UISlider::UISlider() : UIControl(Rect(0, 0, 118, 23)) {}
UISlider::UISlider(const Rect& frame) : UIControl(frame) {}

void UISlider::setValue(double v, bool) { value_ = std::clamp(v, min_, std::max(min_, max_)); }

void UISlider::setMinimumValue(double v) {
    min_ = v;
    setValue(value_);
}

void UISlider::setMaximumValue(double v) {
    max_ = v;
    setValue(value_);
}

double UISlider::valueAtX(double x) const {
    double w = bounds().size.width;
    double f = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0;
    return min_ + (max_ - min_) * f;
}

bool UISlider::beginTrackingWithTouch(UITouch& touch, const UIEvent&) {
    moved_ = false;
    setValue(valueAtX(touch.locationInView(this).x));
    if (continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch& touch, const UIEvent&) {
    moved_ = true;
    setValue(valueAtX(touch.locationInView(this).x));
    if (continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

void UISlider::endTrackingWithTouch(UITouch& touch, const UIEvent&) {
    setValue(valueAtX(touch.locationInView(this).x));
    if (!continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace platform::ui
