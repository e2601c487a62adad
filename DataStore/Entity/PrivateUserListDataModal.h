#pragma once
// PrivateUserListDataModal: one user of the private-letter list, from an entry of the letter
// user reply or from the contact profile the user cache holds. Found again by displayIndex
// (reply) or userId (cache).

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

struct UserBaseInfo;

class PrivateUserListDataModal : public EntityObject {
  public:
    static constexpr const char* kEntityName = "PrivateUserListDataModal";

    DATASTORE_INT32_ATTRIBUTE(displayIndex, setDisplayIndex)
    DATASTORE_INT32_ATTRIBUTE(userId, setUserId)
    DATASTORE_TEXT_ATTRIBUTE(userImageUrl, setUserImageUrl)
    DATASTORE_TEXT_ATTRIBUTE(userName, setUserName)

    void updateData(const platform::Value& entry);
    // The contact's id, portrait and display name; a cached contact has no list position, so
    // displayIndex becomes 0.
    void updateDataByData(const UserBaseInfo& user);
};

}  // namespace datastore
