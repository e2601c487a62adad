/*
 * Lays out one order as caption and value pairs, in two phases. The captions are measured and
 * placed once when the cell is created, each position derived from an earlier caption, while the
 * value labels are filled and sized for each order drawn. A reused cell therefore keeps its
 * captions and needs just its values cleared and drawn again.
 */
#include "Application/Project/Controller/Consumer/OrderListCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DataStore/Entity/OrderList.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "tpvlib/UIElements/TpvLabel.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application {

using namespace platform::ui;
using tpvlib::TpvCommonUtils;

namespace {

const UIColor kDark = UIColor::fromRGB8(51, 51, 51);
const UIColor kGrey = UIColor::fromRGB8(156, 156, 156);
const UIColor kOrange = UIColor::fromRGB8(254, 109, 0);
// The least room between a value of the left column and the caption right of it, and the
// smallest type such a value shrinks to before it is cut.
constexpr double kColumnGap = 6;
constexpr double kSmallestValueFont = 11;

}  // namespace

OrderListCell::OrderListCell(std::string reuseIdentifier)
    : BaseTextBoardCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}

std::string OrderListCell::amountText(double totalAmount) {
    char text[64];
    // The comparison is strict and the whole part is cut, not rounded: 25.9 gives "25元", 1.99
    // gives "1元", while exactly 1 gives "1.00元" and 0.5 gives "0.50元".
    if (totalAmount > 1)
        std::snprintf(text, sizeof text, "%d元", static_cast<int>(std::trunc(totalAmount)));
    else
        std::snprintf(text, sizeof text, "%.2f元", totalAmount);
    return text;
}

void OrderListCell::didCreate() {
    BaseTextBoardCell::didCreate();
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    initSubViews();
}

// Must run before resetViews() or drawOrderListCell(), which use the label pointers without a null
// check. Running it twice would add a second set of labels over the first.
void OrderListCell::initSubViews() {
    // A cell with no width yet is laid out as 320 points wide, which puts the level caption at x
    // 160. The captions are not moved again if the width changes later.
    const double W = frame().size.width > 0 ? frame().size.width : 320;
    auto make = [&](const UIColor& colour, double size) {
        auto l = initLabel(Rect(), colour, UIColor::clear());
        l->setBackgroundColor(UIColor::clear());
        l->setFont(UIFont::systemFont(size));
        contentView()->addSubview(l);
        return l;
    };
    // A caption sized to its text at a place.
    auto caption = [&](const char* text, const UIColor& colour, double size, double x, double y) {
        auto l = make(colour, size);
        l->setText(text);
        const Size s = TpvCommonUtils::sizeForText(std::string(text), l->font());
        l->setFrame(Rect(x, y, s.width, s.height));
        return l;
    };

    vipNameLabel = caption("会员名: ", kDark, 18, 13, 10);
    vipNameLabel1 = make(kOrange, 18);

    // The y of 0 is provisional. The block below lines up the bottom edges of the two captions,
    // whose type sizes differ: if the name caption ends at y 32 and this one is 18 high, it moves
    // to y 14.
    vipLevelLabel = caption("会员等级: ", kDark, 15, W / 2, 0);
    {
        Rect f = vipLevelLabel->frame();
        f.origin.y = vipNameLabel->frame().maxY() - f.size.height;
        vipLevelLabel->setFrame(f);
    }
    vipLevelLabel1 = make(UIColor::whiteColor(), 9);
    vipLevelLabel1->setFont(UIFont("Helvetica-BoldOblique", 9));
    vipLevelLabel1->setTextAlignment(platform::graphics::TextAlignment::Center);
    vipLevelLabel1->setBackgroundColor(UIColor::fromRGB8(255, 102, 0));
    vipLevelLabel1->layer().setCornerRadius(2);
    const Rect level = vipLevelLabel->frame();
    vipLevelLabel1->setFrame(Rect(level.maxX(),
                                  level.origin.y + (level.size.height - kBadgeHeight) / 2,
                                  kBadgeMinWidth, kBadgeHeight));
    // Added after the badge so that it lies over it. It tints the upper part only: 16 / 3 + 1
    // gives a strip about 6.3 points high.
    maskLabel = make(UIColor::clear(), 9);
    maskLabel->setBackgroundColor(UIColor::fromRGB8(64, 64, 64, 0.1));
    maskLabel->layer().setCornerRadius(2);
    maskLabel->setFrame(Rect(vipLevelLabel1->frame().origin.x, vipLevelLabel1->frame().origin.y,
                             kBadgeMinWidth, kBadgeHeight / 3 + 1));

    // The remaining captions hang off this one: the time caption takes its y, and the quantity
    // caption its x and bottom edge. Moving it shifts those rows too. At a width of 320 its x is
    // 160 + 20 = 180.
    orderAmountLabel = caption("订单金额: ", kGrey, 15, level.origin.x + 20, level.maxY() + 10);
    orderAmountLabel1 = make(kOrange, 15);
    orderTimeLabel = caption("下单时间: ", kGrey, 15, 13, orderAmountLabel->frame().origin.y);
    orderTimeLabel1 = make(kGrey, 15);
    orderNumberLabel = caption("订单编号: ", kGrey, 15, 13, orderTimeLabel->frame().maxY() + 5);
    orderNumberLabel1 = make(UIColor::fromRGB8(170, 170, 170), 15);
    countLabel = caption("数量: ", kGrey, 15, orderAmountLabel->frame().origin.x,
                         orderAmountLabel->frame().maxY() + 5);
    countLabel1 = make(kGrey, 15);
    orderStatusLabel = caption("订单状态: ", kGrey, 15, 13, orderNumberLabel->frame().maxY() + 5);
    orderStatusLabel1 = make(kOrange, 15);
}

