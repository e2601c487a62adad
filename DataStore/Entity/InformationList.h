#pragma once
// InformationList: one news or information item of the information home and the trade lists,
// filled from an entry of the information reply (positional "param1".."param12") or from a row
// of the infoList cache table. Found again by informationID.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class InformationList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "InformationList";

    DATASTORE_INT32_ATTRIBUTE(informationID, setInformationID)
    DATASTORE_INT32_ATTRIBUTE(informationType, setInformationType)
    DATASTORE_TEXT_ATTRIBUTE(link, setLink)
    DATASTORE_INT32_ATTRIBUTE(linkType, setLinkType)
    DATASTORE_INT32_ATTRIBUTE(reader, setReader)
    DATASTORE_INT32_ATTRIBUTE(comment, setComment)
    DATASTORE_INT32_ATTRIBUTE(sortOrder, setSortOrder)
    DATASTORE_TEXT_ATTRIBUTE(zipURL, setZipURL)
    DATASTORE_INT32_ATTRIBUTE(clientID, setClientID)
    // Milliseconds since 1970 in decimal digits, as the server sends them.
    DATASTORE_TEXT_ATTRIBUTE(lastUpdateTime, setLastUpdateTime)
    DATASTORE_TEXT_ATTRIBUTE(title, setTitle)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)
    DATASTORE_TEXT_ATTRIBUTE(htmlURL, setHtmlURL)

    // Every attribute but htmlURL, which replies do not carry.
    void updateData(const platform::Value& entry);
    // A "select *" row of infoList.
    void updateDataWithStmt(const tpvlib::TpvStatement& row);
    // Copies the item's own fields from another item; htmlURL and isDelete stay as they are.
    void updateObj(const InformationList& other);
};

}  // namespace datastore
