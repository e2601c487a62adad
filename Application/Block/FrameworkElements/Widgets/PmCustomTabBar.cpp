#include "Application/Block/FrameworkElements/Widgets/PmCustomTabBar.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

using namespace platform::ui;
using platform::graphics::ImageContext;

namespace application {

namespace {

constexpr unsigned kAllMargins =
    UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
    UIViewAutoresizingFlexibleBottomMargin;

}  // namespace

PmCustomTabBar::~PmCustomTabBar() = default;

std::shared_ptr<PmCustomTabBar> PmCustomTabBar::create(
    unsigned itemCount, const Size& itemSize, const Size& buttonSize, int tag,
    std::weak_ptr<PmCustomTabBarDelegate> delegate) {
    auto bar = std::make_shared<PmCustomTabBar>();
    bar->setAutoresizingMask(kAllMargins);
    bar->setAccessibilityIdentifier(kBackgroundPattern);
    if (UIImagePtr pattern = imageNamed(kBackgroundPattern)) {
        bar->setBackgroundColor(UIColor::pattern(pattern));
    }
    bar->setTag(tag);
    bar->delegate_ = std::move(delegate);
    const Rect frame(0, 0, itemCount * itemSize.width, itemSize.height);
    bar->setFrame(frame);

    auto d = bar->delegate();
    auto background = std::make_shared<UIImageView>(Rect(0, 0, frame.size.width, frame.size.height));
    background->setImage(d ? d->backgroundImage(frame) : nullptr);
    background->setAutoresizingMask(kAllMargins);
    bar->insertSubview(background, 0);

    bar->titleSize_ = Size{buttonSize.width, buttonSize.height / 4};
    bar->buttons_.reserve(itemCount);
    bar->texts_.reserve(itemCount);
    if (itemCount == 0) return bar;

    const double bw = buttonSize.width;
    const double bh = buttonSize.height;
    std::weak_ptr<PmCustomTabBar> weak = bar;
    double x = (frame.size.width - bw * itemCount) / 2;
    for (unsigned i = 0; i < itemCount; ++i, x += bw) {
        auto button = bar->buttonAtIndex(i, bw);
        button->setTag(i);
        button->addTarget(
            weak,
            [weak](UIControl& c) {
                if (auto b = weak.lock()) b->touchDownAction(static_cast<UIButton&>(c));
            },
            UIControlEventTouchDown);
        button->addTarget(
            weak,
            [weak](UIControl& c) {
                if (auto b = weak.lock()) b->touchUpInsideAction(static_cast<UIButton&>(c));
            },
            UIControlEventTouchUpInside);
        button->addTarget(
            weak,
            [weak](UIControl& c) {
                if (auto b = weak.lock()) b->otherTouchesAction(static_cast<UIButton&>(c));
            },
            UIControlEventTouchUpOutside | UIControlEventTouchDragOutside |
                UIControlEventTouchDragInside);

        const std::string name = d ? d->nameFor(*bar, i) : std::string();
        button->setTitle(name, UIControlStateNormal);
        button->setTitleColor(UIColor::fromHex("0xee6e47"), UIControlStateNormal);
        button->setTitleColor(UIColor::fromHex("0xffffff"), UIControlStateHighlighted);
        button->setTitleColor(UIColor::fromHex("0xffffff"), UIControlStateSelected);
        button->titleLabel()->setFont(UIFont::systemFont(15));
        button->setTitleEdgeInsets(EdgeInsets{3, 5, 0, 0});
        button->setFrame(Rect(x, 0, bw, bh));
        bar->buttons_.push_back(button);
        bar->addSubview(button);

        // Kept only to be coloured with the selection; the button shows the name itself.
        auto title = UILabel::create(Rect(x + bw / 4 + 2, bh - bh / 4, bw / 2, bh / 4));
        title->setText(name);
        title->setTextColor(UIColor::whiteColor());
        title->setHighlightedTextColor(UIColor::fromHex("0xe64125"));
        title->setBackgroundColor(UIColor::clear());
        title->setTextAlignment(TextAlignment::Center);
        title->setFont(UIFont::systemFont(15));
        title->setNumberOfLines(1);
        title->sizeToFit();
        Rect tf = title->frame();
        tf.origin.y = (bh - tf.size.height) / 2;
        title->setFrame(tf);
        bar->texts_.push_back(title);

        const double right = x + bw;
        const int count = d ? d->infoCount(static_cast<int>(i)) : 0;
        auto badge = UILabel::create(Rect(std::trunc(right - 20), 7, 15, 15));
        badge->setText(std::to_string(count));
        badge->setHidden(count == 0);
        badge->setTextColor(UIColor::whiteColor());
        badge->setBackgroundColor(UIColor(1, 0, 0));
        badge->setTextAlignment(TextAlignment::Center);
        badge->setFont(UIFont::boldSystemFont(11));
        bar->addSubview(badge);
        bar->countLabel_ = badge;

        auto separator = UIView::create(Rect(right, 0, 1, bh));
        separator->setBackgroundColor(UIColor::fromHex("0xec643c"));
        bar->addSubview(separator);
    }
    return bar;
}

std::shared_ptr<UIButton> PmCustomTabBar::buttonAtIndex(unsigned index, double width) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(Rect(0, 0, width, bounds().size.height));
    if (auto d = delegate()) {
        // Drawn as the bar always has, though the button shows neither picture.
        adjustImage(button->frame().size, d->imageFor(*this, index));
        adjustImage(button->frame().size, d->imageForSelected(*this, index));
        UIImagePtr chosen = d->selectedItemImage(static_cast<int>(index));
        button->setBackgroundImage(chosen, UIControlStateHighlighted);
        button->setBackgroundImage(chosen, UIControlStateSelected);
    }
    button->setAdjustsImageWhenHighlighted(false);
    return button;
}

