#pragma once
// ImageList: one picture of the information home's image wall, from the image-wall reply or a
// row of the infoScrollWallImages cache table. Found again by imageID.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class ImageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "ImageList";

    DATASTORE_INT32_ATTRIBUTE(imageID, setImageID)
    DATASTORE_TEXT_ATTRIBUTE(imageURL, setImageURL)
    DATASTORE_TEXT_ATTRIBUTE(title, setTitle)
    DATASTORE_INT32_ATTRIBUTE(sortOrder, setSortOrder)
    DATASTORE_TEXT_ATTRIBUTE(target, setTarget)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)

    // isDelete is not carried by replies and stays as it is.
    void updateData(const platform::Value& entry);
    // A "select *" row of infoScrollWallImages.
    void updateDataWithStmt(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
