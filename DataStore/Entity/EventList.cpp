#include "DataStore/Entity/EventList.h"

#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventImageList.h"

namespace datastore {

std::vector<std::shared_ptr<EventImageList>> EventList::eventImageList() const {
    return typedToMany<EventImageList>("eventImageList");
}

void EventList::addEventImageListObject(const std::shared_ptr<EventImageList>& image) {
    addToManyWithInverse("eventImageList", image, "eventList");
}

std::vector<std::shared_ptr<EventApplyList>> EventList::eventApplyList() const {
    return typedToMany<EventApplyList>("eventApplyList");
}

void EventList::addEventApplyListObject(const std::shared_ptr<EventApplyList>& item) {
    addToManyWithInverse("eventApplyList", item, "eventList");
}

void EventList::updateData(const platform::Value& entry, std::int32_t /*type*/) {
    fillInt("eventId", entry, "eventId");
    fillInt("eventType", entry, "eventsType");
    fillInt("applyCount", entry, "applyCount");
    fillInt("displayIndex", entry, "displayIndex");
    fillPlainNumber("startTime", entry, "startTime");
    fillPlainNumber("endTime", entry, "endTime");
    fillText("startTimeStr", entry, "startTimeStr");
    fillText("endTimeStr", entry, "endTimeStr");
    fillText("eventTheme", entry, "param1");
    fillText("eventPurpose", entry, "param2");
    fillText("partakes", entry, "param3");
    fillInt("applyCheck", entry, "param4");
    fillText("zipUrl", entry, "param5");
    fillInt("applyStatus", entry, "applyStatus");
    fillText("eventDescription", entry, "eventDescription");
    fillText("eventAddress", entry, "eventAddress");
    fillText("eventTitle", entry, "eventTitle");
    fillText("eventUrl", entry, "eventUrl");
    fillInt("isDelete", entry, "isDelete");
}

void EventList::updateDataWithStmt(const tpvlib::TpvStatement& row) {
    fillColumnInt32("eventId", row, 0);
    fillColumnInt32("eventType", row, 14);
    fillColumnInt32("applyCount", row, 1);
    fillColumnInt32("displayIndex", row, 2);
    fillColumnDouble("startTime", row, 11);
    fillColumnDouble("endTime", row, 3);
    fillColumnText("startTimeStr", row, 12);
    fillColumnText("endTimeStr", row, 4);
    fillColumnText("eventTheme", row, 8);
    fillColumnText("eventPurpose", row, 9);
    fillColumnText("partakes", row, 10);
    fillColumnText("eventDescription", row, 6);
    fillColumnText("eventAddress", row, 5);
    fillColumnText("eventTitle", row, 7);
    fillColumnText("eventUrl", row, 13);
    fillColumnInt32("isDelete", row, 19);
}

}  // namespace datastore
