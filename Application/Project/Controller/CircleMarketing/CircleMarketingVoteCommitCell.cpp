/*
 * Turns a list of vote options into a column of buttons of which one at a time is selected.
 * Drawing rebuilds the column and records the current button; a tap goes through
 * optionButtonClicked, which moves the selection and passes the option's id to the delegate. The
 * id travels in the button's tag.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteCommitCell.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventOptionList.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;

CircleMarketingVoteCommitCell::CircleMarketingVoteCommitCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void CircleMarketingVoteCommitCell::drawVoteCommitCellWithArray(
    const std::vector<std::shared_ptr<datastore::EventOptionList>>& options,
    std::int32_t chosenOptionID) {
    // Old buttons are taken out first; otherwise a second draw would stack a new column on top of
    // the old one.
    for (const auto& b : optionButtons) b->removeFromSuperview();
    optionButtons.clear();
    currentButton.reset();
    const double W = bounds().size.width;
    std::weak_ptr<CircleMarketingVoteCommitCell> weak = sharedAs<CircleMarketingVoteCommitCell>();
    for (std::size_t j = 0; j < options.size(); ++j) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // Centred, one every 40 points: at a width of 320, x is 130 and y runs 20, 60, 100. The
        // cell needs its final width before this call.
        button->setFrame(Rect((W - 60) / 2, 20 + 40.0 * j, 60, 30));
        button->setTitle(options[j]->optionTitle().value_or(""), UIControlStateNormal);
        button->setTag(options[j]->optionId());
        button->setTitleColor(UIColor::black(), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateSelected);
        button->setBackgroundImage(CommonMethod::createImageWithColor(UIColor::fromHex(0xcccccc)),
                                   UIControlStateNormal);
        button->setBackgroundImage(CommonMethod::createImageWithColor(UIColor::fromHex(0xe83e0b)),
                                   UIControlStateSelected);
        button->titleLabel()->setFont(tpvlib::TpvCommonUtils::fontWithSize(15));
        // The button owns this handler, so a strong pointer to the button inside it would keep the
        // button alive for good. The cell is captured weakly for the same reason, as it owns the
        // buttons.
        std::weak_ptr<UIButton> weakButton = button;
        button->addTarget(
            weak,
            [weak, weakButton](UIControl&) {
                auto self = weak.lock();
                auto b = weakButton.lock();
                if (self && b) self->optionButtonClicked(b);
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(button);
        optionButtons.push_back(button);
        // The first button becomes current without being selected. A tap on another one then
        // merely finds nothing to unselect.
        if (j == 0) currentButton = button;
    }
    // The option already chosen shows selected and is the one a later tap replaces.
    for (const auto& button : optionButtons)
        if (chosenOptionID != 0 && button->tag() == chosenOptionID) {
            button->setSelected(true);
            currentButton = button;
        }
}

void CircleMarketingVoteCommitCell::optionButtonClicked(const std::shared_ptr<UIButton>& button) {
    button->setSelected(true);
    // A second tap on the current button skips this block, so a choice can be moved but not taken
    // back.
    if (button != currentButton) {
        if (currentButton) setButtonUnseleted(*currentButton);
        currentButton = button;
    }
    if (auto d = delegate.lock())
        d->circleMarketingVoewCommiteCell(*this, static_cast<std::int32_t>(button->tag()));
}

void CircleMarketingVoteCommitCell::setButtonUnseleted(UIButton& button) {
    if (button.isSelected()) button.setSelected(false);
}

}  // namespace application
