#pragma once
// VocenRoomDelegate: what the application hears of chat rooms (listener type 2): the
// one-to-one operations for messages and recordings in rooms, plus entering, leaving, the
// room's user list and private messages inside a room. Every operation is optional.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenSingleChatDelegate.h"

namespace vocen {

class VocenRoomDelegate : public VocenSingleChatDelegate {
  public:
    virtual void onEnterRoom(std::int32_t /*roomID*/, bool /*result*/) {}
    virtual void onLeaveRoom(std::int32_t /*roomID*/, bool /*result*/) {}
    // The ids of the room's users; std::nullopt when the server refused.
    virtual void onGetRoomUserList(std::int32_t /*roomID*/,
                                   const std::optional<std::vector<std::string>>& /*userIDs*/) {}
    // number: what was kept with the pending private message (its target user).
    virtual void onSendPrivateMsg(std::int32_t /*number*/, bool /*result*/,
                                  const std::shared_ptr<VocenMessage>& /*message*/) {}
    virtual void onReceivePrivateMsg(std::int32_t /*roomID*/,
                                     const std::shared_ptr<VocenMessage>& /*message*/) {}
};

}  // namespace vocen
