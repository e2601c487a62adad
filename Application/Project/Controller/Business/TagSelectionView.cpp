/*
 * Builds the picker's layer and box, fills a table with two tags a row, and writes taps straight
 * into the tag entities. The layer and the box each have their own list, but both lists point at
 * the same tags, so what selectTag changes on the layer is what the box's cancel and confirm find.
 * The layer owns the box, and the box points back weakly and names the layer as the table's data
 * source and delegate. Confirming runs from the box to the layer to the owner's action, and both
 * buttons end in close(). Row counts must be set before the table is built, since the table is
 * sized and filled from them.
 */
#include "Application/Project/Controller/Business/TagSelectionView.h"

#include <algorithm>

#include "DataStore/Entity/Tag.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/TpvTextPool.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvTextPool;

namespace {
constexpr const char* kSelectedImage = "redSelected.png";
constexpr const char* kUnselectedImage = "squareUnselected.png";
constexpr int kLeftButtonTag = 100;
constexpr int kRightButtonTag = 101;
}  // namespace

// ---- BizTagButton ----

std::shared_ptr<BizTagButton> BizTagButton::buttonWithType(UIButtonType) {
    return std::make_shared<BizTagButton>();
}

void BizTagButton::setBizTag(const std::shared_ptr<datastore::Tag>& tag) {
    if (!tag) return;
    bizTag_ = tag;
    // A tag without a name sets an empty title, so a reused button does not keep the name of its
    // former tag.
    setTitle(tag->tagName().value_or(""), UIControlStateNormal);
}

// ---- TagLitView ----

std::shared_ptr<TagLitView> TagLitView::create(std::shared_ptr<platform::ManagedObjectContext> moc,
                                               TagList tags,
                                               const std::shared_ptr<TagSelectionView>& parent) {
    auto box = std::make_shared<TagLitView>();
    box->MOC = std::move(moc);
    box->tags = std::move(tags);
    box->parentView = parent;
    // Comes last, because the layout reads the tags for the height and the parent for the centre
    // and the table's delegate.
    box->arrangeViews();
    return box;
}

void TagLitView::calcRowCount() { rowCount = TagSelectionView::rowCountFor(tags.size()); }

void TagLitView::arrangeViews() {
    calcRowCount();
    // The table grows with its rows up to the cap: 5 tags make 3 rows and 132 points, while 13
    // tags make 7 rows, 308 points, cut to 270, and the rest is reached by scrolling.
    const double t = std::min(rowCount * kRowHeight, kMaxTableHeight);
    setFrame(Rect(0, 0, kWidth, t + kBarHeight));
    setBackgroundColor(UIColor::whiteColor());
    auto parent = parentView.lock();
    // Set after the frame, since moving the centre keeps the size the frame has just given. The
    // parent's bounds are used because the box is placed in the parent's own coordinates.
    if (parent) setCenter(parent->bounds().center());
    setClipsToBounds(true);
    layer().setCornerRadius(4);

    tableView = UITableView::create(Rect(0, 0, kWidth, t), UITableViewStyle::Plain);
    tableView->setBackgroundColor(UIColor::whiteColor());
    // The layer, not the box, supplies the cells, so a tap in a row lands in
    // TagSelectionView::selectTag.
    if (parent) {
        tableView->setDelegate(parent);
        tableView->setDataSource(parent);
    }
    addSubview(tableView);
    addButtons(t);
}

