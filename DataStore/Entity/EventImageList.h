#pragma once
// EventImageList: one picture of a marketing event. The reply parser and the cache loader set
// imageUrl directly; updateData() is the fill for callers that have the picture's entry.

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventDetailList;
class EventList;

class EventImageList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventImageList";

    DATASTORE_TEXT_ATTRIBUTE(imageUrl, setImageUrl)
    DATASTORE_INT32_ATTRIBUTE(imageType, setImageType)

    // The event whose eventImageList holds the picture.
    std::shared_ptr<EventList> eventList() const;
    void setEventList(const std::shared_ptr<EventList>& event);
    std::shared_ptr<EventDetailList> eventDetailList() const;
    void setEventDetailList(const std::shared_ptr<EventDetailList>& detail);

    void updateData(const platform::Value& entry, std::int32_t type);
};

}  // namespace datastore
