#include "DataStore/Entity/OrderDetailList.h"

#include "DataStore/Entity/OrderImageList.h"
#include "DataStore/Entity/OrderList.h"

namespace datastore {

std::shared_ptr<OrderList> OrderDetailList::orderList() const {
    return typedToOne<OrderList>("orderList");
}

void OrderDetailList::setOrderList(const std::shared_ptr<OrderList>& order) {
    setToOneWithInverse("orderList", order, "detailList");
}

std::vector<std::shared_ptr<OrderImageList>> OrderDetailList::images() const {
    return typedToMany<OrderImageList>("images");
}

void OrderDetailList::addImagesObject(const std::shared_ptr<OrderImageList>& image) {
    addToManyWithInverse("images", image, "orderDetailList");
}

void OrderDetailList::updateData(const platform::Value& entry) {
    fillPresent("skuID", entry, "skuId");
    fillPresent("itemID", entry, "itemId");
    fillPresent("itemName", entry, "itemName");
    fillPresent("normas", entry, "GG");
    fillPlainNumber("salesPrice", entry, "salesPrice");
    fillPlainNumber("stdPrice", entry, "stdPrice");
    fillPlainNumber("discountRate", entry, "discountRate");
    fillPlainNumber("qty", entry, "qty");
    fillPresent("itemCategoryName", entry, "itemCategoryName");
    fillPresent("beginDate", entry, "beginDate");
    fillPresent("endDate", entry, "endDate");
    fillPlainNumber("dayCount", entry, "dayCount");
}

}  // namespace datastore
