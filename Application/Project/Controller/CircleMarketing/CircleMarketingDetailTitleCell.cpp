/*
 * Builds the title row's label and two buttons once, then places them again at each layout from
 * the height of the current title. Taps go to a weakly held delegate together with the cell and
 * the button.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingDetailTitleCell.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;

CircleMarketingDetailTitleCell::CircleMarketingDetailTitleCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void CircleMarketingDetailTitleCell::didCreate() {
    BaseTextBoardCell::didCreate();
    // The height is 0 here because it depends on the text; layoutSubviews sets it.
    titleLabel = initLabel(Rect(15, 10, 270, 0), UIColor::black(), UIColor::clear());
    titleLabel->setFont(UIFont::systemFont(17));
    titleLabel->setNumberOfLines(0);
    contentView()->addSubview(titleLabel);
    std::weak_ptr<CircleMarketingDetailTitleCell> weak = sharedAs<CircleMarketingDetailTitleCell>();
    auto makeButton = [&](bool left) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFont(15));
        // The handler is stored in the button, so capturing the button strongly would make it own
        // itself and never be freed.
        std::weak_ptr<UIButton> weakButton = button;
        button->addTarget(
            weak,
            [weak, weakButton, left](UIControl&) {
                auto self = weak.lock();
                auto b = weakButton.lock();
                if (!self || !b) return;
                // Looked up at the time of the tap, so the delegate may be set after the cell is
                // made; without one the tap does nothing.
                auto d = self->delegate.lock();
                if (!d) return;
                if (left)
                    d->circleMarketingDetailTitleCellLeftButtonClicked(*self, *b);
                else
                    d->circleMarketingDetailTitleCellRightButtonClicked(*self, *b);
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(button);
        return button;
    };
    leftButton = makeButton(true);
    leftButton->setBackgroundColor(UIColor::fromHex(0x324886));
    rightButton = makeButton(false);
}

void CircleMarketingDetailTitleCell::layoutSubviews() {
    BaseTextBoardCell::layoutSubviews();
    // The right button is made last, so once it exists the label and the left button exist too.
    if (!rightButton) return;  // still being built
    // Measured at the label's own width of 270 with the height left practically open, so a long
    // title wraps instead of being cut.
    const double h =
        tpvlib::TpvCommonUtils::sizeForText(titleLabel->text(), titleLabel->font(), {270, 1e9},
                                            platform::graphics::LineBreakMode::CharWrap)
            .height;
    titleLabel->setFrame(Rect(15, 10, 270, h));
    // A title 20 high ends at 30, which puts the buttons at 40.
    const double y = titleLabel->frame().maxY() + 10;
    leftButton->setFrame(Rect(15, y, 130, 32));
    // Both buttons start at the same point, so the left one must stay hidden or they would
    // overlap.
    leftButton->setHidden(true);
    rightButton->setFrame(Rect(15, y, 260, 32));
}

}  // namespace application
