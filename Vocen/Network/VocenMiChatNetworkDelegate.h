#pragma once
// What the connection wrapper reports to its owner (the hub). Event codes:
//   0 connected (host, tag = port)        1 packet received (packet, tag = command)
//   3 answer timed out (tag = command)    4 the connection is closing on an error (error)
//   5 the connection has closed           6 / 7 HTTP request finished / failed

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vocen {

struct VocenHttpRequest;

struct VocenNetworkArgv {
    std::string host;
    // A view into the receive buffer, valid only during the call; readers decipher in place.
    std::span<std::uint8_t> packet;
    int errorCode = 0;
    std::string errorMessage;
    // Events 6 and 7.
    std::shared_ptr<VocenHttpRequest> request;
};

class VocenMiChatNetworkDelegate {
  public:
    virtual ~VocenMiChatNetworkDelegate() = default;
    virtual void networkCallback(int code, VocenNetworkArgv& argv, long tag) = 0;
};

}  // namespace vocen
