/*
 * Shows one vote in a list, with its numbered title, a voted or not-voted badge and a line below.
 * didCreate builds the views and the gesture, drawEventVoteList fills them, and layoutSubviews
 * places the badge and line once the title's height is known. The vote is held weakly, so the
 * list's owner must keep it alive.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingVoteViewCell.h"

#include <algorithm>

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/EventVoteList.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

std::string voteText(const datastore::EventVoteList& vote) {
    return std::to_string(vote.voteId()) + ". " + vote.voteTitle().value_or("");
}

// Measures at the label's own width and font, with a height limit too large to matter, so long
// titles wrap and get their full height.
double titleHeight(const std::string& text) {
    return TpvCommonUtils::sizeForText(text, TpvCommonUtils::fontWithSize(15),
                                       {CircleMarketingVoteViewCell::kTitleWidth, 1e9},
                                       platform::graphics::LineBreakMode::CharWrap)
        .height;
}

}  // namespace

CircleMarketingVoteViewCell::CircleMarketingVoteViewCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void CircleMarketingVoteViewCell::didCreate() {
    BaseTextBoardCell::didCreate();
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    titleLabel = initLabel(Rect(20, 20, kTitleWidth, 0), UIColor::black(), UIColor::clear());
    titleLabel->setFont(TpvCommonUtils::fontWithSize(15));
    titleLabel->setNumberOfLines(0);
    contentView()->addSubview(titleLabel);
    voteButton = initLabel(Rect(0, 0, 61, 32), UIColor::whiteColor(), UIColor::clear());
    voteButton->setTextAlignment(TextAlignment::Center);
    contentView()->addSubview(voteButton);
    // The line must stay the last view created: layoutSubviews takes its presence as proof that
    // the label and badge exist too.
    line = std::make_shared<UIImageView>(imageNamed("line_d.png"));
    contentView()->addSubview(line);
    auto me = sharedAs<CircleMarketingVoteViewCell>();
    std::weak_ptr<CircleMarketingVoteViewCell> weak = me;
    // The vote is looked up when the gesture fires, not captured here, so a cell that has been
    // redrawn reports its current vote. If the cell, delegate or vote is gone, nothing happens.
    CommonMethod::viewAddGuestureRecognizer(me, weak, [weak](UIGestureRecognizer&) {
        auto self = weak.lock();
        if (!self) return;
        auto d = self->delegate.lock();
        auto vote = self->evList.lock();
        if (d && vote) d->selecteVoteCell(vote);
    });
}

void CircleMarketingVoteViewCell::drawEventVoteList(
    const std::shared_ptr<datastore::EventVoteList>& vote) {
    // Cleared before the null check, so a cell given no vote does not keep the previous title.
    titleLabel->setText("");
    evList = vote;
    if (!vote) return;
    const std::string text = voteText(*vote);
    titleLabel->setText(text);
    titleLabel->setFrame(Rect(20, 20, kTitleWidth, titleHeight(text)));
    const bool voted = vote->voteFlag() != 0;
    voteButton->setText(voted ? "已投票" : "未投票");
    voteButton->setBackgroundColor(UIColor::fromHex(voted ? 0xe83e0b : 0x999999));
    // The badge is centred on the title, whose height may just have changed, so a new layout pass
    // is needed.
    setNeedsLayout();
}

void CircleMarketingVoteViewCell::layoutSubviews() {
    BaseTextBoardCell::layoutSubviews();
    if (!line) return;  // still being built
    const Rect b = bounds();
    const Rect t = titleLabel->frame();
    // At a width of 320, x is 320 - 81 = 239 and the badge ends at 300. A 36-point title starting
    // at 20 puts its top at 20 + 18 - 16 = 22.
    voteButton->setFrame(
        Rect(b.size.width - 50.5 - 30.5, t.origin.y + t.size.height / 2 - 16, 61, 32));
    line->setFrame(Rect(20, b.size.height - 1, 280, 1));
}

double CircleMarketingVoteViewCell::heightForVote(const datastore::EventVoteList& vote) {
    return std::max(kMinHeight, titleHeight(vote.voteTitle().value_or("")) + 40);
}

}  // namespace application
