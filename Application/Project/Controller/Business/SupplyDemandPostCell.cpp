#include "Application/Project/Controller/Business/SupplyDemandPostCell.h"

#include <cmath>

#include "Application/Block/FrameworkElements/Widgets/RichTextView.h"
#include "Application/Project/Controller/Business/TagListView.h"
#include "DataStore/Entity/Post.h"
#include "DataStore/Entity/Tag.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

const UIColor kInfoColor = UIColor::fromRGB8(130, 130, 140);

}  // namespace

SupplyDemandPostCell::SupplyDemandPostCell(
    UITableViewCellStyle style, std::string reuseIdentifier,
    std::weak_ptr<RichTextViewDelegate> coreTextViewDelegate,
    std::weak_ptr<TagSelectionDelegate> tagSelectionDelegate,
    std::weak_ptr<tpvlib::TpvImageDisplayerDelegate> imageDisplayerDelegate,
    std::weak_ptr<ECClickableElementDelegate> clickable)
    : SupplyDemandContentCell(style, std::move(reuseIdentifier), std::move(coreTextViewDelegate),
                              std::move(tagSelectionDelegate), std::move(imageDisplayerDelegate),
                              std::move(clickable), {}, "Arial") {}

void SupplyDemandPostCell::didCreate() {
    SupplyDemandContentCell::didCreate();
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
    arrangeFlagImages(postType, "supplyDemand_qiu", "supplyDemand_gong");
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
    arrangeImage(post.hasImage() != 0, post.imageUrl().value_or(""));
}

void SupplyDemandPostCell::arrangeBaseInfo(const datastore::Post& post) {
    const double W = rowWidth();
    const double y0 = baseInfoY();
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
    return heightForContent(post.content().value_or(""), "Arial", post.hasImage() != 0, width);
}

}  // namespace application
