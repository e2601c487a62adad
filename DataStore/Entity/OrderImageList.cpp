#include "DataStore/Entity/OrderImageList.h"

#include "DataStore/Entity/OrderDetailList.h"

namespace datastore {

std::shared_ptr<OrderDetailList> OrderImageList::orderDetailList() const {
    return typedToOne<OrderDetailList>("orderDetailList");
}

void OrderImageList::setOrderDetailList(const std::shared_ptr<OrderDetailList>& line) {
    setToOneWithInverse("orderDetailList", line, "images");
}

void OrderImageList::updateData(const platform::Value& entry) {
    fillPresent("imageId", entry, "imageId");
    fillPresent("imageURL", entry, "imageUrl");
}

}  // namespace datastore
