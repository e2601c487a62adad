#pragma once
// BusinessItemModel: one business project of the category list, from an entry of the category
// reply ("param1".."param20") or a row of the businessCategoryInfo cache table, whose columns 0
// to 19 are those twenty fields. Found again by businessId.
//
// location and area are the same field of the reply; detailList is free for the screen to keep
// the project's detail tree on.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class BusinessItemModel : public EntityObject {
  public:
    static constexpr const char* kEntityName = "BusinessItemModel";

    DATASTORE_INT32_ATTRIBUTE(businessId, setBusinessId)
    DATASTORE_TEXT_ATTRIBUTE(itemName, setItemName)
    DATASTORE_TEXT_ATTRIBUTE(location, setLocation)
    DATASTORE_TEXT_ATTRIBUTE(area, setArea)
    DATASTORE_TEXT_ATTRIBUTE(type, setType)
    DATASTORE_TEXT_ATTRIBUTE(volume, setVolume)
    DATASTORE_TEXT_ATTRIBUTE(salePrice, setSalePrice)
    DATASTORE_TEXT_ATTRIBUTE(saleTime, setSaleTime)
    DATASTORE_TEXT_ATTRIBUTE(imageURL, setImageURL)
    platform::Value detailList() const { return value("detailList"); }
    void setDetailList(platform::Value list) { setValue("detailList", std::move(list)); }

    void updateData(const platform::Value& entry);
    // A "select *" row of businessCategoryInfo.
    void updateDataByData(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
