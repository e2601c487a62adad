#pragma once
// EventOptionList: one option of an event vote, from an element of the vote entry's option
// list.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventOptionList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventOptionList";

    DATASTORE_INT32_ATTRIBUTE(optionId, setOptionId)
    DATASTORE_TEXT_ATTRIBUTE(optionTitle, setOptionTitle)

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