void TagLitView::addButtons(double top) {
    auto bar = UIView::create(Rect(0, top, kWidth, kBarHeight));
    bar->setBackgroundColor(UIColor::whiteColor());
    // Giving the shadow its shape spares Core Animation from working it out from the bar's
    // content.
    bar->layer().setShadowPath(bar->bounds());
    bar->layer().setShadowColor(UIColor::fromRGB8(128, 128, 128));
    bar->layer().setShadowOffset(Size(0, 0));
    bar->layer().setShadowOpacity(0.9);
    bar->layer().setShadowRadius(2);
    addSubview(bar);

    // Each button is centred in its half of the bar: half is 115, so x0 is (115 - 100) / 2 = 7.5
    // and the buttons start at 7.5 and 122.5.
    const double m = kWidth / 2;
    const double x0 = (m - 100) / 2;
    // The box holds these buttons and the buttons hold their handlers, so a strong pointer here
    // would keep the box alive in a cycle.
    std::weak_ptr<TagLitView> weak = sharedAs<TagLitView>();
    auto button = [&](double x, const UIColor& colour, const char* key,
                      void (TagLitView::*action)()) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(Rect(x, 10, 100, 30));
        b->setBackgroundColor(colour);
        b->titleLabel()->setFont(UIFont::boldSystemFont(16));
        b->setTitle(TpvTextPool::textForKey(key), UIControlStateNormal);
        b->addTarget(
            weak,
            [weak, action](UIControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UIControlEventTouchUpInside);
        bar->addSubview(b);
        return b;
    };
    cancelButton =
        button(x0, UIColor::fromRGB8(51, 51, 51), "cancelTitle", &TagLitView::cancelSelection);
    confirmButton =
        button(m + x0, UIColor::fromHex("0x3678B5"), "sureTitle", &TagLitView::confirmSelection);
}

// Undoes the taps by their parity. A tag tapped once has `changed` 1 and is flipped back; one
// tapped twice has `changed` 0 and already shows its first state, so it is skipped.
void TagLitView::cancelSelection() {
    for (const auto& tag : tags) {
        if (tag->changed() == 0) continue;
        tag->setSelected(tag->selected() != 0 ? 0 : 1);
        tag->setChanged(0);
    }
    // One save after the loop stores all the flips together.
    tpvlib::TpvCoreDataUtils::saveMOCChange(MOC);
    doClose();
}

void TagLitView::confirmSelection() {
    if (auto parent = parentView.lock()) {
        // The marks are cleared and saved before the owner's action runs, so the action finds the
        // choice already settled in the store.
        for (const auto& tag : tags) tag->setChanged(0);
        tpvlib::TpvCoreDataUtils::saveMOCChange(MOC);
        parent->confirmSelection();
    }
    doClose();
}

void TagLitView::doClose() {
    if (auto parent = parentView.lock()) parent->close();
}

// ---- TagSelectionView ----

TagSelectionView::TagSelectionView(const Rect& frame) : RootView(frame) {}

std::int32_t TagSelectionView::rowCountFor(std::size_t tagCount) {
    // Rounds up without fractions: 4 tags give 2 + 0 = 2 rows, 5 give 2 + 1 = 3, none give 0.
    return static_cast<std::int32_t>(tagCount / 2 + tagCount % 2);
}

std::shared_ptr<TagSelectionView> TagSelectionView::create(
    const Rect& frame, TagList tags, std::shared_ptr<platform::ManagedObjectContext> moc,
    std::weak_ptr<const void> tagSelector, std::function<void()> confirmAction) {
    auto layer = std::make_shared<TagSelectionView>(frame);
    layer->setBackgroundColor(UIColor::white(0.3, 0.6));
    layer->MOC = std::move(moc);
    layer->tagSelector = std::move(tagSelector);
    layer->confirmAction = std::move(confirmAction);
    layer->tags = std::move(tags);
    // Must precede arrangeTagList, because the table made there gets its number of rows from this
    // layer's rowCount.
    layer->calcRowCount();
    layer->arrangeTagList();
    return layer;
}

void TagSelectionView::calcRowCount() { rowCount = rowCountFor(tags.size()); }

void TagSelectionView::arrangeTagList() {
    box = TagLitView::create(MOC, tags, sharedAs<TagSelectionView>());
    addSubview(box);
}

void TagSelectionView::enableButton(BizTagButton& button,
                                    const std::shared_ptr<datastore::Tag>& tag) {
    button.setBizTag(tag);
    button.setHidden(false);
    button.setEnabled(true);
    button.setImage(imageNamed(tag->selected() != 0 ? kSelectedImage : kUnselectedImage),
                    UIControlStateNormal);
}

