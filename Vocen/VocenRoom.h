#pragma once
// VocenRoom: one entry of the portal's room list.

#include <cstdint>
#include <optional>
#include <string>

namespace vocen {

class VocenRoom {
  public:
    std::int32_t roomID() const { return roomID_; }
    void setRoomID(std::int32_t id) { roomID_ = id; }
    const std::optional<std::string>& roomName() const { return roomName_; }
    void setRoomName(std::optional<std::string> name) { roomName_ = std::move(name); }
    const std::optional<std::string>& roomInfo() const { return roomInfo_; }
    void setRoomInfo(std::optional<std::string> info) { roomInfo_ = std::move(info); }

  private:
    std::int32_t roomID_ = 0;
    std::optional<std::string> roomName_;
    std::optional<std::string> roomInfo_;
};

}  // namespace vocen
