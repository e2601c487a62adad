#pragma once
// VocenMRMsg: one message of a room as a record for users of the kit: sender, content type,
// time and the content bytes it points at (not owned), with the state of a voice message being
// received.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class FileHandle;
}

namespace vocen {

class VocenMRMsg {
  public:
    VocenMRMsg(std::uint32_t userid, std::uint32_t type, std::uint32_t time, std::uint32_t len,
               const unsigned char* contant)
        : userid(userid), type(type), time(time), contant(contant), len(len) {}

    std::uint32_t userid = 0;
    std::uint32_t type = 0;
    std::uint32_t time = 0;
    std::optional<std::string> data;
    std::shared_ptr<platform::FileHandle> recvFile;
    const unsigned char* contant = nullptr;
    std::uint32_t len = 0;
    bool isReving = false;
    std::uint32_t recvVoiceFrames = 0;
};

}  // namespace vocen
