#include "Application/Project/Controller/Information/TradeInformationView.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Entity/InformationList.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"

namespace application {

using namespace platform::ui;

namespace {
constexpr double kLeft = 15;
constexpr double kTop = 10;
constexpr double kGap = 10;
}  // namespace

TradeInformationView::TradeInformationView(const Rect& frame) : UIView(frame) {}

std::shared_ptr<TradeInformationView> TradeInformationView::create(
    const Rect& frame, std::shared_ptr<platform::ManagedObjectContext> moc) {
    auto panel = std::make_shared<TradeInformationView>(frame);
    panel->buildViews();
    if (moc) {
        panel->MOC = std::move(moc);
        panel->loadInformation();
    }
    return panel;
}

void TradeInformationView::buildViews() {
    setBackgroundColor(UIColor::fromHex("0x05808f"));
    const double W = frame().size.width;
    auto label = [&](const Rect& r, double size) {
        auto l = UILabel::create(r);
        l->setTextColor(UIColor::whiteColor());
        l->setFont(UIFont::systemFont(size));
        l->setBackgroundColor(UIColor::clear());
        addSubview(l);
        return l;
    };
    auto header = label(Rect(kLeft, kTop, 100, 30), 19);
    header->setTextAlignment(TextAlignment::Left);
    const double headerMid = header->frame().midY();

    auto arrow = label(Rect(W - 20, 15, 20, 20), 18);
    arrow->setText(">");
    arrow->setCenter(Point(W - 10, headerMid - 3));

    const Rect a = arrow->frame();
    auto more = label(Rect(a.origin.x - a.size.width - kGap - 2, a.origin.y - 3, 100, 26), 13);
    more->setText(kMoreText);
    more->setCenter(Point(more->frame().origin.x + 50, headerMid - 2));

    mainTable = UITableView::create(Rect(kLeft - 15, kTop + 32 + 5, 270, 75));
    mainTable->setBackgroundColor(UIColor::clear());
    mainTable->setBackgroundView(nullptr);
    mainTable->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    mainTable->setShowsVerticalScrollIndicator(false);
    mainTable->setScrollEnabled(false);
    auto self = sharedAs<TradeInformationView>();
    mainTable->setDataSource(self);
    mainTable->setDelegate(self);
    addSubview(mainTable);

    auto area = UIButton::buttonWithType(UIButtonType::Custom);
    area->setFrame(Rect(W - 100, 0, 100, 100));
    std::weak_ptr<TradeInformationView> weak = self;
    area->addTarget(
        weak,
        [weak](UIControl&) {
            if (auto panel = weak.lock()) panel->buttonTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(area);
}

void TradeInformationView::loadInformation() {
    infoLists.clear();
    const auto objects = tpvlib::TpvCoreDataUtils::fetchObjectsFromMOCSortDescs(
        MOC, datastore::InformationList::kEntityName, platform::FetchRequest::equals("isDelete", 0),
        {{"lastUpdateTime", false}});
    for (const auto& object : objects)
        if (auto item = std::dynamic_pointer_cast<datastore::InformationList>(object))
            infoLists.push_back(item);
    mainTable->reloadData();
}

void TradeInformationView::buttonTapped() {
    if (auto d = delegate.lock()) d->tradeInformationViewDidTapped();
}

int TradeInformationView::tableViewNumberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(std::min(infoLists.size(), kMaxRows));
}

std::shared_ptr<UITableViewCell> TradeInformationView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("resue_cell");
    if (!cell) {
        cell = UITableViewCell::create(UITableViewCellStyle::Default, "resue_cell");
        cell->setSelectedBackgroundView(std::make_shared<platform::ui::UIImageView>(
            CommonMethod::createImageWithColor(UIColor::clear())));
        cell->textLabel()->setHighlightedTextColor(UIColor::fromRGB8(211, 211, 211));
        cell->setBackgroundColor(UIColor::clear());
    }
    const auto& item = infoLists.at(static_cast<std::size_t>(indexPath.row));
    cell->textLabel()->setText("● " + item->title().value_or(""));
    cell->textLabel()->setFont(UIFont::systemFont(15));
    cell->textLabel()->setTextColor(UIColor::whiteColor());
    return cell;
}

void TradeInformationView::tableViewDidSelectRowAtIndexPath(UITableView& table,
                                                            const NSIndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= infoLists.size()) return;
    if (auto d = delegate.lock()) d->tradeInformationViewTappedWithInformationList(infoLists[row]);
}

}  // namespace application
