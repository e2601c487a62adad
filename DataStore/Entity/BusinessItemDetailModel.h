#pragma once
// BusinessItemDetailModel: one node of a business project's detail, as the object model
// declares it. The detail screens work on the cached dictionaries instead, so nothing fills it.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class BusinessItemDetailModel : public EntityObject {
  public:
    static constexpr const char* kEntityName = "BusinessItemDetailModel";

    DATASTORE_INT32_ATTRIBUTE(detailId, setDetailId)
    DATASTORE_TEXT_ATTRIBUTE(title, setTitle)
    DATASTORE_TEXT_ATTRIBUTE(brief, setBrief)
    DATASTORE_TEXT_ATTRIBUTE(detailURL, setDetailURL)
};

}  // namespace datastore
