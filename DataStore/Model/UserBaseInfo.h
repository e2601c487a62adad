#pragma once
// UserBaseInfo: a contact's base profile as the user cache stores and returns it: the display
// name and portrait shown in member lists and on the me screen, the contact details, and the
// activation, friend and deletion flags. A plain record; absent texts are nullopt.

#include <cstdint>
#include <optional>
#include <string>

namespace datastore {

struct UserBaseInfo {
    std::int32_t userID = 0;
    std::optional<std::string> portraitName;  // the portrait's URL
    std::optional<std::string> chName;        // the display name
    std::optional<std::string> enName;
    std::optional<std::string> company;
    std::optional<std::string> department;
    std::optional<std::string> position;
    std::optional<std::string> city;
    std::optional<std::string> address;
    std::optional<std::string> phone;
    std::optional<std::string> weixin;
    std::optional<std::string> email;
    std::optional<std::string> firstChar;
    std::int32_t isActivation = 0;
    std::int32_t isFriend = 0;
    std::int32_t isDelete = 0;
};

}  // namespace datastore
