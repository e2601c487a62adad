#include "DataStore/Entity/EventApplyMemberList.h"

namespace datastore {

void EventApplyMemberList::updateData(const platform::Value& entry) {
    // The ids arrive as texts or numbers; both read as their integer.
    fillInt("displayIndex", entry, "displayIndex");
    fillInt("eventId", entry, "eventId");
    fillInt("userId", entry, "userId");
    fillText("userImageURL", entry, "userImageUrl");
    fillText("userName", entry, "userName");
}

}  // namespace datastore