// Clears the texts alone; frames, badge colour and captions stay, so a row whose order cannot be
// found shows captions with no values.
void OrderListCell::resetViews() {
    for (const auto& l : {vipNameLabel1, vipLevelLabel1, orderTimeLabel1, orderAmountLabel1,
                          orderNumberLabel1, countLabel1, orderStatusLabel1})
        l->setText("");
}

void OrderListCell::drawOrderListCell(const datastore::OrderList& order) {
    // Each value on one line, at its caption's right edge and top.
    auto place = [](const LabelPtr& value, const LabelPtr& caption, const std::string& text,
                    double maxWidth) {
        // The width is measured with the label's own font and then capped, so a long member name
        // stops at kNameWidth (80 points) while a short one keeps its natural width.
        value->setText(text);
        const Size s = TpvCommonUtils::sizeForText(text, value->font());
        const Rect c = caption->frame();
        value->setFrame(Rect(c.maxX(), c.origin.y, std::min(s.width, maxWidth), s.height));
    };
    constexpr double kAny = 1e9;
    place(vipNameLabel1, vipNameLabel, order.userName().value_or(""), kNameWidth);
    place(orderAmountLabel1, orderAmountLabel, amountText(order.totalAmount()), kAny);
    place(countLabel1, countLabel, std::to_string(order.totalQty()), kAny);
    place(orderStatusLabel1, orderStatusLabel, order.statusDesc().value_or(""), kAny);
    // The time and the order number share their lines with the amount and the quantity: each
    // ends short of the caption to its right, its type a little smaller when it would run into
    // it, cut at the end when even that is too wide.
    auto beside = [&](const LabelPtr& value, const LabelPtr& caption, const std::string& text,
                      const LabelPtr& next) {
        // If the time caption ends at x 88 and the amount caption starts at 180, the room is 180 -
        // 6 - 88 = 86 points. It can turn negative when the captions nearly meet, hence the floor
        // of 0 on the width passed to place().
        const double room = next->frame().minX() - kColumnGap - caption->frame().maxX();
        place(value, caption, text, std::max(0.0, room));
        const bool tight = TpvCommonUtils::sizeForText(text, value->font()).width > room;
        // Both settings are written in either case, so a reused cell that shrank a long value does
        // not carry the shrinking over to a short one.
        value->setAdjustsFontSizeToFitWidth(tight);
        value->setMinimumFontSize(tight ? kSmallestValueFont : 0);
    };
    beside(orderTimeLabel1, orderTimeLabel, order.orderDate().value_or(""), orderAmountLabel);
    beside(orderNumberLabel1, orderNumberLabel, order.orderCode().value_or(""), countLabel);

    const std::string badge = "VIP " + std::to_string(order.vipLevel());
    vipLevelLabel1->setText(badge);
    // The 8 points are padding around the text: a text 20 points wide would need 28 and gets the
    // minimum of 30, one 30 points wide gets 38.
    const double width = std::max(
        TpvCommonUtils::sizeForText(badge, vipLevelLabel1->font()).width + 8, kBadgeMinWidth);
    const Rect caption = vipLevelLabel->frame();
    const Rect b(caption.maxX(), caption.origin.y + (caption.size.height - kBadgeHeight) / 2, width,
                 kBadgeHeight);
    vipLevelLabel1->setFrame(b);
    // The tint follows the badge's new width, or a wider badge would be only partly covered.
    maskLabel->setFrame(Rect(b.origin.x, b.origin.y, b.size.width, kBadgeHeight / 3 + 1));
}

}  // namespace application
