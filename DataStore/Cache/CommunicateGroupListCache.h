#pragma once
// CommunicateGroupListCache: the member's chat groups in communicateGroupList, keyed by the
// owning member's user id and the group id, as the group service last delivered them. The group
// list screen empties the table before it stores a reply, so every row carries that reply's
// time and the smallest stored time is the one to ask for changes since.
//
// Main thread only. Failures are not reported: writes leave the table as it was, reads give 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ManagedObjectContext;
class Value;
}  // namespace platform

namespace datastore {

class ChatGroupDataModal;

class CommunicateGroupListCache {
  public:
    // Each group under the member, tagged with the reply's timestamp (a number or its decimal
    // text) and not deleted. The context is not needed for the rows.
    void upinsertCommunicateGroupList(
        const std::optional<std::string>& userId,
        const std::vector<std::shared_ptr<ChatGroupDataModal>>& groups,
        const platform::Value& timestamp,
        const std::shared_ptr<platform::ManagedObjectContext>& context = nullptr);
    // The deletion mark of the group's first row, whoever owns it; 0 when not stored.
    std::int32_t getGroupIsDeleted(const std::string& groupId);
    // Marks the group deleted in the rows of every member.
    void deleteGroup(std::int32_t groupId);
    void deleteAllGroupListData();
    // The smallest stored reply time; 0 for an empty table.
    double getLatestCommunicateGroupListTime();
    // Group details are not kept apart from the list; nothing to do.
    void updateGroupInfo(const ChatGroupDataModal& group);
};

}  // namespace datastore
