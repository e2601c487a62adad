#pragma once
// OrderImageList: one picture of an order line.

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class OrderDetailList;

class OrderImageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "OrderImageList";

    DATASTORE_TEXT_ATTRIBUTE(imageId, setImageId)
    DATASTORE_TEXT_ATTRIBUTE(imageURL, setImageURL)

    std::shared_ptr<OrderDetailList> orderDetailList() const;
    void setOrderDetailList(const std::shared_ptr<OrderDetailList>& line);

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
