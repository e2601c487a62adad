#include "platform/uikit/UIButton.h"

#include <algorithm>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace platform::ui {

namespace {

Rect safeInset(const Rect& r, const EdgeInsets& in) {
    Rect out = r.insetBy(in);
    if (out.isNull()) {
        return Rect(r.origin.x + in.left, r.origin.y + in.top,
                    std::max(0.0, r.size.width - in.left - in.right),
                    std::max(0.0, r.size.height - in.top - in.bottom));
    }
    return out;
}

double placeY(UIControlContentVerticalAlignment a, const Rect& area, double h) {
    switch (a) {
        case UIControlContentVerticalAlignment::Top:
            return area.minY();
        case UIControlContentVerticalAlignment::Bottom:
            return area.maxY() - h;
        case UIControlContentVerticalAlignment::Fill:
            return area.minY();
        default:
            return area.midY() - h / 2;
    }
}

}  // namespace

UIButton::UIButton() = default;
UIButton::UIButton(const Rect& frame) : UIControl(frame) {}
UIButton::~UIButton() = default;

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto b = std::make_shared<UIButton>();
    b->type_ = type;
    if (type == UIButtonType::RoundedRect) b->setTitleColor(UIColor(0.2, 0.3, 0.5), 0);
    if (type == UIButtonType::DetailDisclosure || type == UIButtonType::InfoLight ||
        type == UIButtonType::InfoDark || type == UIButtonType::ContactAdd) {
        b->setFrame(Rect(0, 0, 22, 22));
    }
    return b;
}

template <class T>
std::optional<T> UIButton::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(UIControlStateNormal);
    if (it != m.end()) return it->second;
    return std::nullopt;
}

void UIButton::setTitle(std::optional<std::string> title, unsigned state) {
    titles_[state] = std::move(title);
    refresh();
}

std::optional<std::string> UIButton::titleForState(unsigned state) const {
    auto v = lookup(titles_, state);
    return v ? *v : std::nullopt;
}

void UIButton::setTitleColor(std::optional<UIColor> color, unsigned state) {
    titleColors_[state] = std::move(color);
    refresh();
}

std::optional<UIColor> UIButton::titleColorForState(unsigned state) const {
    auto v = lookup(titleColors_, state);
    return v ? *v : std::nullopt;
}

void UIButton::setTitleShadowColor(std::optional<UIColor> color, unsigned state) {
    shadowColors_[state] = std::move(color);
    refresh();
}

std::optional<UIColor> UIButton::titleShadowColorForState(unsigned state) const {
    auto v = lookup(shadowColors_, state);
    return v ? *v : std::nullopt;
}

void UIButton::setImage(UIImagePtr image, unsigned state) {
    images_[state] = std::move(image);
    refresh();
}

UIImagePtr UIButton::imageForState(unsigned state) const {
    auto v = lookup(images_, state);
    return v ? *v : nullptr;
}

void UIButton::setBackgroundImage(UIImagePtr image, unsigned state) {
    backgrounds_[state] = std::move(image);
    refresh();
}

UIImagePtr UIButton::backgroundImageForState(unsigned state) const {
    auto v = lookup(backgrounds_, state);
    return v ? *v : nullptr;
}

std::string UIButton::currentTitle() const { return titleForState(state()).value_or(""); }

std::optional<UIColor> UIButton::currentTitleColor() const {
    auto c = titleColorForState(state());
    if (c) return c;
    return UIColor::whiteColor();
}

UIImagePtr UIButton::currentImage() const { return imageForState(state()); }

UIImagePtr UIButton::currentBackgroundImage() const { return backgroundImageForState(state()); }

std::shared_ptr<UILabel> UIButton::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setFont(UIFont::boldSystemFont(15));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setLineBreakMode(LineBreakMode::MiddleTruncation);
        addSubview(titleLabel_);
        refresh();
    }
    return titleLabel_;
}

std::shared_ptr<UIImageView> UIButton::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        imageView_->setContentMode(ContentMode::Center);
        insertSubview(imageView_, 0);
        refresh();
    }
    return imageView_;
}

void UIButton::setContentEdgeInsets(EdgeInsets i) {
    contentInsets_ = i;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(EdgeInsets i) {
    titleInsets_ = i;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(EdgeInsets i) {
    imageInsets_ = i;
    setNeedsLayout();
}

void UIButton::stateDidChange() { refresh(); }

void UIButton::refresh() {
    std::string title = currentTitle();
    bool hasTitle = titleForState(state()).has_value();
    if (hasTitle && !titleLabel_) {
        titleLabel();  // creates the label, which refreshes again
        return;
    }
    if (titleLabel_) {
        titleLabel_->setText(title);
        if (auto c = currentTitleColor()) titleLabel_->setTextColor(*c);
        titleLabel_->setShadowColor(titleShadowColorForState(state()));
        titleLabel_->setHidden(!hasTitle || title.empty());
    }
    auto image = currentImage();
    if (image && !imageView_) {
        imageView();
        return;
    }
    if (imageView_) {
        imageView_->setImage(image);
        imageView_->setHidden(!image);
    }
    setNeedsLayout();
    if (window() == nullptr) layoutSubviews();
}

Size UIButton::titleSize() const {
    if (!titleLabel_ || titleLabel_->text().empty()) return {};
    return titleLabel_->sizeThatFits(Size{graphics::kUnlimited, graphics::kUnlimited});
}

Size UIButton::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : Size{};
}

Rect UIButton::contentRectForBounds(const Rect& bounds) const {
    return safeInset(bounds, contentInsets_);
}

Rect UIButton::imageRectForContentRect(const Rect& contentRect) const {
    Size is = imageSize();
    Size ts = titleSize();
    Rect area = safeInset(contentRect, imageInsets_);
    double group = is.width + ts.width;
    double x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left:
        case UIControlContentHorizontalAlignment::Fill:
            x = area.minX();
            break;
        case UIControlContentHorizontalAlignment::Right:
            x = area.maxX() - group;
            break;
        default:
            x = area.midX() - group / 2;
            break;
    }
    double w = std::min(is.width, area.size.width);
    double h = std::min(is.height, area.size.height);
    return Rect(x, placeY(contentVerticalAlignment(), area, h), w, h);
}

Rect UIButton::titleRectForContentRect(const Rect& contentRect) const {
    Size is = imageSize();
    Size ts = titleSize();
    Rect area = safeInset(contentRect, titleInsets_);
    double w = std::min(ts.width, std::max(0.0, area.size.width - is.width));
    double group = is.width + w;
    double x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Left:
        case UIControlContentHorizontalAlignment::Fill:
            x = area.minX() + is.width;
            break;
        case UIControlContentHorizontalAlignment::Right:
            x = area.maxX() - w;
            break;
        default:
            x = area.midX() - group / 2 + is.width;
            break;
    }
    double h = std::min(ts.height, area.size.height);
    return Rect(x, placeY(contentVerticalAlignment(), area, h), w, h);
}

void UIButton::layoutSubviews() {
    Rect content = contentRectForBounds(bounds());
    if (imageView_) imageView_->setFrame(imageRectForContentRect(content));
    if (titleLabel_) titleLabel_->setFrame(titleRectForContentRect(content));
}

Size UIButton::sizeThatFits(const Size&) const {
    Size ts = titleSize();
    Size is = imageSize();
    double w = ts.width + is.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(ts.height, is.height) + contentInsets_.top + contentInsets_.bottom;
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    return {w, h};
}

}  // namespace platform::ui
