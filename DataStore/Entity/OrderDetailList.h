#pragma once
// OrderDetailList: one line of an order, with its pictures in insertion order. Texts missing
// from the entry read as the empty text ("GG" holds the product variant of the line, kept as
// `normas`).

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class OrderImageList;
class OrderList;

class OrderDetailList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "OrderDetailList";

    DATASTORE_TEXT_ATTRIBUTE(skuID, setSkuID)
    DATASTORE_TEXT_ATTRIBUTE(itemID, setItemID)
    DATASTORE_TEXT_ATTRIBUTE(itemName, setItemName)
    DATASTORE_TEXT_ATTRIBUTE(normas, setNormas)
    DATASTORE_DOUBLE_ATTRIBUTE(salesPrice, setSalesPrice)
    DATASTORE_DOUBLE_ATTRIBUTE(stdPrice, setStdPrice)
    DATASTORE_DOUBLE_ATTRIBUTE(discountRate, setDiscountRate)
    DATASTORE_INT32_ATTRIBUTE(qty, setQty)
    DATASTORE_TEXT_ATTRIBUTE(itemCategoryName, setItemCategoryName)
    DATASTORE_TEXT_ATTRIBUTE(beginDate, setBeginDate)
    DATASTORE_TEXT_ATTRIBUTE(endDate, setEndDate)
    DATASTORE_INT32_ATTRIBUTE(dayCount, setDayCount)

    std::shared_ptr<OrderList> orderList() const;
    void setOrderList(const std::shared_ptr<OrderList>& order);
    std::vector<std::shared_ptr<OrderImageList>> images() const;
    void addImagesObject(const std::shared_ptr<OrderImageList>& image);

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