void TagSelectionView::disableButton(BizTagButton& button) {
    button.setHidden(true);
    button.setEnabled(false);
}

void TagSelectionView::confirmSelection() {
    // tagSelector is never used to reach the owner; it only tells whether the owner still lives,
    // so the action is not run on behalf of one that is gone.
    if (confirmAction && !tagSelector.expired()) confirmAction();
}

void TagSelectionView::close() {
    // Both blocks hold the layer weakly. If it is released during the fade they do nothing;
    // otherwise it leaves its superview once the fade has ended.
    std::weak_ptr<TagSelectionView> weak = sharedAs<TagSelectionView>();
    UIView::animateWithDuration(
        kFadeDuration,
        [weak] {
            if (auto self = weak.lock()) self->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void TagSelectionView::selectTag(BizTagButton& button) {
    const auto& tag = button.bizTag();
    if (!tag) return;
    // Both flags flip together, so `changed` says whether the tag differs from its state at
    // opening: from 0/0 one tap gives 1/1 and a second gives 0/0. Cancel depends on this.
    tag->setSelected(tag->selected() != 0 ? 0 : 1);
    tag->setChanged(tag->changed() != 0 ? 0 : 1);
    tpvlib::TpvCoreDataUtils::saveMOCChange(MOC);
    button.setImage(imageNamed(tag->selected() != 0 ? kSelectedImage : kUnselectedImage),
                    UIControlStateNormal);
}

void TagSelectionView::addButtonsInCell(UITableViewCell& cell) {
    std::weak_ptr<TagSelectionView> weak = sharedAs<TagSelectionView>();
    for (int i = 0; i < 2; ++i) {
        auto b = BizTagButton::buttonWithType(UIButtonType::Custom);
        b->setTag(i == 0 ? kLeftButtonTag : kRightButtonTag);
        // Two columns of 115 fill the box's width of 230.
        b->setFrame(Rect(i * 115.0, 0, 115, TagLitView::kRowHeight));
        b->setBackgroundColor(UIColor::clear());
        b->titleLabel()->setFont(UIFont::boldSystemFont(13));
        b->titleLabel()->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
        b->setTitleColor(UIColor::black(), UIControlStateNormal);
        b->setImage(imageNamed(kUnselectedImage), UIControlStateNormal);
        b->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
        b->setImageEdgeInsets(EdgeInsets{0, 5, 0, 0});
        b->setTitleEdgeInsets(EdgeInsets{0, 5, 0, 0});
        b->addTarget(
            weak,
            [weak](UIControl& control) {
                auto self = weak.lock();
                // The handler receives a plain UIControl, and the tag is reachable only through
                // BizTagButton.
                auto* tagButton = dynamic_cast<BizTagButton*>(&control);
                if (self && tagButton) self->selectTag(*tagButton);
            },
            UIControlEventTouchUpInside);
        cell.contentView()->addSubview(b);
    }
}

std::shared_ptr<UITableViewCell> TagSelectionView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("cell");
    if (!cell) {
        cell = UITableViewCell::create(UITableViewCellStyle::Default, "cell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        // Buttons are added only to a new cell. Doing it for a reused one would stack a second
        // pair with the same view tags over the first.
        addButtonsInCell(*cell);
    }
    for (int i = 0; i < 2; ++i) {
        auto button = std::dynamic_pointer_cast<BizTagButton>(
            cell->contentView()->viewWithTag(i == 0 ? kLeftButtonTag : kRightButtonTag));
        if (!button) continue;
        // Row 2 holds tags 4 and 5. With 5 tags in the list, index 4 is shown on the left and
        // index 5, past the end, hides the right button. This runs for reused cells too, so no old
        // tag stays behind.
        const auto index = static_cast<std::size_t>(indexPath.row) * 2 + i;
        if (index < tags.size())
            enableButton(*button, tags[index]);
        else
            disableButton(*button);
    }
    return cell;
}

}  // namespace application
