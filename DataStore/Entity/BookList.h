#pragma once
// BookList: one recommended book, from an entry of the book reply ("param1".."param11" as an
// information item, "param21".."param24" for the book itself) or a row of the bookList cache
// table. Found again by bookID. The list shows bookTitle; title is the item's own title.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class BookList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "BookList";

    DATASTORE_INT32_ATTRIBUTE(bookID, setBookID)
    DATASTORE_INT32_ATTRIBUTE(informationType, setInformationType)
    DATASTORE_TEXT_ATTRIBUTE(link, setLink)
    DATASTORE_INT32_ATTRIBUTE(linkType, setLinkType)
    DATASTORE_INT32_ATTRIBUTE(reader, setReader)
    DATASTORE_INT32_ATTRIBUTE(comment, setComment)
    DATASTORE_INT32_ATTRIBUTE(sortOrder, setSortOrder)
    DATASTORE_TEXT_ATTRIBUTE(zipURL, setZipURL)
    DATASTORE_INT32_ATTRIBUTE(clientID, setClientID)
    DATASTORE_TEXT_ATTRIBUTE(lastUpdateTime, setLastUpdateTime)
    DATASTORE_TEXT_ATTRIBUTE(title, setTitle)
    DATASTORE_TEXT_ATTRIBUTE(bookImage, setBookImage)
    DATASTORE_TEXT_ATTRIBUTE(bookTitle, setBookTitle)
    DATASTORE_TEXT_ATTRIBUTE(bookCategory, setBookCategory)
    DATASTORE_TEXT_ATTRIBUTE(commendReason, setCommendReason)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)

    // isDelete is neither in replies nor read from rows; it stays as it is.
    void updateData(const platform::Value& entry);
    // A "select *" row of bookList.
    void updateDataByData(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
