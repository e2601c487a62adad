#include "Application/Project/Controller/Business/TagListView.h"

#include "Application/Project/Controller/Business/ItemTagButton.h"
#include "Application/Project/Controller/Business/TagSelectionDelegate.h"
#include "Application/Project/Utils/UIUtils.h"
#include "DataStore/Entity/Tag.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

const UIColor kTagTextColor = UIColor::fromRGB8(130, 130, 140);
const UIColor kFadeColor = UIColor::fromRGB8(239, 239, 239);
constexpr double kUnbounded = 100000;

}  // namespace

// ---- ItemTagButton ----

ItemTagButton::ItemTagButton() = default;

std::shared_ptr<ItemTagButton> ItemTagButton::buttonWithType(UIButtonType /*type*/) {
    // Tag buttons are always of the custom kind, which is how a button starts.
    return std::make_shared<ItemTagButton>();
}

void ItemTagButton::setBizTag(const std::shared_ptr<datastore::Tag>& tag) {
    if (!tag) return;
    bizTag_ = tag;
    setTitle(tag->tagName(), UIControlStateNormal);
}

// ---- TagListView ----

TagListView::TagListView(const Rect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clear());
}

TagListView::~TagListView() {
    if (tagsContainerView) tagsContainerView->setDelegate({});
}

std::shared_ptr<TagListView> TagListView::create(const Rect& frame) {
    auto strip = std::make_shared<TagListView>(frame);
    strip->addTagIcon();
    strip->addScrollView();
    return strip;
}

std::shared_ptr<TagListView> TagListView::create(
    const Rect& frame, std::weak_ptr<TagSelectionDelegate> delegate,
    std::weak_ptr<platform::ManagedObjectContext> moc) {
    auto strip = create(frame);
    strip->selectionDelegate = std::move(delegate);
    strip->MOC = std::move(moc);
    return strip;
}

void TagListView::addTagIcon() {
    icon = std::make_shared<UIImageView>(imageNamed("tag.png"));
    icon->setBackgroundColor(UIColor::clear());
    addSubview(icon);
}

void TagListView::addScrollView() {
    tagsContainerView = std::make_shared<UIScrollView>(Rect());
    tagsContainerView->setBackgroundColor(UIColor::clear());
    tagsContainerView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tagsContainerView->setClipsToBounds(true);
    tagsContainerView->setScrollEnabled(true);
    tagsContainerView->setShowsHorizontalScrollIndicator(false);
    tagsContainerView->setShowsVerticalScrollIndicator(false);
    tagsContainerView->setDelegate(sharedAs<TagListView>());
    addSubview(tagsContainerView);
}

void TagListView::arrangeContainerView() {
    const Size s = frame().size;
    icon->setFrame(Rect(35, 0, 16, 16));
    tagsContainerView->setFrame(Rect(5, 16, s.width - 15, s.height - 16));
}

void TagListView::drawTagIds(const std::string& tagIds) {
    arrangeContainerView();
    tagsContainerView->setContentSize(sizeOfClickableTagContent(tagIds));
    addMaskLayerIfNeeded();
}

void TagListView::drawViews(const std::vector<std::shared_ptr<datastore::Tag>>& tags) {
    arrangeContainerView();
    if (tagAndLabelDic.empty()) tagsContainerView->setContentSize(sizeOfUnclickableTagContent(tags));
    addMaskLayerIfNeeded();
}

