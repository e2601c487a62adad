/*
 * Lays out a post's body from top to bottom and keeps its picture in step with the address being
 * shown. Each piece is placed from the frame of the one above it, so a derived row has to set the
 * text, then the tag strip, then the picture, and only then ask baseInfoY(). The strip is created
 * by the derived row, yet arrangeImage() and baseInfoY() read its frame. heightForContent() adds
 * up the same distances without a row, so a changed gap, font size or width has to be changed
 * there too.
 */
#include "Application/Project/Controller/Business/SupplyDemandContentCell.h"

#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"

namespace application {

using namespace platform::ui;

namespace {

const UIColor kRowColor = UIColor::fromRGB8(239, 239, 239);

}  // namespace

SupplyDemandContentCell::SupplyDemandContentCell(
    UITableViewCellStyle style, std::string reuseIdentifier,
    std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
    std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<ECClickableElementDelegate> clickable,
    std::weak_ptr<platform::ManagedObjectContext> moc, std::string fontName)
    : ECImageConsumerCell(style, std::move(reuseIdentifier), std::move(imageDisplayerDelegate),
                          std::move(moc)),
      imageClickableDelegate(std::move(clickable)),
      tagDelegate_(std::move(tagSelectionDelegate)),
      textDelegate_(std::move(coreTextViewDelegate)),
      fontName_(std::move(fontName)) {}

// A row that has no width yet counts as 320 wide; otherwise the text would get a width of -72.
double SupplyDemandContentCell::rowWidth() const {
    return frame().size.width > 0 ? frame().size.width : kRowWidth;
}

void SupplyDemandContentCell::didCreate() {
    ECImageConsumerCell::didCreate();
    const double W = rowWidth();
    setBackgroundColor(kRowColor);
    contentView()->setBackgroundColor(kRowColor);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setAccessoryType(UITableViewCellAccessoryType::None);

    flagIcon = std::make_shared<UIImageView>(Rect(10, 10, 42, 42));
    contentView()->addSubview(flagIcon);

    // The text starts at x 62 and stops 10 short of the right edge, hence 72: 248 wide in a row of
    // 320. The width is settled here, once; arrangeTextView() later replaces only the height.
    contentTextView = std::make_shared<RichTextView>(Rect(kTextX, 10, W - 72, 0));
    contentTextView->setBackgroundColor(UIColor::clear());
    contentTextView->setFontName(fontName_);
    // heightForContent() measures with a literal 15, so the two sizes must stay equal.
    contentTextView->setFontSize(15);
    contentTextView->setHighlightColor(UIColor::fromRGB8(204, 204, 204));
    contentTextView->setLinkDelegate(textDelegate_);
    contentView()->addSubview(contentTextView);
}

void SupplyDemandContentCell::arrangeFlagImages(std::int32_t postType, const char* demandImage,
                                                const char* supplyImage) {
    if (postType == 1) flagIcon->setImage(imageNamed(demandImage));
    if (postType == 2) flagIcon->setImage(imageNamed(supplyImage));
}

void SupplyDemandContentCell::arrangeTextView(const std::string& content) {
    contentTextView->setText(content);
    const Rect f = contentTextView->frame();
    // Measured with the view's own font and width, so that the frame fits the text drawn in it.
    textHeight = RichTextView::measureFrameHeightForText(content, contentTextView->fontName(),
                                                         contentTextView->fontSize(),
                                                         f.size.width, 0, 0);
    contentTextView->setFrame(Rect(f.origin.x, f.origin.y, f.size.width, textHeight));
}

void SupplyDemandContentCell::arrangeImage(bool hasPicture, const std::string& url) {
    hasPicture_ = hasPicture;
    // The button is hidden rather than removed, because a reused row may need it again for its
    // next post.
    if (!hasPicture_) {
        if (imageButton) imageButton->setHidden(true);
        imageUrl.clear();
        return;
    }
    // As wide as the text, 320 - 62 - 10 = 248, which is why heightForContent() can count the
    // picture as textWidth.
    const double side = rowWidth() - kTextX - 10;
    if (!imageButton) {
        imageButton = UIButton::buttonWithType(UIButtonType::Custom);
        imageButton->setBackgroundColor(UIColor::whiteColor());
        // The cell owns the button and the button keeps this handler, so a strong pointer here
        // would keep the cell alive in a cycle.
        std::weak_ptr<SupplyDemandContentCell> weak = sharedAs<SupplyDemandContentCell>();
        imageButton->addTarget(
            weak, [weak](UIControl&) {
                if (auto self = weak.lock()) self->openImage();
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(imageButton);
    }
    imageButton->setHidden(false);
    imageButton->setFrame(Rect(kTextX, tagListView->frame().maxY() + 10, side, side));
    imageUrl = url;
    // A post marked as having a picture but lacking an address still takes up the square, since
    // the row's height depends on the mark alone.
    if (!imageUrl.empty()) fetchImage({imageUrl}, false);
}

double SupplyDemandContentCell::baseInfoY() const {
    // The choice goes by hasPicture_ and not by whether a button exists: a hidden button still has
    // the frame it got for an earlier post.
    return (hasPicture_ ? imageButton->frame().maxY() : tagListView->frame().maxY()) + 10;
}

double SupplyDemandContentCell::heightForContent(const std::string& content,
                                                 const std::string& fontName, bool hasPicture,
                                                 double width) {
    const double textWidth = width - 72;
    // A text 36 high gives 10 + 36 + 10 + 40 + 10 = 106, the very y that baseInfoY() returns. At
    // width 320 a picture adds 248 + 10. The return line adds 20 for the info line and 10 below
    // it, so the row is 136 high without a picture and 394 with one.
    double height =
        RichTextView::measureFrameHeightForText(content, fontName, 15, textWidth, 0, 0) + 10 +
        10 + kStripHeight + 10;
    if (hasPicture) height += textWidth + 10;
    return height + 20 + 10;
}

void SupplyDemandContentCell::openImage() {
    // The address is read at the time of the tap, so the one handler serves whichever post the row
    // shows by then.
    if (auto delegate = imageClickableDelegate.lock()) delegate->openImageUrl(imageUrl);
}

void SupplyDemandContentCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url) && imageButton) imageButton->setImage(nullptr, UIControlStateNormal);
}

void SupplyDemandContentCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                             const std::string& url) {
    // A reply can arrive after the row has been reused for another post, or after its picture was
    // dropped, so the address is checked first.
    if (!currentUrlMatchCell(url) || !imageButton || !image) return;
    if (auto displayer = imageDisplayerDelegate.lock()) displayer->saveDisplayedImage(image);
    // Only a newly fetched picture fades in and goes to the displayer; imageFetchFromeCacheDone()
    // sets its image at once.
    imageButton->layer().addAnimation(imageTransition(), "fade");
    const double side = imageButton->frame().size.width;
    imageButton->setImage(CommonUtils::cutPartImage(image, side, side), UIControlStateNormal);
}

void SupplyDemandContentCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                       const std::string& url) {
    if (!currentUrlMatchCell(url) || !imageButton || !image) return;
    const double side = imageButton->frame().size.width;
    imageButton->setImage(CommonUtils::cutPartImage(image, side, side), UIControlStateNormal);
}

}  // namespace application
