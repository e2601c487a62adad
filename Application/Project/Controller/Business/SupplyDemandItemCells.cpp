/*
 * Builds and fills the two rows of a post page. In both, didCreate() makes the views once and a
 * draw call fills them again for whatever the row shows next, so a draw call must also clear or
 * replace what an earlier one left. The author row looks after its own photo, while the content
 * row relies on SupplyDemandContentCell for text, picture and fetching and adds the tag strip and
 * the info line. Its arrange methods depend on each other's frames and have to run in the order
 * drawCellWithItem() gives them.
 */
#include "Application/Project/Controller/Business/SupplyDemandItemCells.h"

#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Post.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

const UIColor kInfoColor = UIColor::fromRGB8(130, 130, 140);
// The photo sits 10 from the top, and 10 + 51 + 10 makes up AuthorCell::kHeight, 71; a taller
// photo needs a taller row.
constexpr double kPhotoWidth = 43;
constexpr double kPhotoHeight = 51;

}  // namespace

// ---- Author row ----

void AuthorCellBackgroundView::drawRect(const Rect& rect) {
    UIView::drawRect(rect);
    auto* context = platform::graphics::GraphicsContext::current();
    // Without a current graphics context there is nothing to draw into.
    if (!context) return;
    const Size s = bounds().size;
    const UIColor line = UIColor::fromRGB8(158, 161, 168);
    UIUtils::draw1PxStroke(context, Point(0, 0), Point(s.width, 0), line, Size(0, 0),
                           UIColor::clear());
    // One point above the bottom edge, y 70 in a view 71 high, because a line at y 71 would fall
    // outside the bounds.
    UIUtils::draw1PxStroke(context, Point(0, s.height - 1), Point(s.width, s.height - 1), line,
                           Size(0, 0), UIColor::clear());
}

// The row hands its base an empty object context, so MOC must not be relied on here.
AuthorCell::AuthorCell(UITableViewCellStyle style, std::string reuseIdentifier,
                       std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> displayer)
    : ECImageConsumerCell(style, std::move(reuseIdentifier), std::move(displayer), {}) {}

void AuthorCell::didCreate() {
    ECImageConsumerCell::didCreate();
    const double width = frame().size.width > 0 ? frame().size.width : 320;
    auto background = std::make_shared<AuthorCellBackgroundView>(Rect(0, 1, width, kHeight));
    background->setBackgroundColor(UIColor::fromRGB8(247, 247, 247));
    setBackgroundView(background);
    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    setSelectionStyle(UITableViewCellSelectionStyle::None);

    authorPhotoImageView = std::make_shared<UIImageView>(Rect(10, 10, kPhotoWidth, kPhotoHeight));
    authorPhotoImageView->layer().setCornerRadius(6);
    // The rounded corners cut the image itself only when the view clips to its bounds.
    authorPhotoImageView->setClipsToBounds(true);
    contentView()->addSubview(authorPhotoImageView);

    auto label = [&](const Rect& frame) {
        auto l = initLabel(frame, UIColor::fromRGB8(98, 87, 87), UIColor::whiteColor());
        l->setFont(TpvCommonUtils::boldFontWithSize(14));
        l->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
        contentView()->addSubview(l);
        return l;
    };
    // This frame is provisional: drawCellWithImageUrl() sets another one, fitted to the name and
    // placed beside the photo.
    authorLabel = label(Rect(60, 10, 230, 15));
    schoolLabel = label(Rect());
    companyLabel = label(Rect(60, 10, 230, 15));
}

void AuthorCell::drawCellWithImageUrl(const std::string& url, const std::string& authorName) {
    imageUrl = url;
    // With no address there is no fetch whose start would clear the photo, so it is cleared here;
    // otherwise a reused row would go on showing the previous author.
    if (!url.empty())
        fetchImage({url}, false);
    else
        authorPhotoImageView->setImage(nullptr);
    // The name may take at most 144 by 20. The label cuts off the tail in the same way as this
    // measurement, so a longer name ends in an ellipsis.
    const Size size = TpvCommonUtils::sizeForText(authorName, authorLabel->font(), Size(144, 20),
                                                  platform::graphics::LineBreakMode::TailTruncation);
    const Rect photo = authorPhotoImageView->frame();
    // The photo ends at 10 + 43 = 53, so the name starts at x 63, level with the photo's top.
    authorLabel->setFrame(Rect(photo.maxX() + 10, photo.origin.y, size.width, size.height));
    authorLabel->setText(authorName);
}

void AuthorCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url)) authorPhotoImageView->setImage(nullptr);
}

