#pragma once
// BusinessImageList: one picture of a business project, from the project-image reply (which
// does not name the project: the caller passes its id) or a row of the businessDetailImages
// cache table. Found again by imageID.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class BusinessImageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "BusinessImageList";

    DATASTORE_INT32_ATTRIBUTE(imageID, setImageID)
    DATASTORE_TEXT_ATTRIBUTE(imageURL, setImageURL)
    DATASTORE_TEXT_ATTRIBUTE(title, setTitle)
    DATASTORE_INT32_ATTRIBUTE(sortOrder, setSortOrder)
    DATASTORE_TEXT_ATTRIBUTE(target, setTarget)
    DATASTORE_INT32_ATTRIBUTE(projectId, setProjectId)

    // target is not carried by replies and stays as it is.
    void updateData(const platform::Value& entry, std::int32_t projectId);
    // A "select *" row of businessDetailImages.
    void updateDataWithStmt(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
