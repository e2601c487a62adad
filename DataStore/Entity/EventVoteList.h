#pragma once
// EventVoteList: one vote of a marketing event, from an entry of the vote reply. Found again by
// voteId. Its options are the to-many relationship named displayIndex (the name the vote screens
// use), in the order they were added.

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class EventOptionList;

class EventVoteList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "EventVoteList";

    DATASTORE_INT32_ATTRIBUTE(voteId, setVoteId)
    DATASTORE_INT32_ATTRIBUTE(voteFlag, setVoteFlag)
    DATASTORE_INT32_ATTRIBUTE(eventId, setEventId)
    DATASTORE_TEXT_ATTRIBUTE(voteTitle, setVoteTitle)

    std::vector<std::shared_ptr<EventOptionList>> displayIndex() const;
    void addDisplayIndexObject(const std::shared_ptr<EventOptionList>& option);
    // Replaces the whole option set with the given options, in their order.
    void addDisplayIndex(const std::vector<std::shared_ptr<EventOptionList>>& options);

    // The options are not read here: the parser builds them from the entry's "displayIndex".
    void updateData(const platform::Value& entry);
};

}  // namespace datastore
