#pragma once
// VocenMRoomSession: the kit's mark that the user is in a room: the room's id and whether the
// server currently counts the user in (false while the app is away or the connection is down;
// the room is entered again once the session is back). `active` may be read and written from
// any thread.

#include <atomic>
#include <cstdint>

namespace vocen {

class VocenMRoomSession {
  public:
    VocenMRoomSession() : VocenMRoomSession(0) {}
    explicit VocenMRoomSession(std::uint32_t roomID) : roomID_(roomID) {}

    std::uint32_t roomID() const { return roomID_; }
    bool active() const { return active_.load(); }
    void setActive(bool on) { active_.store(on); }

  private:
    const std::uint32_t roomID_;
    std::atomic<bool> active_{true};
};

}  // namespace vocen
