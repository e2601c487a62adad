#include "DataStore/Entity/EventVoteList.h"

#include "DataStore/Entity/EventOptionList.h"

namespace datastore {

std::vector<std::shared_ptr<EventOptionList>> EventVoteList::displayIndex() const {
    return typedToMany<EventOptionList>("displayIndex");
}

void EventVoteList::addDisplayIndexObject(const std::shared_ptr<EventOptionList>& option) {
    addToMany("displayIndex", option);
}

void EventVoteList::addDisplayIndex(const std::vector<std::shared_ptr<EventOptionList>>& options) {
    for (const auto& old : toMany("displayIndex")) removeFromMany("displayIndex", old);
    for (const auto& option : options) addToMany("displayIndex", option);
}

void EventVoteList::updateData(const platform::Value& entry) {
    fillPlainNumber("voteId", entry, "voteId");
    fillPlainNumber("voteFlag", entry, "voteFlag");
    fillPlainNumber("eventId", entry, "eventId");
    fillText("voteTitle", entry, "voteTitle");
}

}  // namespace datastore
