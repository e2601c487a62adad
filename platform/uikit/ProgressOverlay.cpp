#include "platform/uikit/ProgressOverlay.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"

namespace platform::ui {

namespace {
constexpr double kSpinnerSize = 37;
constexpr double kGap = 8;
}  // namespace

ProgressOverlay::ProgressOverlay(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
    setOpaque(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

ProgressOverlay::~ProgressOverlay() = default;

void ProgressOverlay::build() {
    box_ = UIView::create();
    box_->setBackgroundColor(UIColor(0, 0, 0, 0.8));
    box_->layer().setCornerRadius(10);
    spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    spinner_->setFrame(Rect(0, 0, kSpinnerSize, kSpinnerSize));
    spinner_->startAnimating();
    label_ = UILabel::create();
    label_->setTextColor(UIColor::whiteColor());
    label_->setBackgroundColor(UIColor::clear());
    label_->setTextAlignment(TextAlignment::Center);
    label_->setFont(UIFont::boldSystemFont(16));
    box_->addSubview(spinner_);
    box_->addSubview(label_);
    addSubview(box_);
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::show(const std::shared_ptr<UIView>& view,
                                                       bool animated) {
    if (!view) return nullptr;
    Rect b = view->bounds();
    auto overlay = std::make_shared<ProgressOverlay>(Rect(b.origin, b.size));
    overlay->build();
    view->addSubview(overlay);
    overlay->layoutSubviews();
    if (animated) {
        overlay->setAlpha(0);
        std::weak_ptr<ProgressOverlay> weak = overlay;
        UIView::animateWithDuration(kFadeDuration, [weak] {
            if (auto o = weak.lock()) o->setAlpha(1);
        });
    }
    return overlay;
}

std::vector<std::shared_ptr<ProgressOverlay>> ProgressOverlay::overlaysForView(const UIView& view) {
    std::vector<std::shared_ptr<ProgressOverlay>> out;
    for (const auto& sub : view.subviews()) {
        auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(sub);
        if (overlay && !overlay->hiding_) out.push_back(overlay);
    }
    return out;
}

bool ProgressOverlay::hideForView(const std::shared_ptr<UIView>& view, bool animated) {
    if (!view) return false;
    auto overlays = overlaysForView(*view);
    if (overlays.empty()) return false;
    overlays.back()->hide(animated);
    return true;
}

void ProgressOverlay::hide(bool animated) {
    if (hiding_) return;
    hiding_ = true;
    auto self = std::static_pointer_cast<ProgressOverlay>(shared_from_this());
    if (!animated) {
        removeFromSuperview();
        return;
    }
    std::weak_ptr<ProgressOverlay> weak = self;
    UIView::animateWithDuration(
        kFadeDuration,
        [weak] {
            if (auto o = weak.lock()) o->setAlpha(0);
        },
        [weak](bool) {
            if (auto o = weak.lock()) o->removeFromSuperview();
        });
}

std::string ProgressOverlay::labelText() const { return label_ ? label_->text() : std::string(); }

void ProgressOverlay::setLabelText(const std::string& text) {
    if (!RunLoop::isMainThread()) {
        std::weak_ptr<ProgressOverlay> weak =
            std::static_pointer_cast<ProgressOverlay>(shared_from_this());
        dispatch::mainQueue()->async([weak, text] {
            if (auto o = weak.lock()) o->setLabelText(text);
        });
        return;
    }
    if (!label_) return;
    label_->setText(text);
    layoutSubviews();
}

UIFont ProgressOverlay::labelFont() const { return label_ ? label_->font() : UIFont(); }

void ProgressOverlay::setLabelFont(const UIFont& font) {
    if (!label_) return;
    label_->setFont(font);
    layoutSubviews();
}

void ProgressOverlay::setMargin(double margin) {
    margin_ = margin;
    layoutSubviews();
}

void ProgressOverlay::layoutSubviews() {
    if (!box_) return;
    Size text = label_->text().empty() ? Size{0, 0} : label_->sizeThatFits(Size{0, 0});
    double maxText = std::max(0.0, bounds().size.width - 4 * margin_);
    text.width = std::min(text.width, maxText);
    double contentWidth = std::max(kSpinnerSize, text.width);
    double contentHeight = kSpinnerSize + (text.height > 0 ? kGap + text.height : 0);
    double w = contentWidth + 2 * margin_;
    double h = contentHeight + 2 * margin_;
    Rect b = bounds();
    box_->setFrame(
        Rect(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h));
    spinner_->setFrame(Rect((w - kSpinnerSize) / 2, margin_, kSpinnerSize, kSpinnerSize));
    label_->setFrame(
        Rect((w - text.width) / 2, margin_ + kSpinnerSize + kGap, text.width, text.height));
}

}  // namespace platform::ui