int PmCustomTabBar::indexOf(const UIButton& button) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].get() == &button) return static_cast<int>(i);
    }
    return -1;
}

double PmCustomTabBar::horizontalLocationFor(unsigned index) const {
    if (index >= buttons_.size()) return 0;
    return buttons_[index]->frame().origin.x;
}

void PmCustomTabBar::addTabBarArrowAtIndex(unsigned index) {
    auto d = delegate();
    UIImagePtr image = d ? d->tabBarArrowImage() : nullptr;
    Size size = image ? image->size() : Size{};
    auto arrow = std::make_shared<UIImageView>(
        Rect(horizontalLocationFor(index), 4 - size.height, size.width, size.height));
    arrow->setImage(image);
    arrow->setTag(kArrowTag);
    addSubview(arrow);
}

void PmCustomTabBar::dimAllButtonsExcept(UIButton& selectedButton) {
    for (auto& button : buttons_) {
        if (button.get() == &selectedButton) {
            button->setSelected(true);
            button->setHighlighted(!button->isSelected());
            button->setTag(kSelectedButtonTag);
            const int index = indexOf(*button);
            if (auto arrow = viewWithTag(kArrowTag)) {
                const double x = horizontalLocationFor(index);
                std::weak_ptr<UIView> weakArrow = arrow;
                UIView::animateWithDuration(kArrowDuration, [weakArrow, x] {
                    if (auto a = weakArrow.lock()) {
                        Rect f = a->frame();
                        f.origin.x = x;
                        a->setFrame(f);
                    }
                });
            } else {
                addTabBarArrowAtIndex(index);
            }
        } else {
            button->setSelected(false);
            button->setHighlighted(false);
            button->setTag(0);
        }
    }
}

void PmCustomTabBar::dimAllTextLabelExcept(UILabel& selectedLabel) {
    for (auto& label : texts_) {
        label->setTextColor(label.get() == &selectedLabel ? UIColor::fromHex(kChosenTextColor)
                                                          : UIColor::whiteColor());
        // The labels are not in the bar, so this changes nothing on screen.
        bringSubviewToFront(label);
    }
}

void PmCustomTabBar::applySelection(UIButton& button) {
    dimAllButtonsExcept(button);
    const int index = indexOf(button);
    if (index >= 0 && static_cast<std::size_t>(index) < texts_.size()) {
        dimAllTextLabelExcept(*texts_[index]);
    }
}

void PmCustomTabBar::touchDownAction(UIButton& button) {
    applySelection(button);
    const int index = indexOf(button);
    if (auto d = delegate(); d && index >= 0) d->touchDownAtItemAtIndex(index);
}

void PmCustomTabBar::touchUpInsideAction(UIButton& button) {
    applySelection(button);
    const int index = indexOf(button);
    if (auto d = delegate(); d && index >= 0) d->touchUpInsideItemAtIndex(index);
}

void PmCustomTabBar::otherTouchesAction(UIButton& button) { applySelection(button); }

