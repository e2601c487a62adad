#include "Vocen/Local/VocenMTMUserDetail.h"

#include "Vocen/Network/HttpChat.h"
#include "Vocen/Network/HttpUser.h"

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