void AuthorCell::imageFetchDone(const platform::graphics::ImagePtr& image, const std::string& url) {
    // The row may have moved on to another author while the photo was loading, so a reply for a
    // different address is dropped, as is one without an image.
    if (!currentUrlMatchCell(url) || !image) return;
    authorPhotoImageView->layer().addAnimation(imageTransition(), "fade");
    authorPhotoImageView->setImage(CommonUtils::cutPartImage(image, kPhotoWidth, kPhotoHeight));
}

void AuthorCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                          const std::string& url) {
    if (!currentUrlMatchCell(url) || !image) return;
    // A cached photo is there at once and is set without the fade.
    authorPhotoImageView->setImage(CommonUtils::cutPartImage(image, kPhotoWidth, kPhotoHeight));
}

// ---- Content row ----

SupplyDemandItemCell::SupplyDemandItemCell(
    UITableViewCellStyle style, std::string reuseIdentifier,
    std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
    std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<ECClickableElementDelegate> clickable,
    std::weak_ptr<platform::ManagedObjectContext> moc)
    : SupplyDemandContentCell(style, std::move(reuseIdentifier), std::move(coreTextViewDelegate),
                              std::move(tagSelectionDelegate), std::move(imageDisplayerDelegate),
                              std::move(clickable), std::move(moc),
                              TpvCommonUtils::systemFontName()) {}

void SupplyDemandItemCell::didCreate() {
    // The base goes first, since it creates the flag and the text view from which arrangeTags()
    // places the strip.
    SupplyDemandContentCell::didCreate();
    // Strip and labels start with empty frames, because their places depend on the post and are
    // set while drawing.
    tagListView = TagListView::create(Rect(), tagDelegate_, MOC);
    contentView()->addSubview(tagListView);

    auto label = [&]() {
        auto l = initLabel(Rect(), kInfoColor, UIColor::whiteColor());
        l->setFont(TpvCommonUtils::fontWithSize(12));
        contentView()->addSubview(l);
        return l;
    };
    dateLabel = label();
    createdAtLabel = label();
}

void SupplyDemandItemCell::drawCellWithItem(const std::shared_ptr<datastore::Post>& post) {
    // A null post leaves the row as it was.
    if (!post) return;
    arrangeFlag(post->postType());
    // From here on the order is fixed, as each step reads the frame set by the one before. With a
    // text 36 high the strip runs from y 56 to 96 and the info line stands at 106; in a row 320
    // wide a picture fills 106 to 354 and moves the info line to 364.
    arrangeTextView(post->content().value_or(""));
    arrangeTags(post->tagIds().value_or(""));
    arrangeImageIfNeeded(*post);
    arrangeBaseInfo(*post);
}

void SupplyDemandItemCell::arrangeFlag(std::int32_t postType) {
    arrangeFlagImages(postType, "demand.png", "supply.png");
}

void SupplyDemandItemCell::arrangeTags(const std::string& tagIds) {
    // The flag ends at 10 + 42 = 52, so a width of rowWidth() - 52 brings the strip exactly to the
    // row's right edge. If the flag moves, the 52 has to follow.
    tagListView->setFrame(Rect(flagIcon->frame().maxX(), contentTextView->frame().maxY() + 10,
                               rowWidth() - 52, kStripHeight));
    tagListView->drawTagIds(tagIds);
}

void SupplyDemandItemCell::arrangeImageIfNeeded(const datastore::Post& post) {
    // The post's mark decides, not its address; heightForPost() tests the same mark, which keeps
    // the height and the layout in agreement.
    arrangeImage(post.imageAttached() != 0, post.imageUrl().value_or(""));
}

void SupplyDemandItemCell::arrangeBaseInfo(const datastore::Post& post) {
    const double W = rowWidth();
    const double y = baseInfoY();
    const std::string age = post.elapsedTime().value_or("");
    const Size ageSize = TpvCommonUtils::sizeForText(age, dateLabel->font());
    dateLabel->setText(age);
    dateLabel->setFrame(Rect(kTextX, y, ageSize.width, ageSize.height));
    const std::string origin =
        tpvlib::TpvTextPool::textForKey("fromTitle") + " " + post.createdAt().value_or("");
    const Size originSize = TpvCommonUtils::sizeForText(origin, createdAtLabel->font());
    createdAtLabel->setText(origin);
    // Placed from the right: an origin 100 wide in a row of 320 starts at x 210 and ends 10 short
    // of the edge.
    createdAtLabel->setFrame(Rect(W - 10 - originSize.width, y, originSize.width, originSize.height));
}

// Static, so that a height can be worked out before there is a row. Missing content counts as an
// empty text, just as in drawCellWithItem().
double SupplyDemandItemCell::heightForPost(const datastore::Post& post, double width) {
    return heightForContent(post.content().value_or(""), TpvCommonUtils::systemFontName(),
                            post.imageAttached() != 0, width);
}

}  // namespace application
