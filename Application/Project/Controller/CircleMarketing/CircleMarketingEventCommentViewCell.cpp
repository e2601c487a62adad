/*
 * Shows one event comment as a table cell: avatar at the left, then the name with company and
 * position on the same line, the wrapped text below and the time at the bottom. The views are
 * built once in didCreate, and drawEventCommit refills and places them for each comment it is
 * given, working from the top down since each frame depends on the one before. The avatar takes a
 * separate path: drawAvatar asks for it, and the imageFetch callbacks put it in place if its url
 * still matches the cell.
 */
#include "Application/Project/Controller/CircleMarketing/CircleMarketingEventCommentViewCell.h"

#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/CommentList.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

Size textSize(const std::string& text, const UIFont& font) {
    // The height limit of 1e9 is in effect no limit, so long text wraps at kTextWidth and grows
    // downwards. CharWrap may break inside a word, which keeps a long run without spaces within
    // the width.
    return TpvCommonUtils::sizeForText(text, font,
                                       {CircleMarketingEventCommentViewCell::kTextWidth, 1e9},
                                       platform::graphics::LineBreakMode::CharWrap);
}

}  // namespace

CircleMarketingEventCommentViewCell::CircleMarketingEventCommentViewCell(
    std::string reuseIdentifier, std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : ECImageConsumerCell(UITableViewCellStyle::Default, std::move(reuseIdentifier),
                          std::move(displayer), std::move(moc)) {}

void CircleMarketingEventCommentViewCell::didCreate() {
    ECImageConsumerCell::didCreate();
    headImage = std::make_shared<UIImageView>(Rect(disX, disY, 38, 38));
    contentView()->addSubview(headImage);
    const UIColor dark = UIColor::fromHex(0x353535);
    auto make = [&](double size, const UIColor& colour, int lines) {
        auto label = initLabel(Rect(), colour, UIColor::clear());
        label->setFont(UIFont::systemFont(size));
        label->setNumberOfLines(lines);
        label->setBackgroundColor(UIColor::clear());
        contentView()->addSubview(label);
        return label;
    };
    nameLabel = make(16, dark, 1);
    composLabel = make(16, dark, 1);
    // Zero lines means no line limit. heightForComment measures with the same size 14, so the two
    // must change together.
    contentLabel = make(14, dark, 0);
    timeLabel = make(13, UIColor::fromHex(0x666666), 1);
}

void CircleMarketingEventCommentViewCell::drawEventCommit(
    const std::shared_ptr<datastore::CommentList>& comment) {
    // Blanking comes before the null check, so a null comment leaves no text from the row shown
    // earlier.
    for (const auto& l : {nameLabel, composLabel, contentLabel, timeLabel}) l->setText("");
    if (!comment) return;
    drawAvatar(comment->userImageUrl().value_or(""));
    headImage->setFrame(Rect(disX, disY, 38, 38));

    const std::string name = comment->userName().value_or("");
    nameLabel->setText(name);
    const Size nameSize = textSize(name, nameLabel->font());
    // The x position is margin, 38 wide avatar, margin: a disX of 10 gives 58.
    nameLabel->setFrame(Rect(2 * disX + 38, disY - 3, nameSize.width, nameSize.height));
    const Rect n = nameLabel->frame();

    std::string compos;
    // A user not found in the database leaves this text empty. One with company "A" and no
    // position gives " | A ".
    if (auto user = datastore::PelmarDBManager::instance().getUserInfoFromDB(comment->userId()))
        compos = " | " + user->company.value_or("") + " " + user->position.value_or("");
    composLabel->setText(compos);
    const Size composSize = textSize(compos, composLabel->font());
    // Starts where the name ends and is centred on its height: a name 20 high and a text 16 high
    // give an offset of 2.
    composLabel->setFrame(Rect(n.maxX(), n.origin.y + (n.size.height - composSize.height) / 2,
                               composSize.width, composSize.height));

    const std::string text = comment->content().value_or("");
    contentLabel->setText(text);
    const Size contentSize = textSize(text, contentLabel->font());
    contentLabel->setFrame(Rect(n.origin.x, n.maxY() + 5, contentSize.width, contentSize.height));

    const std::string time = comment->createTime().value_or("");
    timeLabel->setText(time);
    const Size timeSize = textSize(time, timeLabel->font());
    timeLabel->setFrame(
        Rect(n.origin.x, contentLabel->frame().maxY() + 5, timeSize.width, timeSize.height));
}

void CircleMarketingEventCommentViewCell::drawAvatar(const std::string& url) {
    if (url.empty()) {
        headImage->setImage(nullptr);
        return;
    }
    fetchImage({url}, false);
}

double CircleMarketingEventCommentViewCell::heightForComment(
    const datastore::CommentList& comment) {
    // The fixed 60 stands for all but the content: the top offset, the name line, two gaps of 5
    // and the time line. Content 34 high gives a row of 94.
    return textSize(comment.content().value_or(""), UIFont::systemFont(14)).height + 60;
}

void CircleMarketingEventCommentViewCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) headImage->setImage(nullptr);
}

void CircleMarketingEventCommentViewCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                                         const std::string& url) {
    // A reply for another url is dropped, so a late picture does not land on a reused cell.
    if (!currentUrlMatchCell(url)) return;
    // The transition is added before the image is set so that the change fades in; the cache path
    // below sets its image without one.
    headImage->layer().addAnimation(imageTransition(), "fade");
    headImage->setImage(image);
}

void CircleMarketingEventCommentViewCell::imageFetchFromeCacheDone(
    const platform::graphics::ImagePtr& image, const std::string& url) {
    if (currentUrlMatchCell(url)) headImage->setImage(image);
}

}  // namespace application