Size TagListView::sizeOfClickableTagContent(const std::string& tagIds) {
    // The post page lays its row out again on every reload: the earlier buttons go first.
    for (const auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    const double height = tagsContainerView->frame().size.height;
    if (tagIds.empty()) return Size(0, height);
    const UIFont font = TpvCommonUtils::fontWithSize(kTagFontSize);
    const double limit = frame().size.width - 30;
    const auto moc = MOC.lock();
    double x = 0;
    for (const auto& id : platform::strings::split(tagIds, ",")) {
        std::shared_ptr<datastore::Tag> tag;
        const std::int64_t number = platform::strings::leadingInteger(id);
        if (moc) {
            tag = std::dynamic_pointer_cast<datastore::Tag>(
                tpvlib::TpvCoreDataUtils::fetchObjectFromMOC(
                    moc, datastore::Tag::kEntityName,
                    platform::FetchRequest::equals("tagId", number)));
        }
        const std::string name = tag ? tag->tagName().value_or("") : std::string();
        const Size nameSize = name.empty() ? Size() : TpvCommonUtils::sizeForText(name, font);
        const double width = nameSize.width + 4;
        if (x + width + kGap > limit) break;
        auto button = ItemTagButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(Rect(x, (height - nameSize.height) / 2, width, nameSize.height));
        button->setBizTag(tag);
        button->setTitleColor(kTagTextColor, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
        button->setBackgroundImage(imageNamed("darkBlueButton.png"), UIControlStateHighlighted);
        button->titleLabel()->setFont(font);
        button->setBackgroundColor(UIColor::clear());
        std::weak_ptr<TagListView> weak = sharedAs<TagListView>();
        button->addTarget(
            weak,
            [weak](UIControl& sender) {
                auto self = weak.lock();
                auto* tapped = dynamic_cast<ItemTagButton*>(&sender);
                if (self && tapped) self->selectTag(*tapped);
            },
            UIControlEventTouchUpInside);
        tagsContainerView->addSubview(button);
        buttons_.push_back(button);
        x += width + kGap;
    }
    return Size(x, height);
}

Size TagListView::sizeOfUnclickableTagContent(
    const std::vector<std::shared_ptr<datastore::Tag>>& tags) {
    tagAndLabelDic.clear();
    const double height = tagsContainerView->frame().size.height;
    const UIFont font = TpvCommonUtils::fontWithSize(kLabelFontSize);
    double x = 0;
    for (const auto& tag : tags) {
        x += kGap;
        if (!tag) continue;
        const std::string text = tag->tagName().value_or("");
        auto label = tpvlib::TpvLabel::create(Rect(), kTagTextColor, UIColor::whiteColor(), font);
        label->setTextAlignment(TextAlignment::Left);
        label->setText(text);
        const Size size = TpvCommonUtils::sizeForText(text, font, Size(frame().size.width, kUnbounded),
                                                      platform::graphics::LineBreakMode::WordWrap);
        label->setFrame(Rect(x, (height - size.height) / 2, size.width + 5, size.height));
        tagsContainerView->addSubview(label);
        tagAndLabelDic[tag->tagId()] = label;
        x += label->frame().size.width;
    }
    return Size(x, height);
}

void TagListView::addMaskLayerIfNeeded() {
    const Size visible = tagsContainerView->frame().size;
    if (tagsContainerView->contentSize().width <= visible.width || maskLayer) return;
    maskLayer = std::make_shared<TagFadeMaskLayer>();
    maskLayer->colors = {UIColor::clear(), kFadeColor, kFadeColor, UIColor::clear()};
    maskLayer->locations = {0, 0.05, 0.95, 1};
    maskLayer->startPoint = Point(0, 0.5);
    maskLayer->endPoint = Point(1, 0.5);
    // Painted as a gradient layer: the mask shows the tags in the measure of its alpha.
    maskLayer->setGradient(platform::ui::CAGradient{maskLayer->colors, maskLayer->locations,
                                                    maskLayer->startPoint, maskLayer->endPoint});
    maskLayer->setBounds(Rect(0, 0, visible.width, visible.height));
    maskLayer->setAnchorPoint(Point(0, 0));
    maskLayer->setPosition(Point(0, 0));
    tagsContainerView->layer().setMask(maskLayer);
}

void TagListView::scrollViewDidScroll(UIScrollView& scrollView) {
    // The fade stays at the visible edges while the content moves under it.
    if (maskLayer) maskLayer->setPosition(Point(scrollView.contentOffset().x, 0));
}

void TagListView::selectTag(ItemTagButton& button) {
    auto delegate = selectionDelegate.lock();
    if (delegate && button.bizTag()) delegate->selectTagWithName(button.bizTag());
}

void TagListView::drawRect(const Rect& /*rect*/) {
    auto* context = platform::graphics::GraphicsContext::current();
    if (!context) return;
    static const double kPattern[2] = {2, 2};
    const UIColor line = UIColor::fromRGB8(158, 161, 168);
    const double w = frame().size.width;
    UIUtils::draw1PxDashLine(context, Point(10, 8.5), Point(30, 8.5), line, Size(0, 1),
                             UIColor::whiteColor(), kPattern);
    UIUtils::draw1PxDashLine(context, Point(35 + 16 + 5, 8.5), Point(w - 10, 8.5), line,
                             Size(0, 1), UIColor::whiteColor(), kPattern);
}

}  // namespace application
