/*
 * Fetches the records with the given groupId and returns the first by ascending displayIndex, so
 * if several share an id the lowest index is returned.
 */
#include "Application/Project/Controller/Communication/ChatGroupLookup.h"

#include "DataStore/Entity/ChatGroupDataModal.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

std::shared_ptr<datastore::ChatGroupDataModal> storedChatGroup(platform::ManagedObjectContext& moc,
                                                               std::int32_t groupId) {
    platform::FetchRequest request(datastore::ChatGroupDataModal::kEntityName);
    request.predicate = platform::FetchRequest::equals("groupId", platform::Value(groupId));
    request.sortDescriptors = {{"displayIndex", true}};
    platform::ManagedObjectContext::Error error;
    auto found = moc.execute(request, &error);
    // A null result is a failed fetch and an empty one merely no match; callers get null for both.
    if (!found) {
        TPV_LOG("Unhandled error performing fetch: %s", error.message.c_str());
        return nullptr;
    }
    if (found->empty()) return nullptr;
    // A record of another class gives null too.
    return std::dynamic_pointer_cast<datastore::ChatGroupDataModal>(found->front());
}

}  // namespace application
