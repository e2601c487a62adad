/*
 * Builds the views of three table row kinds from fixed coordinates, with small helpers for labels,
 * thin rules and arrows. Each create() makes the cell and then lays out its views, since the
 * constructors add none. The lists then only set the text of the labels the cell keeps. Positions
 * depend on one another, so a changed margin or height has to be followed through the neighbouring
 * frames.
 */
#include "Application/Project/Controller/AloneMarketing/MarketingLibraryCells.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace application {

using namespace platform::ui;

namespace {

constexpr const char* kArrow = "information_aloneMarketing_tableview_arrow";

std::shared_ptr<UILabel> label(const Rect& frame, double size, const char* colour) {
    auto l = UILabel::create(frame);
    l->setBackgroundColor(UIColor::clear());
    l->setFont(UIFont::systemFont(size));
    l->setTextColor(UIColor::fromHex(colour));
    return l;
}

std::shared_ptr<UIView> line(const Rect& frame, const char* colour) {
    auto v = std::make_shared<UIView>(frame);
    v->setBackgroundColor(UIColor::fromHex(colour));
    return v;
}

// The frame set here decides the arrow's size, whatever the size of the picture.
std::shared_ptr<UIImageView> arrow(const Rect& frame) {
    auto v = UIImageView::create(imageNamed(kArrow));
    v->setFrame(frame);
    v->setBackgroundColor(UIColor::clear());
    return v;
}

// Gives a cell that has no width yet a width of 320, so that widths computed from it do not turn
// negative.
double rowWidth(const UIView& cell) {
    const double w = cell.frame().size.width;
    return w > 0 ? w : 320;
}

}  // namespace

// ---- CaseCell ----

CaseCell::CaseCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// The labels are null until initSubViews() has run, and the lists use them unchecked, so cells
// must be made here. Calling initSubViews() again would add a second set of views over the first.
std::shared_ptr<CaseCell> CaseCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<CaseCell>(std::move(reuseIdentifier));
    cell->initSubViews();
    return cell;
}

void CaseCell::initSubViews() {
    const double W = rowWidth(*this);
    setBackgroundColor(UIColor::clear());
    auto container = std::make_shared<UIView>(Rect(0, 0, 320, 50));
    container->setBackgroundColor(UIColor::clear());
    contentView()->addSubview(container);
    titleLabel = label(Rect(kMargin, 0, 200, 50), 15, "0x333333");
    container->addSubview(titleLabel);
    // At a width of 320 the rule is 290 wide and ends at 305, the same right edge as the date
    // label. It fills the last point of the 50-point row.
    container->addSubview(line(Rect(kMargin, 49, W - 2 * kMargin, 1), "0xcccccc"));
    dateLabel =
        label(Rect(W - kMargin - 160, titleLabel->frame().origin.y, 160, 50), 15, "0x9d9d9d");
    dateLabel->setTextAlignment(platform::graphics::TextAlignment::Right);
    container->addSubview(dateLabel);
    arrowImageView = arrow(Rect(292, 31, 13, 13));
}

// ---- CaseDetailCell ----

CaseDetailCell::CaseDetailCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<CaseDetailCell> CaseDetailCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<CaseDetailCell>(std::move(reuseIdentifier));
    cell->addSubViews();
    return cell;
}

void CaseDetailCell::addSubViews() {
    const double W = rowWidth(*this);
    setBackgroundColor(UIColor::clear());
    auto container = std::make_shared<UIView>(Rect(0, 0, 320, 90));
    container->setBackgroundColor(UIColor::whiteColor());
    contentView()->addSubview(container);
    // At a width of 320 the title is 261 wide and runs from 23 to 284, exactly where the arrow
    // begins.
    titleLabel = label(Rect(kMargin, 0, W - kMargin - kMargin - 13, 50), 19, "0x333333");
    container->addSubview(titleLabel);
    // Centres the 13-point arrow on the 50-point title: (50 - 13) / 2 = 18.5. Its right edge, 297,
    // is also where the rule below the title ends.
    arrowImageView = arrow(Rect(284, 18.5, 13, 13));
    container->addSubview(arrowImageView);
    const double titleBottom = titleLabel->frame().maxY();
    container->addSubview(line(Rect(kMargin, titleBottom, 274, 1), "0x999999"));
    // The date starts at 51, under the rule, and ends at 90, the height of the card.
    dateLabel = label(Rect(kMargin, titleBottom + 1, 274, 39), 15, "0x999999");
    container->addSubview(dateLabel);
    container->addSubview(line(Rect(0, container->frame().size.height - 1, W, 1), "0xcdcdcd"));
}

// ---- ExectueCell ----

ExectueCell::ExectueCell(std::string reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::shared_ptr<ExectueCell> ExectueCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<ExectueCell>(std::move(reuseIdentifier));
    cell->initSubViews();
    return cell;
}

// Uses fixed sizes and does not ask rowWidth(). The arrow is centred, (57 - 13) / 2 = 22, and both
// it and the rule end at 304.
void ExectueCell::initSubViews() {
    setFrame(Rect(0, 0, 320, 57));
    setBackgroundColor(UIColor::clear());
    // This background shows only where the list leaves the cell's selection style on.
    setSelectedBackgroundView(
        UIImageView::create(CommonMethod::createImageWithColor(UIColor::fromHex("0xe9edee"))));
    titleLabel = label(Rect(kMargin, 0, 320, 57), 19, "0x333333");
    contentView()->addSubview(titleLabel);
    arrowImageView = arrow(Rect(291, 22, 13, 13));
    contentView()->addSubview(arrowImageView);
    contentView()->addSubview(line(Rect(kMargin, 56, 288, 1), "0xcccccc"));
}

}  // namespace application
