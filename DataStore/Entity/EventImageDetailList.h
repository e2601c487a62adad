#pragma once
// EventImageDetailList: one picture of an event detail. The reply parser sets both fields
// directly; updateData() is the fill for callers that have the picture's entry.

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventDetailList;

class EventImageDetailList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventImageDetailList";

    DATASTORE_TEXT_ATTRIBUTE(imageUrl, setImageUrl)
    DATASTORE_INT32_ATTRIBUTE(eventDetailType, setEventDetailType)

    std::shared_ptr<EventDetailList> eventDetailList() const;
    void setEventDetailList(const std::shared_ptr<EventDetailList>& detail);

    void updateData(const platform::Value& entry, std::int32_t type);
};

}  // namespace datastore
