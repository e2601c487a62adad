#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"

#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/UIElements/TpvNumberBadge.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace application {

namespace {
UIColor titleGrey() { return UIColor(0.6, 0.6, 0.6); }
}  // namespace

TabBarItem::TabBarItem(const Rect& frame, std::weak_ptr<const void> delegate,
                       SelectionAction selectionAction, int tag)
    : UIView(frame), delegate_(std::move(delegate)), selectionAction_(std::move(selectionAction)) {
    hasDelegate_ = !delegate_.expired();
    setTag(tag);
    setBackgroundColor(UIColor::fromHex("0xF0EEEF"));
    titleLabel_ = tpvlib::TpvLabel::create(Rect(), titleGrey(), UIColor::clear(),
                                           TpvCommonUtils::fontWithSize(10));
    imageView_ = std::make_shared<UIImageView>(
        Rect((frame.size.width - kIconSize) / 2, 0, kIconSize, kIconSize));
}

std::shared_ptr<TabBarItem> TabBarItem::create(const Rect& frame,
                                               std::weak_ptr<const void> delegate,
                                               SelectionAction selectionAction, int tag) {
    auto item =
        std::make_shared<TabBarItem>(frame, std::move(delegate), std::move(selectionAction), tag);
    item->addSubview(item->titleLabel_);
    item->addSubview(item->imageView_);
    return item;
}

TabBarItem::~TabBarItem() = default;

void TabBarItem::setTitle(const std::string& title, UIImagePtr image) {
    titleLabel_->setText(title);
    const Size bound = bounds().size;
    Size text = TpvCommonUtils::sizeForText(title, titleLabel_->font(), bound,
                                            platform::graphics::LineBreakMode::WordWrap);
    titleLabel_->setFrame(Rect((bound.width - text.width) / 2, bound.height - 3 - text.height,
                               text.width, text.height));
    setImage(std::move(image));
}

void TabBarItem::setImage(UIImagePtr image) {
    imageView_->setImage(std::move(image));
    Rect icon = imageView_->frame();
    imageView_->setFrame(Rect(icon.origin.x, titleLabel_->frame().origin.y - (kIconSize + 1 + 3),
                              kIconSize, kIconSize));
}

void TabBarItem::setTitleColorForHighlight() { titleLabel_->setTextColor(titleGrey()); }

void TabBarItem::setNumberBadgeWithCount(int count) {
    const double iconY = imageView_->frame().origin.y;
    if (!numberBadge_) {
        numberBadge_ =
            tpvlib::TpvNumberBadge::create(Rect(0, iconY, 0, 16), UIColor::fromRGB8(231, 50, 47),
                                           TpvCommonUtils::boldFontWithSize(12));
        addSubview(numberBadge_);
        numberBadge_->setHidden(false);
    }
    if (count < 1) return;
    numberBadge_->setNumberWithTitle(std::to_string(count));
    Rect f = numberBadge_->frame();
    numberBadge_->setFrame(
        Rect(bounds().size.width - f.size.width - 5, iconY, f.size.width, f.size.height));
}

void TabBarItem::touchesEnded(const UITouchList&, const UIEvent&) {
    if (!hasDelegate_ || !selectionAction_ || !delegate_.lock()) return;
    selectionAction_(platform::Value(static_cast<std::int64_t>(tag())));
}

}  // namespace application
