#pragma once
// ChatGroupDataModal: one chat group of the member, from an entry of the group-list reply or a
// row of the communicateGroupList cache table. Found again by groupId.
//
// The three member texts list the members shown on the group's avatar, one value per member
// joined by "#", in the same order in all three, so that the n-th picture, id and name belong
// to one member.

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class ChatGroupDataModal : public EntityObject {
  public:
    static constexpr const char* kEntityName = "ChatGroupDataModal";
    static constexpr const char* kMemberSeparator = "#";

    DATASTORE_INT32_ATTRIBUTE(canChat, setCanChat)
    DATASTORE_INT32_ATTRIBUTE(canDelete, setCanDelete)
    DATASTORE_INT32_ATTRIBUTE(canInvite, setCanInvite)
    DATASTORE_INT32_ATTRIBUTE(canQuit, setCanQuit)
    DATASTORE_INT32_ATTRIBUTE(canViewLog, setCanViewLog)
    DATASTORE_INT32_ATTRIBUTE(displayIndex, setDisplayIndex)
    DATASTORE_TEXT_ATTRIBUTE(groupDescription, setGroupDescription)
    DATASTORE_TEXT_ATTRIBUTE(groupEmail, setGroupEmail)
    DATASTORE_INT32_ATTRIBUTE(groupId, setGroupId)
    DATASTORE_TEXT_ATTRIBUTE(groupImage, setGroupImage)
    DATASTORE_TEXT_ATTRIBUTE(groupName, setGroupName)
    DATASTORE_TEXT_ATTRIBUTE(groupPhone, setGroupPhone)
    DATASTORE_INT32_ATTRIBUTE(groupType, setGroupType)
    DATASTORE_TEXT_ATTRIBUTE(groupWebsite, setGroupWebsite)
    DATASTORE_INT32_ATTRIBUTE(invitationPublicLevel, setInvitationPublicLevel)
    DATASTORE_INT32_ATTRIBUTE(userCount, setUserCount)
    // 1 a member, 3 an administrator; any other value neither.
    DATASTORE_INT32_ATTRIBUTE(userStatus, setUserStatus)
    DATASTORE_INT32_ATTRIBUTE(auditNeededLevel, setAuditNeededLevel)
    DATASTORE_TEXT_ATTRIBUTE(groupUserImageArray, setGroupUserImageArray)
    DATASTORE_TEXT_ATTRIBUTE(groupUserIdArray, setGroupUserIdArray)
    DATASTORE_TEXT_ATTRIBUTE(groupUserNameArray, setGroupUserNameArray)
    DATASTORE_DOUBLE_ATTRIBUTE(lastMessageTime, setLastMessageTime)

    bool isInGroup() const;
    bool isAdmin() const;

    // auditNeededLevel and lastMessageTime are not in replies and stay as they are; the member
    // texts come from the entry's "showAvatar" members ("headerImage", "userID", "userName").
    void updateData(const platform::Value& entry);
    // A "select *" row of communicateGroupList; column 0, the owner's user id, is not kept.
    void updateDataWithStmt(const tpvlib::TpvStatement& row);
};

}  // namespace datastore
