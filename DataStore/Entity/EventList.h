#pragma once
// EventList: one marketing event of the event lists, from an entry of the event-list reply or a
// row of the circleMarketingInfo cache table. Found again by eventId. Its pictures and sign-up
// items are built by the reply parser and the cache loader and kept in insertion order.
//
// startTime and endTime are milliseconds since 1970, so they are kept as doubles.

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventApplyList;
class EventImageList;

class EventList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventList";

    DATASTORE_INT32_ATTRIBUTE(eventId, setEventId)
    DATASTORE_INT32_ATTRIBUTE(eventType, setEventType)
    DATASTORE_INT32_ATTRIBUTE(applyCount, setApplyCount)
    DATASTORE_INT32_ATTRIBUTE(displayIndex, setDisplayIndex)
    DATASTORE_DOUBLE_ATTRIBUTE(startTime, setStartTime)
    DATASTORE_DOUBLE_ATTRIBUTE(endTime, setEndTime)
    DATASTORE_TEXT_ATTRIBUTE(startTimeStr, setStartTimeStr)
    DATASTORE_TEXT_ATTRIBUTE(endTimeStr, setEndTimeStr)
    DATASTORE_TEXT_ATTRIBUTE(eventTheme, setEventTheme)
    DATASTORE_TEXT_ATTRIBUTE(eventPurpose, setEventPurpose)
    DATASTORE_TEXT_ATTRIBUTE(partakes, setPartakes)
    DATASTORE_INT32_ATTRIBUTE(applyCheck, setApplyCheck)
    DATASTORE_TEXT_ATTRIBUTE(zipUrl, setZipUrl)
    DATASTORE_INT32_ATTRIBUTE(applyStatus, setApplyStatus)
    DATASTORE_TEXT_ATTRIBUTE(eventDescription, setEventDescription)
    DATASTORE_TEXT_ATTRIBUTE(eventAddress, setEventAddress)
    DATASTORE_TEXT_ATTRIBUTE(eventTitle, setEventTitle)
    DATASTORE_TEXT_ATTRIBUTE(eventUrl, setEventUrl)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)

    std::vector<std::shared_ptr<EventImageList>> eventImageList() const;
    void addEventImageListObject(const std::shared_ptr<EventImageList>& image);
    std::vector<std::shared_ptr<EventApplyList>> eventApplyList() const;
    void addEventApplyListObject(const std::shared_ptr<EventApplyList>& item);

    // The list type the entry was requested with is not kept: eventType comes from the entry's
    // "eventsType".
    void updateData(const platform::Value& entry, std::int32_t type);
    // A "select *" row of circleMarketingInfo; applyCheck, zipUrl and applyStatus are not in
    // the row and stay as they are.
    void updateDataWithStmt(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
