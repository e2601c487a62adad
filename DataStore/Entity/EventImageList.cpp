#include "DataStore/Entity/EventImageList.h"

#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventList.h"

namespace datastore {

std::shared_ptr<EventList> EventImageList::eventList() const {
    return typedToOne<EventList>("eventList");
}

void EventImageList::setEventList(const std::shared_ptr<EventList>& event) {
    setToOneWithInverse("eventList", event, "eventImageList");
}

std::shared_ptr<EventDetailList> EventImageList::eventDetailList() const {
    return typedToOne<EventDetailList>("eventDetailList");
}

void EventImageList::setEventDetailList(const std::shared_ptr<EventDetailList>& detail) {
    setToOne("eventDetailList", detail);
}

void EventImageList::updateData(const platform::Value& entry, std::int32_t type) {
    fillText("imageUrl", entry, "imageUrl");
    setImageType(type);
}

}  // namespace datastore
