#pragma once
// EventDetailList: the detail of one marketing event, from the "content" of the event-detail
// reply. Found again by eventId. Its pictures and sign-up items are built by the reply parser.
//
// eventsType is kept as the text the detail reply sends.

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventApplyList;
class EventImageDetailList;

class EventDetailList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventDetailList";

    DATASTORE_INT32_ATTRIBUTE(applyCount, setApplyCount)
    DATASTORE_INT32_ATTRIBUTE(applyStatus, setApplyStatus)
    DATASTORE_INT32_ATTRIBUTE(eventId, setEventId)
    DATASTORE_TEXT_ATTRIBUTE(startTimeStr, setStartTimeStr)
    DATASTORE_TEXT_ATTRIBUTE(endTimeStr, setEndTimeStr)
    DATASTORE_TEXT_ATTRIBUTE(eventTitle, setEventTitle)
    DATASTORE_TEXT_ATTRIBUTE(eventTheme, setEventTheme)
    DATASTORE_TEXT_ATTRIBUTE(eventsType, setEventsType)
    DATASTORE_TEXT_ATTRIBUTE(eventPurpose, setEventPurpose)
    DATASTORE_TEXT_ATTRIBUTE(partakes, setPartakes)
    DATASTORE_TEXT_ATTRIBUTE(needVerfiy, setNeedVerfiy)
    DATASTORE_TEXT_ATTRIBUTE(zipURL, setZipURL)
    DATASTORE_TEXT_ATTRIBUTE(eventDescription, setEventDescription)
    DATASTORE_TEXT_ATTRIBUTE(eventAddress, setEventAddress)

    std::vector<std::shared_ptr<EventImageDetailList>> eventImageDetailList() const;
    void addEventImageDetailListObject(const std::shared_ptr<EventImageDetailList>& image);
    std::vector<std::shared_ptr<EventApplyList>> eventApplyList() const;
    void addEventApplyListObject(const std::shared_ptr<EventApplyList>& item);

    void updateData(const platform::Value& detail);
};

}  // namespace datastore
