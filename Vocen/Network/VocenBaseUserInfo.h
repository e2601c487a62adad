#pragma once
// VocenBaseUserInfo: what a chat room knows of one of its users: id, sex, level and nickname.
// A record for users of the kit; a user detail can be filled from it.

#include <cstdint>
#include <optional>
#include <string>

namespace vocen {

class VocenBaseUserInfo {
  public:
    VocenBaseUserInfo() = default;
    // The sex stays 0: rooms do not tell it.
    VocenBaseUserInfo(std::uint32_t userid, int level, std::uint32_t nickNameLen,
                      std::optional<std::string> nickName)
        : userid(userid), level(level), nickNameLen(nickNameLen), nickName(std::move(nickName)) {}

    std::uint32_t userid = 0;
    int sex = 0;
    int level = 0;
    std::uint32_t nickNameLen = 0;
    std::optional<std::string> nickName;
};

}  // namespace vocen
