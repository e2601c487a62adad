#pragma once
// BookImageList: one picture of the book shelf's banner, from the banner reply only. Found
// again by bookID.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class BookImageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "BookImageList";

    DATASTORE_INT32_ATTRIBUTE(bookID, setBookID)
    DATASTORE_TEXT_ATTRIBUTE(bookImage, setBookImage)
    DATASTORE_TEXT_ATTRIBUTE(bookTitle, setBookTitle)
    DATASTORE_INT32_ATTRIBUTE(sortOrder, setSortOrder)
    DATASTORE_TEXT_ATTRIBUTE(target, setTarget)

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
