#pragma once
// OrderListCache: the member's orders in orderList, keyed by orderID. Amounts are stored in
// whole units, as the order list shows them. Main thread only; failures leave the table as it
// was.

#include <cstdint>

namespace datastore {

class OrderList;

class OrderListCache {
  public:
    // One order: the status code and the amount as integers (a fraction is dropped), the
    // order's own reply timestamp as a double. The facade loops over a list.
    void upinsertOrderListIntoDB(const OrderList& order);
    // The newest stored timestamp, truncated toward zero; 0 for an empty table.
    std::int64_t getLastestOrderListTimestamp();
};

}  // namespace datastore
