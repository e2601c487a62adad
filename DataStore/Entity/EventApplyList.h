#pragma once
// EventApplyList: one item of an event's sign-up form, belonging to an event of the lists or
// to an event detail. It has no fill of its own: the reply parser and the cache loader set its
// three fields.

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventDetailList;
class EventList;

class EventApplyList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventApplyList";

    DATASTORE_INT32_ATTRIBUTE(applyId, setApplyId)
    DATASTORE_TEXT_ATTRIBUTE(applyResult, setApplyResult)
    DATASTORE_TEXT_ATTRIBUTE(applyTitle, setApplyTitle)

    std::shared_ptr<EventList> eventList() const;
    void setEventList(const std::shared_ptr<EventList>& event);
    std::shared_ptr<EventDetailList> eventDetailList() const;
    void setEventDetailList(const std::shared_ptr<EventDetailList>& detail);
};

}  // namespace datastore
