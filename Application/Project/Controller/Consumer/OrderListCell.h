#pragma once
// OrderListCell: the 117-point row of one order: member name and level badge on the first
// line, then order time and amount, order number and quantity, and status, each value right of
// its caption. The amount reads "%d元" of its whole part above 1 and "%.2f元" otherwise (as the
// order service's members know it). Create with BaseTextBoardCell::make<OrderListCell>(id).

#include <memory>
#include <string>

#include "Application/Block/FrameworkElements/List/BaseTextBoardCell.h"

namespace datastore {
class OrderList;
}

namespace application {

class OrderListCell : public BaseTextBoardCell {
  public:
    static constexpr double kRowHeight = 117;
    static constexpr double kNameWidth = 80;
    static constexpr double kBadgeHeight = 16;
    static constexpr double kBadgeMinWidth = 30;

    explicit OrderListCell(std::string reuseIdentifier);

    // The amount as the row shows it.
    static std::string amountText(double totalAmount);

    void initSubViews();
    void drawOrderListCell(const datastore::OrderList& order);
    void resetViews();

    LabelPtr vipNameLabel, vipNameLabel1;
    LabelPtr vipLevelLabel, vipLevelLabel1;
    LabelPtr orderTimeLabel, orderTimeLabel1;
    LabelPtr orderAmountLabel, orderAmountLabel1;
    LabelPtr orderNumberLabel, orderNumberLabel1;
    LabelPtr countLabel, countLabel1;
    LabelPtr orderStatusLabel, orderStatusLabel1;
    LabelPtr maskLabel;

  protected:
    void didCreate() override;
};

}  // namespace application
