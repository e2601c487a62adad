#include "Application/Project/Controller/Business/SupplyDemandPostCell.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "Application/Project/Controller/Communication/IChatListViewCell.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/Tag.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/Controllers/TpvImageDisplayerDelegate.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

const UIColor kRowColor = UIColor::fromRGB8(239, 239, 239);
const UIColor kInfoColor = UIColor::fromRGB8(130, 130, 140);
constexpr double kTextX = 62;
constexpr double kStripHeight = 40;

}  // namespace

SupplyDemandPostCell::SupplyDemandPostCell(
    UITableViewCellStyle style, std::string reuseIdentifier,
    std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
    std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<ECClickableElementDelegate> clickable)
    : ECImageConsumerCell(style, std::move(reuseIdentifier), std::move(imageDisplayerDelegate), {}),
      imageClickableDelegate(std::move(clickable)),
      textDelegate_(std::move(coreTextViewDelegate)),
      tagDelegate_(std::move(tagSelectionDelegate)) {}

double SupplyDemandPostCell::rowWidth() const {
    return frame().size.width > 0 ? frame().size.width : kRowWidth;
}

void SupplyDemandPostCell::didCreate() {
    ECImageConsumerCell::didCreate();
    const double W = rowWidth();
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setAccessoryType(UITableViewCellAccessoryType::None);
    setBackgroundColor(kRowColor);
    contentView()->setBackgroundColor(kRowColor);

    flagIcon = std::make_shared<UIImageView>(Rect(10, 10, 42, 42));
    contentView()->addSubview(flagIcon);

    contentTextView = std::make_shared<RichTextView>(Rect(kTextX, 10, W - 72, 0));
    contentTextView->setBackgroundColor(UIColor::clear());
    contentTextView->setFontName("Arial");
    contentTextView->setFontSize(15);
    contentTextView->setHighlightColor(UIColor::fromRGB8(204, 204, 204));
    contentTextView->setLinkDelegate(textDelegate_);
    contentView()->addSubview(contentTextView);

    auto counter = [&](const char* image) {
        auto icon = std::make_shared<UIImageView>(imageNamed(image));
        contentView()->addSubview(icon);
        return icon;
    };
    auto label = [&](double size) {
        auto l = initLabel(Rect(), kInfoColor, UIColor::whiteColor());
        l->setFont(TpvCommonUtils::fontWithSize(size));
        contentView()->addSubview(l);
        return l;
    };
    commentIV = counter("commentLabel.png");
    commentLabel = label(14);
    favoriteIV = counter("favoriteLabel.png");
    favoriteLabel = label(14);
    shareIV = counter("shareLabel.png");
    shareLabel = label(14);
    commentLineIV = counter("commentLine.png");
    createdAtLabel = label(12);
}

void SupplyDemandPostCell::drawCellWithPost(const std::shared_ptr<datastore::Post>& post) {
    if (!post) return;
    arrangeFlag(post->postType());
    arrangeTextView(post->content().value_or(""));
    arrangeTags(post->tagNames().value_or(""));
    arrangeImageIfNeeded(*post);
    arrangeBaseInfo(*post);
}

void SupplyDemandPostCell::arrangeFlag(std::int32_t postType) {
    if (postType == 1) flagIcon->setImage(imageNamed("supplyDemand_qiu"));
    if (postType == 2) flagIcon->setImage(imageNamed("supplyDemand_gong"));
}

void SupplyDemandPostCell::arrangeTextView(const std::string& content) {
    contentTextView->setText(content);
    const Rect f = contentTextView->frame();
    textHeight = RichTextView::measureFrameHeightForText(content, contentTextView->fontName(),
                                                         contentTextView->fontSize(),
                                                         f.size.width, 0, 0);
    contentTextView->setFrame(Rect(f.origin.x, f.origin.y, f.size.width, textHeight));
}

void SupplyDemandPostCell::arrangeTags(const std::string& tagNames) {
    // The row is handed names, not ids: a fresh strip shows them as plain labels, so a reused
    // row never keeps the tags of the post it showed before.
    if (tagListView) tagListView->removeFromSuperview();
    tagListView = TagListView::create(Rect(), tagDelegate_, {});
    tagListView->setFrame(
        Rect(52, contentTextView->frame().maxY() + 10, rowWidth() - 52, kStripHeight));
    contentView()->addSubview(tagListView);
    std::vector<std::shared_ptr<datastore::Tag>> tags;
    const std::string text = platform::strings::replaceAll(tagNames, "，", ",");
    std::int64_t id = 0;
    for (const auto& name : platform::strings::split(text, ",")) {
        if (platform::strings::trim(name).empty()) continue;
        auto tag = std::make_shared<datastore::Tag>();
        tag->setTagId(++id);
        tag->setTagName(name);
        tags.push_back(tag);
    }
    tagListView->drawViews(tags);
}

