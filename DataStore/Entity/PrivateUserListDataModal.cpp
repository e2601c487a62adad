#include "DataStore/Entity/PrivateUserListDataModal.h"

#include "DataStore/Model/UserBaseInfo.h"

namespace datastore {

void PrivateUserListDataModal::updateData(const platform::Value& entry) {
    fillInt("displayIndex", entry, "displayIndex");
    fillInt("userId", entry, "userId");
    fillText("userImageUrl", entry, "userImageUrl");
    fillPlainText("userName", entry, "userName");
}

void PrivateUserListDataModal::updateDataByData(const UserBaseInfo& user) {
    setDisplayIndex(0);
    setUserId(user.userID);
    setUserImageUrl(user.portraitName);
    setUserName(user.chName);
}

}  // namespace datastore
