#include "DataStore/Entity/EventImageDetailList.h"

#include "DataStore/Entity/EventDetailList.h"

namespace datastore {

std::shared_ptr<EventDetailList> EventImageDetailList::eventDetailList() const {
    return typedToOne<EventDetailList>("eventDetailList");
}

void EventImageDetailList::setEventDetailList(const std::shared_ptr<EventDetailList>& detail) {
    setToOneWithInverse("eventDetailList", detail, "eventImageDetailList");
}

void EventImageDetailList::updateData(const platform::Value& entry, std::int32_t type) {
    setEventDetailType(type);
    fillText("imageUrl", entry, "imageUrl");
}

}  // namespace datastore
