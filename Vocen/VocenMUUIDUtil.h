#pragma once
// VocenMUUIDUtil: names new messages and their media files.

#include <string>

namespace vocen {

class VocenMUUIDUtil {
  public:
    // A new random UUID: 36 characters, upper-case hexadecimal in 8-4-4-4-12 groups.
    static std::string generateUUID();
};

}  // namespace vocen
