#include "DataStore/Entity/OrderList.h"

#include "DataStore/Entity/OrderDetailList.h"

namespace datastore {

std::vector<std::shared_ptr<OrderDetailList>> OrderList::detailList() const {
    return typedToMany<OrderDetailList>("detailList");
}

void OrderList::addDetailListObject(const std::shared_ptr<OrderDetailList>& line) {
    addToManyWithInverse("detailList", line, "orderList");
}

void OrderList::updateData(const platform::Value& entry) {
    fillText("orderCode", entry, "orderCode");
    fillText("orderDate", entry, "orderDate");
    fillText("orderID", entry, "orderId");
    fillText("status", entry, "status");
    fillText("statusDesc", entry, "statusDesc");
    fillPlainNumber("totalAmount", entry, "totalAmount");
    fillPlainNumber("totalQty", entry, "totalQty");
    fillText("userName", entry, "username");
    fillPlainNumber("vipLevel", entry, "vipLevel");
    fillText("timestamp", entry, "timestamp");
}

}  // namespace datastore