void PmCustomTabBar::selectItemAtIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return;
    applySelection(*buttons_[index]);
    if (auto d = delegate()) d->touchDownAtItemAtIndex(index);
}

void PmCustomTabBar::glowItemAtIndex(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return;
    auto d = delegate();
    UIImagePtr glow = d ? d->glowImage() : nullptr;
    Size g = glow ? glow->size() : Size{};
    Rect b = buttons_[index]->frame();
    auto view = std::make_shared<UIImageView>(Rect(b.origin.x + b.size.width - g.width + 3,
                                                   b.origin.y + b.size.height - g.height,
                                                   g.width - 6, g.height));
    view->setImage(glow);
    view->setTag(kGlowTag);
    insertSubviewBelow(view, buttons_[index]);
}

void PmCustomTabBar::removeGlowAtIndex(int) {
    if (auto glow = viewWithTag(kGlowTag)) glow->removeFromSuperview();
}

void PmCustomTabBar::willRotateToInterfaceOrientation(UIInterfaceOrientation orientation,
                                                      double) {
    auto window = this->window();
    if (!window) {
        auto windows = UIApplication::sharedApplication().windows();
        if (!windows.empty()) window = windows.front();
    }
    if (!window || buttons_.empty()) return;
    const bool landscape = orientation == UIInterfaceOrientation::LandscapeLeft ||
                           orientation == UIInterfaceOrientation::LandscapeRight;
    const double span = landscape ? window->frame().size.height : window->frame().size.width;
    const double n = static_cast<double>(buttons_.size());
    for (std::size_t k = 0; k < buttons_.size(); ++k) {
        Rect f = buttons_[k]->frame();
        f.origin.x = k * span / n;
        buttons_[k]->setFrame(f);
    }
    for (auto& button : buttons_) {
        if (button->tag() == kSelectedButtonTag) {
            applySelection(*button);
            break;
        }
    }
}

UIImagePtr PmCustomTabBar::adjustImage(const Size& size, const UIImagePtr& image) {
    ImageContext context(size);
    if (!context.isValid()) return nullptr;
    const double h = size.height;
    if (image) context.context().drawImage(*image, Rect(h / 8, h / 4, h / 2, h / 2));
    return context.makeImage();
}

UIImagePtr PmCustomTabBar::tabBarImage(const UIImagePtr& image, const Size& size,
                                       const UIImagePtr&) const {
    ImageContext context(size);
    if (!context.isValid()) return nullptr;
    const double t = titleSize_.height;
    const double w = std::trunc(size.width / 2);
    const double h = std::trunc((size.height - t) * 0.8);
    if (image) {
        context.context().drawImage(
            *image, Rect((size.width - w) / 2, (size.height - t - h) / 2, w, h));
    }
    return context.makeImage();
}

UIImagePtr PmCustomTabBar::blackFilledImageWithWhiteBackgroundUsing(const UIImagePtr& image) {
    if (!image) return nullptr;
    const int w = image->pixelWidth();
    const int h = image->pixelHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // White under black by the mask's coverage, as filling white and then black
            // clipped to the image gives.
            const unsigned a = image->pixel(x, y).a;
            const unsigned v = 255 - a;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xff000000u | (v << 16) | (v << 8) | v;
        }
    }
    return platform::graphics::Image::create(w, h, std::move(pixels), image->scale(),
                                             image->orientation(), true);
}

UIImagePtr PmCustomTabBar::tabBarBackgroundImageWithSize(const Size& size,
                                                         const UIImagePtr& backgroundImage) {
    ImageContext context(size);
    if (!context.isValid()) return nullptr;
    auto& g = context.context();
    if (backgroundImage) {
        g.drawImage(*backgroundImage, Rect(0, 0, 1000, 190));
        g.setFillColor(UIColor::whiteColor());
    } else {
        g.setFillColor(UIColor::white(0.667));
    }
    g.fillRect(Rect(0, 0, size.width, size.height));
    return context.makeImage();
}

UIImagePtr PmCustomTabBar::addText(const UIImagePtr& image, const std::string& text,
                                   const UIColor&) {
    if (!image) return nullptr;
    ImageContext context(image->size(), false, image->scale());
    if (!context.isValid()) return nullptr;
    auto& g = context.context();
    g.drawImage(*image, Rect(0, 0, image->size().width, image->size().height));
    g.setFillColor(UIColor::black());
    g.drawTextAtPoint(text, Point{10, 10}, platform::graphics::Font("Arial", 20));
    return context.makeImage();
}

}  // namespace application