void SupplyDemandPostCell::arrangeImageIfNeeded(const datastore::Post& post) {
    hasPicture_ = post.hasImage() != 0;
    if (!hasPicture_) {
        if (imageButton) imageButton->setHidden(true);
        imageUrl.clear();
        return;
    }
    const double side = rowWidth() - 72;
    if (!imageButton) {
        imageButton = UIButton::buttonWithType(UIButtonType::Custom);
        imageButton->setBackgroundColor(UIColor::whiteColor());
        std::weak_ptr<SupplyDemandPostCell> weak = sharedAs<SupplyDemandPostCell>();
        imageButton->addTarget(
            weak, [weak](UIControl&) {
                if (auto self = weak.lock()) self->openImage();
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(imageButton);
    }
    imageButton->setHidden(false);
    imageButton->setFrame(Rect(kTextX, tagListView->frame().maxY() + 10, side, side));
    imageUrl = post.imageUrl().value_or("");
    if (!imageUrl.empty()) fetchImage({imageUrl}, false);
}

void SupplyDemandPostCell::arrangeBaseInfo(const datastore::Post& post) {
    const double W = rowWidth();
    const double y0 =
        (hasPicture_ ? imageButton->frame().maxY() : tagListView->frame().maxY()) + 10;
    auto place = [&](const LabelPtr& label, const std::string& text, double x) {
        label->setText(text);
        const Size size = TpvCommonUtils::sizeForText(text, label->font());
        label->setFrame(Rect(x, y0, size.width, size.height));
    };
    const double x1 = std::trunc(contentTextView->frame().origin.x);
    commentIV->setFrame(Rect(x1, y0 - 3, 20, 20));
    place(commentLabel, std::to_string(post.commentCount()), x1 + 25);
    const double x2 = std::trunc(x1 + 35 + commentLabel->frame().size.width);
    favoriteIV->setFrame(Rect(x2, y0 - 3, 20, 20));
    place(favoriteLabel, std::to_string(post.attentionCount()), x2 + 25);
    const double x3 = std::trunc(x2 + 35 + favoriteLabel->frame().size.width);
    shareIV->setFrame(Rect(x3, y0 - 3, 20, 20));
    place(shareLabel, std::to_string(post.shareCount()), x3 + 25);
    commentLineIV->setFrame(Rect(0, y0 + 20, 320, 10));
    commentLineIV->setHidden(post.commentCount() < 1);
    const std::string time = post.createdTime().value_or("");
    const Size timeSize = TpvCommonUtils::sizeForText(time, createdAtLabel->font());
    createdAtLabel->setText(time);
    createdAtLabel->setFrame(Rect(W - 10 - timeSize.width, y0, timeSize.width, timeSize.height));
}

double SupplyDemandPostCell::heightForPost(const datastore::Post& post, double width) {
    const double textWidth = width - 72;
    double height = RichTextView::measureFrameHeightForText(post.content().value_or(""), "Arial",
                                                            15, textWidth, 0, 0) +
                    10 + 10 + kStripHeight + 10;
    if (post.hasImage() != 0) height += textWidth + 10;
    return height + 20 + 10;
}

void SupplyDemandPostCell::openImage() {
    if (auto delegate = imageClickableDelegate.lock()) delegate->openImageUrl(imageUrl);
}

void SupplyDemandPostCell::imageFetchStarted(const std::string& url) {
    if (currentUrlMatchCell(url) && imageButton) imageButton->setImage(nullptr, UIControlStateNormal);
}

void SupplyDemandPostCell::imageFetchDone(const platform::graphics::ImagePtr& image,
                                          const std::string& url) {
    if (!currentUrlMatchCell(url) || !imageButton || !image) return;
    if (auto displayer = imageDisplayerDelegate.lock()) displayer->saveDisplayedImage(image);
    imageButton->layer().addAnimation(imageTransition(), "fade");
    const double side = imageButton->frame().size.width;
    imageButton->setImage(CommonUtils::cutPartImage(image, side, side), UIControlStateNormal);
}

void SupplyDemandPostCell::imageFetchFromeCacheDone(const platform::graphics::ImagePtr& image,
                                                    const std::string& url) {
    if (!currentUrlMatchCell(url) || !imageButton || !image) return;
    const double side = imageButton->frame().size.width;
    imageButton->setImage(CommonUtils::cutPartImage(image, side, side), UIControlStateNormal);
}

}  // namespace application
