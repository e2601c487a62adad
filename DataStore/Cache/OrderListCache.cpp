#include "DataStore/Cache/OrderListCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/OrderList.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvStatement;

void OrderListCache::upinsertOrderListIntoDB(const OrderList& order) {
    cachequeries::run("INSERT OR REPLACE INTO orderList VALUES(?,?,?,?,?,?,?,?,?,?)",
                      [&](TpvStatement& s) {
                          s.bindString(order.orderID(), 1);
                          s.bindString(order.orderCode(), 2);
                          s.bindString(order.orderDate(), 3);
                          s.bindString(order.statusDesc(), 4);
                          s.bindInt32(order.int32Attribute("status"), 5);
                          s.bindInt32(order.int32Attribute("totalAmount"), 6);
                          s.bindInt32(order.totalQty(), 7);
                          s.bindString(order.userName(), 8);
                          s.bindInt32(order.vipLevel(), 9);
                          s.bindDouble(order.doubleAttribute("timestamp"), 10);
                      });
}

std::int64_t OrderListCache::getLastestOrderListTimestamp() {
    return static_cast<std::int64_t>(cachequeries::firstDouble(
        "SELECT timestamp FROM orderList ORDER BY timestamp DESC LIMIT 1"));
}

}  // namespace datastore
