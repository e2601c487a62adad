#pragma once
// OrderList: one order of the member, from an entry of the order reply. Found again by orderID.
// Its lines are built by whoever reads the entry's detail list, in insertion order. Amounts
// are kept as the numbers the service sends (numeric texts become numbers).

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class OrderDetailList;

class OrderList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "OrderList";

    DATASTORE_TEXT_ATTRIBUTE(orderCode, setOrderCode)
    DATASTORE_TEXT_ATTRIBUTE(orderDate, setOrderDate)
    DATASTORE_TEXT_ATTRIBUTE(orderID, setOrderID)
    // A numeric text: the order's status code.
    DATASTORE_TEXT_ATTRIBUTE(status, setStatus)
    DATASTORE_TEXT_ATTRIBUTE(statusDesc, setStatusDesc)
    DATASTORE_DOUBLE_ATTRIBUTE(totalAmount, setTotalAmount)
    DATASTORE_INT32_ATTRIBUTE(totalQty, setTotalQty)
    DATASTORE_TEXT_ATTRIBUTE(userName, setUserName)
    DATASTORE_INT32_ATTRIBUTE(vipLevel, setVipLevel)
    DATASTORE_TEXT_ATTRIBUTE(timestamp, setTimestamp)

    std::vector<std::shared_ptr<OrderDetailList>> detailList() const;
    void addDetailListObject(const std::shared_ptr<OrderDetailList>& line);

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
