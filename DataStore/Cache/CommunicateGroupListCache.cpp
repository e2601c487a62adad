#include "DataStore/Cache/CommunicateGroupListCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void CommunicateGroupListCache::upinsertCommunicateGroupList(
    const std::optional<std::string>& userId,
    const std::vector<std::shared_ptr<ChatGroupDataModal>>& groups,
    const platform::Value& timestamp, const std::shared_ptr<platform::ManagedObjectContext>&) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO communicateGroupList "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    double time = timestamp.isNumber() || timestamp.isString() ? timestamp.doubleValue() : 0.0;
    for (const auto& group : groups) {
        if (!group) continue;
        TpvStatement& s = *statement;
        s.bindString(userId, 1);
        s.bindInt32(group->canChat(), 2);
        s.bindInt32(group->canDelete(), 3);
        s.bindInt32(group->canInvite(), 4);
        s.bindInt32(group->canQuit(), 5);
        s.bindInt32(group->canViewLog(), 6);
        s.bindInt32(group->displayIndex(), 7);
        s.bindString(group->groupDescription(), 8);
        s.bindString(group->groupEmail(), 9);
        s.bindInt32(group->groupId(), 10);
        s.bindString(group->groupImage(), 11);
        s.bindString(group->groupName(), 12);
        s.bindString(group->groupPhone(), 13);
        s.bindInt32(group->groupType(), 14);
        s.bindString(group->groupWebsite(), 15);
        s.bindInt32(group->invitationPublicLevel(), 16);
        s.bindInt32(group->userCount(), 17);
        s.bindInt32(group->userStatus(), 18);
        s.bindInt32(group->auditNeededLevel(), 19);
        s.bindString(group->groupUserImageArray(), 20);
        s.bindString(group->groupUserIdArray(), 21);
        s.bindString(group->groupUserNameArray(), 22);
        s.bindDouble(time, 23);
        s.bindInt32(0, 24);
        s.step();
        s.reset();
    }
}

std::int32_t CommunicateGroupListCache::getGroupIsDeleted(const std::string& groupId) {
    auto statement = TpvDBConnection::statementWithQuery(
        "select isDelete from communicateGroupList where groupId=?");
    if (!statement) return 0;
    statement->bindString(groupId, 1);
    if (statement->step() != TpvStatement::kRow) return 0;
    return statement->getInt32(0);
}

void CommunicateGroupListCache::deleteGroup(std::int32_t groupId) {
    cachequeries::run("update communicateGroupList set isDelete = 1 where groupId = ?",
                      [&](TpvStatement& s) { s.bindInt32(groupId, 1); });
}

void CommunicateGroupListCache::deleteAllGroupListData() {
    cachequeries::run("delete from communicateGroupList", [](TpvStatement&) {});
}

double CommunicateGroupListCache::getLatestCommunicateGroupListTime() {
    // The smallest on purpose: a row left from an older reply makes the next request ask for
    // more rather than miss a change.
    return cachequeries::firstDouble(
        "select timestamp from communicateGroupList order by timestamp asc limit 1");
}

void CommunicateGroupListCache::updateGroupInfo(const ChatGroupDataModal&) {}

}  // namespace datastore
