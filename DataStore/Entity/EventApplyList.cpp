#include "DataStore/Entity/EventApplyList.h"

#include "DataStore/Entity/EventDetailList.h"
#include "DataStore/Entity/EventList.h"

namespace datastore {

std::shared_ptr<EventList> EventApplyList::eventList() const {
    return typedToOne<EventList>("eventList");
}

void EventApplyList::setEventList(const std::shared_ptr<EventList>& event) {
    setToOneWithInverse("eventList", event, "eventApplyList");
}

std::shared_ptr<EventDetailList> EventApplyList::eventDetailList() const {
    return typedToOne<EventDetailList>("eventDetailList");
}

void EventApplyList::setEventDetailList(const std::shared_ptr<EventDetailList>& detail) {
    setToOneWithInverse("eventDetailList", detail, "eventApplyList");
}

}  // namespace datastore
