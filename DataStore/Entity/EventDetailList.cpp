#include "DataStore/Entity/EventDetailList.h"

#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventImageDetailList.h"

namespace datastore {

std::vector<std::shared_ptr<EventImageDetailList>> EventDetailList::eventImageDetailList() const {
    return typedToMany<EventImageDetailList>("eventImageDetailList");
}

void EventDetailList::addEventImageDetailListObject(
    const std::shared_ptr<EventImageDetailList>& image) {
    addToManyWithInverse("eventImageDetailList", image, "eventDetailList");
}

std::vector<std::shared_ptr<EventApplyList>> EventDetailList::eventApplyList() const {
    return typedToMany<EventApplyList>("eventApplyList");
}

void EventDetailList::addEventApplyListObject(const std::shared_ptr<EventApplyList>& item) {
    addToManyWithInverse("eventApplyList", item, "eventDetailList");
}

void EventDetailList::updateData(const platform::Value& detail) {
    fillPlainNumber("applyCount", detail, "applyCount");
    fillPlainNumber("applyStatus", detail, "applyStatus");
    fillPlainNumber("eventId", detail, "eventId");
    fillText("startTimeStr", detail, "startTimeStr");
    fillText("endTimeStr", detail, "endTimeStr");
    fillText("eventTitle", detail, "eventTitle");
    fillText("eventTheme", detail, "param1");
    fillText("eventsType", detail, "eventsType");
    fillText("eventPurpose", detail, "param2");
    fillText("partakes", detail, "param3");
    fillText("needVerfiy", detail, "param4");
    fillText("zipURL", detail, "param5");
    fillText("eventDescription", detail, "eventDescription");
    fillText("eventAddress", detail, "eventAddress");
}

}  // namespace datastore
