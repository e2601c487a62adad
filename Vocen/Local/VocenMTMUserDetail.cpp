#include "Vocen/Local/VocenMTMUserDetail.h"

#include "Vocen/Network/HttpChat.h"
#include "Vocen/Network/HttpResults.h"
#include "Vocen/Network/HttpUser.h"
#include "Vocen/Network/VocenBaseUserInfo.h"

namespace vocen {

namespace {

// What a list entry does not know: cleared, except the age, which stays as it was.
void clearUnknown(VocenMTMUserDetail& detail) {
    detail.ifWholeInfo = false;
    detail.mail.reset();
    detail.sex = 0;
    detail.birthday.reset();
    detail.canStrangerChat = 0;
    detail.applist.reset();
}

}  // namespace

void VocenMTMUserDetail::initWithHttpUser(std::int32_t userID, const HttpFriendDetailResult& info) {
    ifWholeInfo = true;
    userid = userID;
    name = info.name;
    mail.reset();
    age = info.age;
    sex = info.sex;
    birthday.reset();
    canStrangerChat = info.canStrangerChat;
    level = info.level;
    headType = info.headType;
    headValue = info.headValue;
    applist = info.apps;
}

void VocenMTMUserDetail::initWithHttpDetail(std::int32_t userID, const HttpUserDetailResult& info) {
    ifWholeInfo = true;
    userid = userID;
    name = info.name;
    mail = info.mail;
    age = 0;
    sex = info.sex;
    birthday = info.birthday;
    canStrangerChat = info.canStrangerChat;
    level = info.level;
    headType = info.headType;
    headValue = info.headValue;
    applist = info.apps;
}

void VocenMTMUserDetail::initWithRoomUser(const VocenBaseUserInfo& user) {
    clearUnknown(*this);
    userid = static_cast<std::int32_t>(user.userid);
    name = user.nickName;
    sex = user.sex;
    level = user.level;
    headType = 0;
    headValue.reset();
}

void VocenMTMUserDetail::initWithHttpSimple(const HttpUser& user) {
    clearUnknown(*this);
    userid = user.userID;
    name = user.userName;
    level = user.userLevel;
    headType = user.headType;
    headValue = user.headValue;
}

void VocenMTMUserDetail::initWithHttpChat(const HttpChat& chat) {
    if (chat.peerType != HttpChat::kPeerUser) return;
    clearUnknown(*this);
    userid = chat.peerID;
    name = chat.peerName;
    level = chat.peerLevel;
    headType = chat.headType;
    headValue = chat.headValue;
}

}  // namespace vocen
