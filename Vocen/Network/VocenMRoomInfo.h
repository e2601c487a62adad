#pragma once
// VocenMRoomInfo: the kit's record of one chat room: its id, how many people are in it, its
// name, the file of the room voice being sent (none until one is sent) and the count of room
// voice frames sent. The portal client makes one per room entry of the chat list (people
// count 0), and the local store keeps them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class FileHandle;
}

namespace vocen {

class VocenMRoomInfo {
  public:
    VocenMRoomInfo(std::uint32_t roomid, std::uint32_t peoplecount,
                   std::optional<std::string> roomName)
        : roomid(roomid), peoplecount(peoplecount), roomName(std::move(roomName)) {}

    std::uint32_t roomid = 0;
    std::uint32_t peoplecount = 0;
    std::optional<std::string> roomName;
    std::shared_ptr<platform::FileHandle> sendFile;
    std::uint32_t sendVoiceFrames = 0;
};

}  // namespace vocen
