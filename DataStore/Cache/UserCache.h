#pragma once
// UserCache: the users the member knows (own profile, contacts, group members) in user, keyed
// by userId, with the reply time each was delivered with, their friend flag and their deletion
// mark; and each user's profile properties in userProfile, one row per (user, property group,
// display index), holding the value as shown (a choice property keeps its option's text).
//
// Main thread only. Failures are not reported: writes leave the tables as they were, flags and
// counts read 0, single records nullopt, lists empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/UserDBProperty.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace platform {
class Value;
}

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class EntityObject;
class UserProfile;

class UserCache : public tpvlib::TpvConnectorDelegate {
  public:
    // The user with the reply time it came with; its own friend and deletion flags are stored.
    void upinsertUserIntoDB(const UserBaseInfo& user, double timestamp);
    // One property row, in the table's column order.
    void upinsertUserProfile(std::int32_t userId, std::int32_t groupId, std::int32_t displayIndex,
                             const std::optional<std::string>& propName,
                             const std::optional<std::string>& propValue, std::int32_t isFriend,
                             std::int32_t isDelete);
    // Every property of every group of the profile, with the profile's friend flag. A choice
    // property stores the text of the option its value names (the empty text when none does).
    // Rows of properties the profile no longer has stay.
    void upinsertUserProfile(const UserProfile& profile);

    // The user's properties, by display index.
    std::vector<UserDBProperty> getUserPropertiesByUserId(std::int32_t userId);
    std::vector<UserDBProperty> getUserPropertiesByUserId(std::int32_t userId,
                                                          std::int32_t groupId);
    // How many property groups the user's stored properties span.
    std::int32_t getGroupCountByUserId(std::int32_t userId);

    // The stored friend flag; 0 for a user not stored.
    std::int32_t isFriend(std::int32_t userId);
    // Friend flag 1 for the stored user of each object's "userId"; other users keep theirs.
    void updateIsFriend(const std::vector<std::shared_ptr<EntityObject>>& users);
    // One user's flag; the id is a number or its decimal text.
    void updateIsFriendWithId(const platform::Value& userId, bool isFriend);

    // The stored user; nullopt when not stored. Its friend and deletion flags are not read.
    std::optional<UserBaseInfo> getUserInfoFromDB(std::int32_t userId);
    // Every user not marked deleted.
    std::vector<UserBaseInfo> getAllUserInfoFromDB();
    // The users whose display name contains the keyword (LIKE, so without regard to ASCII case;
    // "%" and "_" in the keyword match only themselves).
    std::vector<UserBaseInfo> getUserInfoWithKeyword(const std::string& keyword);
    // The newest reply time stored; 0 for an empty table.
    double getLatestUserTimestamp();

    static UserDBProperty parseUserProperty(const tpvlib::TpvStatement& row);
    static UserBaseInfo parseUserBaseInfo(const tpvlib::TpvStatement& row);

    // No request runs on behalf of the cache; the reports have nothing to do.
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override {}
    void connectCancelled(const std::string&, std::int32_t) override {}
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {}
};

}  // namespace datastore
