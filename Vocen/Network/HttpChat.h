#pragma once
// HttpChat: one entry of the portal's chat list, a user (peerType 1) or a room (peerType 2).
// A plain value; absent texts are std::nullopt.

#include <cstdint>
#include <optional>
#include <string>

namespace vocen {

struct HttpChat {
    static constexpr std::int32_t kPeerUser = 1;
    static constexpr std::int32_t kPeerRoom = 2;

    std::int32_t peerType = 0;
    std::int32_t peerID = 0;
    std::optional<std::string> peerName;
    std::int32_t peerLevel = 0;
    std::int32_t headType = 0;
    std::optional<std::string> headValue;
};

}  // namespace vocen
