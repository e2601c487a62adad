#pragma once
// The stored record of one chat group, looked up by its id in a data context. Main thread only
// (the context's thread).

#include <cstdint>
#include <memory>

namespace datastore {
class ChatGroupDataModal;
}
namespace platform {
class ManagedObjectContext;
}

namespace application {

// The group `groupId` as stored in `moc`, or nothing when none is stored or the fetch failed
// (a failed fetch is logged).
std::shared_ptr<datastore::ChatGroupDataModal> storedChatGroup(platform::ManagedObjectContext& moc,
                                                               std::int32_t groupId);

}  // namespace application
