#pragma once
// VocenGeneralDelegate: what the application hears of its session, friends, the room list,
// media downloads and notices (listener type 0). Every operation is optional: the defaults do
// nothing. A list given as std::nullopt means the request failed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenListener.h"

namespace vocen {

class VocenMessage;
class VocenRoom;

class VocenGeneralDelegate : public virtual VocenListener {
  public:
    // isRelogin: the kit logged in again by itself after losing the connection.
    virtual void onLoginSuccess(bool /*isRelogin*/) {}
    // 0 an answer came too late, 1 refused by a server, 3 the connection failed.
    virtual void onLoginFailed(std::int32_t /*errorCode*/) {}
    virtual void onLoginCanceled() {}
    // 0 too-late answer or the answer to our own logout, 2 forced out, 3 connection broke.
    virtual void onLogout(std::int32_t /*reason*/) {}
    virtual void onAddFriend(const std::string& /*friendID*/, bool /*result*/) {}
    virtual void onDeleteFriend(const std::string& /*friendID*/, bool /*result*/) {}
    virtual void onGetFriendList(const std::optional<std::vector<std::string>>& /*userIDs*/) {}
    virtual void onGetRoomList(
        const std::optional<std::vector<std::shared_ptr<VocenRoom>>>& /*rooms*/) {}
    // The message whose picture or voice file was downloaded (its attachment's resPath names
    // the file on success); null when the download carried no message.
    virtual void onGetRes(const std::shared_ptr<VocenMessage>& /*message*/, bool /*result*/) {}
    virtual void onGetNoticeList(
        const std::optional<std::vector<std::shared_ptr<VocenMessage>>>& /*notices*/) {}
    virtual void onNewNotice() {}
    // A page of chat history, newest first.
    virtual void onGetHistoryMessageList(
        const std::optional<std::vector<std::shared_ptr<VocenMessage>>>& /*messages*/,
        std::int32_t /*targetType*/, const std::string& /*targetID*/) {}
};

}  // namespace vocen
