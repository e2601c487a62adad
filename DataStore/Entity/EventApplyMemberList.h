#pragma once
// EventApplyMemberList: one member signed up for a marketing event, from an entry of the
// sign-up member reply. Found again by userId, eventId and displayIndex together.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventApplyMemberList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventApplyMemberList";

    DATASTORE_INT32_ATTRIBUTE(displayIndex, setDisplayIndex)
    DATASTORE_INT32_ATTRIBUTE(eventId, setEventId)
    DATASTORE_INT32_ATTRIBUTE(userId, setUserId)
    DATASTORE_TEXT_ATTRIBUTE(userImageURL, setUserImageURL)
    DATASTORE_TEXT_ATTRIBUTE(userName, setUserName)

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
