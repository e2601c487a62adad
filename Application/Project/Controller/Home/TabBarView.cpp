/*
 * Builds the three-item bottom bar and turns taps into delegate calls. create() stores the
 * delegate and fills the bar; a tapped item reports its tag to selectTag(), which has the delegate
 * switch screens and then updates the pictures. An item's tag is the shared key: it indexes the
 * title and picture tables, selects the delegate call and decides which item is highlighted. The
 * bar holds its items strongly, while they and the delegate are referred to or called back through
 * weak pointers.
 */
#include "Application/Project/Controller/Home/TabBarView.h"

#include "Application/Block/FrameworkElements/Widgets/TabBarItem.h"
#include "Application/Project/Controller/Home/TabDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImageNamed.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;

namespace application {

namespace {

// Indexed by tag, in step with the two picture tables below and the cases in doSwitchAction(); a
// further tab needs an entry in each, plus a larger kTabCount.
const char* const kTitles[] = {"聊天", "办公", "我"};
const char* const kNormal[] = {"bottom_bar_business_normal.png",
                               "bottom_bar_information_normal.png", "bottom_bar_more_normal.png"};
const char* const kHighlight[] = {"bottom_bar_business_highlight.png",
                                  "bottom_bar_information_highlight.png",
                                  "bottom_bar_more_highlight.png"};

// Guards the tables: a tag such as -1 or 3 gives an empty string instead of a read past the end.
bool known(int tag) { return tag >= 0 && tag < TabBarView::kTabCount; }

}  // namespace

const char* TabBarView::titleKey(int tag) { return known(tag) ? kTitles[tag] : ""; }
const char* TabBarView::normalImage(int tag) { return known(tag) ? kNormal[tag] : ""; }
const char* TabBarView::highlightImage(int tag) { return known(tag) ? kHighlight[tag] : ""; }

TabBarView::TabBarView(const Rect& frame) : UIView(frame) {}

TabBarView::~TabBarView() = default;

// The items are made here and not in the constructor because initTabs() calls shared_from_this(),
// which needs a shared_ptr that already owns the bar.
std::shared_ptr<TabBarView> TabBarView::create(const Rect& frame,
                                               std::weak_ptr<TabDelegate> delegate) {
    auto bar = std::make_shared<TabBarView>(frame);
    bar->delegate_ = std::move(delegate);
    bar->tableWidth_ = kItemWidth;
    bar->setBackgroundColor(UIColor::fromRGB8(240, 238, 239));
    bar->addShadow();
    bar->initTabs();
    return bar;
}

void TabBarView::addShadow() {
    CALayer& l = layer();
    l.setShadowPath(bounds());
    l.setShadowRadius(1.0);
    l.setShadowOpacity(0.7);
    l.setShadowOffset(Size(0, 0));
    l.setShadowColor(UIColor::black());
    // The shadow is drawn outside the bounds, so clipping would cut it off.
    setClipsToBounds(false);
}

// Can be run again: the old items leave the view and the list before new ones are added.
void TabBarView::initTabs() {
    for (auto& item : tabItemList_) item->removeFromSuperview();
    tabItemList_.clear();
    std::weak_ptr<TabBarView> weak = std::static_pointer_cast<TabBarView>(shared_from_this());
    for (int i = 0; i < kTabCount; ++i) {
        // Items start one point further apart than their width: x is 0, 107.6 and 215.2 for a
        // width of 106.6. The last is one point wider and ends at 322.8.
        const double width = i == kTabCount - 1 ? tableWidth_ + 1 : tableWidth_;
        auto item = TabBarItem::create(
            Rect(i * (tableWidth_ + 1), 0, width, kHeight), weak,
            [weak](const platform::Value& tag) {
                if (auto self = weak.lock()) self->selectTag(tag);
            },
            i);
        setTabItem(*item, i, true);
        addSubview(item);
        tabItemList_.push_back(item);
    }
}

void TabBarView::setTabItem(TabBarItem& item, int index, bool forInit) {
    const int tag = static_cast<int>(item.tag());
    // At creation all items get the normal picture. A refresh passes false, which gives tag 0 the
    // highlighted one and the others the normal one.
    const char* picture = tag == 0 && !forInit ? highlightImage(tag) : normalImage(tag);
    (void)index;
    item.setTitle(tpvlib::TpvTextPool::localizedStringForKey(titleKey(tag)).value_or(titleKey(tag)),
                  imageNamed(picture));
    item.setTitleColorForHighlight();
    item.setNumberBadgeWithCount(0);
}

// Without a living delegate the tap is dropped whole, so the highlight does not move to a tab
// whose screen was never shown.
void TabBarView::selectTag(const platform::Value& tag) {
    if (!delegate()) return;
    const int index = static_cast<int>(tag.intValue());
    doSwitchAction(index);
    switchTabHighlightStatus(index);
}

void TabBarView::doSwitchAction(int index) {
    // The locked pointer keeps the delegate alive until the call returns.
    auto d = delegate();
    if (!d) return;
    switch (index) {
        case 0:
            d->selectCommunicate();
            break;
        case 1:
            d->selectOA();
            break;
        case 2:
            d->selectMe();
            break;
        default:
            break;
    }
}

bool TabBarView::tagSelected(int tag, const TabBarItem& item) const { return item.tag() == tag; }

// The pictures change only in the completion block, after the animation. The strip may be null, in
// which case nothing slides but the pictures still change. An index that matches no tag leaves all
// items normal.
void TabBarView::switchTabHighlightStatus(int index) {
    auto self = std::static_pointer_cast<TabBarView>(shared_from_this());
    auto indicator = selectedIndicator_;
    UIView::animateWithDuration(
        kHighlightDuration,
        [indicator, index, this] {
            if (!indicator) return;
            Rect frame = indicator->frame();
            // Uses the same spacing as initTabs(): index 2 puts the strip at 2 * 107.6 = 215.2.
            frame.origin.x = index * (tableWidth_ + 1);
            frame.size.width = tableWidth_;
            indicator->setFrame(frame);
        },
        [self, index](bool) {
            // The completion block holds the bar through self, so it still exists when the
            // animation ends even if its owner has let go.
            for (const auto& item : self->tabItemList_) {
                const int tag = static_cast<int>(item->tag());
                item->setImage(imageNamed(self->tagSelected(index, *item) ? highlightImage(tag)
                                                                          : normalImage(tag)));
                item->setTitleColorForHighlight();
                item->setNumberBadgeWithCount(0);
            }
        });
}

void TabBarView::refreshItems() {
    for (std::size_t i = 0; i < tabItemList_.size(); ++i)
        setTabItem(*tabItemList_[i], static_cast<int>(i), false);
}

void TabBarView::refreshBadges() {
    for (const auto& item : tabItemList_) item->setNumberBadgeWithCount(0);
}

// Replaces an earlier strip with one under tab 0's x, 3 points high and one item wide; it is added
// last and so lies above the items.
void TabBarView::initSelectedIndicator() {
    if (selectedIndicator_) selectedIndicator_->removeFromSuperview();
    selectedIndicator_ = UIView::create(Rect(0, 0, tableWidth_, 3));
    selectedIndicator_->setBackgroundColor(UIColor::fromRGB8(54, 120, 181));
    addSubview(selectedIndicator_);
}

}  // namespace application
