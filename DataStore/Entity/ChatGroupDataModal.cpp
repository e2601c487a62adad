#include "DataStore/Entity/ChatGroupDataModal.h"

namespace datastore {

bool ChatGroupDataModal::isInGroup() const {
    std::int32_t status = userStatus();
    return status == 3 || status == 1;
}

bool ChatGroupDataModal::isAdmin() const { return userStatus() == 3; }

void ChatGroupDataModal::updateData(const platform::Value& entry) {
    fillInt("canChat", entry, "canChat");
    fillInt("canDelete", entry, "canDelete");
    fillInt("canInvite", entry, "canInvite");
    fillInt("canQuit", entry, "canQuit");
    fillInt("canViewLog", entry, "canViewLog");
    fillInt("displayIndex", entry, "displayIndex");
    fillText("groupDescription", entry, "groupDescription");
    fillText("groupEmail", entry, "groupEmail");
    fillInt("groupId", entry, "groupId");
    fillText("groupImage", entry, "groupImage");
    fillText("groupName", entry, "groupName");
    fillText("groupPhone", entry, "groupPhone");
    fillInt("groupType", entry, "groupType");
    fillText("groupWebsite", entry, "groupWebsite");
    fillInt("invitationPublicLevel", entry, "invitationPublicLevel");
    fillInt("userCount", entry, "userCount");
    fillInt("userStatus", entry, "userStatus");

    // Every member adds its value, empty or not, so the three texts stay aligned member by
    // member and no short value is dropped.
    std::string images, ids, names;
    if (const platform::Array* members = entry["showAvatar"].arrayItems()) {
        for (std::size_t i = 0; i < members->size(); ++i) {
            const platform::Value& member = (*members)[i];
            if (i > 0) {
                images += kMemberSeparator;
                ids += kMemberSeparator;
                names += kMemberSeparator;
            }
            images += textFormOf(member, "headerImage");
            ids += textFormOf(member, "userID");
            names += textFormOf(member, "userName");
        }
    }
    setGroupUserImageArray(images);
    setGroupUserIdArray(ids);
    setGroupUserNameArray(names);
}

void ChatGroupDataModal::updateDataWithStmt(const tpvlib::TpvStatement& row) {
    fillColumnInt32("canChat", row, 1);
    fillColumnInt32("canDelete", row, 2);
    fillColumnInt32("canInvite", row, 3);
    fillColumnInt32("canQuit", row, 4);
    fillColumnInt32("canViewLog", row, 5);
    fillColumnInt32("displayIndex", row, 6);
    fillColumnText("groupDescription", row, 7);
    fillColumnText("groupEmail", row, 8);
    fillColumnInt32("groupId", row, 9);
    fillColumnText("groupImage", row, 10);
    fillColumnText("groupName", row, 11);
    fillColumnText("groupPhone", row, 12);
    fillColumnInt32("groupType", row, 13);
    fillColumnText("groupWebsite", row, 14);
    fillColumnInt32("invitationPublicLevel", row, 15);
    fillColumnInt32("userCount", row, 16);
    fillColumnInt32("userStatus", row, 17);
    fillColumnInt32("auditNeededLevel", row, 18);
    fillColumnText("groupUserImageArray", row, 19);
    fillColumnText("groupUserIdArray", row, 20);
    fillColumnText("groupUserNameArray", row, 21);
}

}  // namespace datastore
