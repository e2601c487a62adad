#pragma once
// UserBaseInfo: a contact's base profile as the user cache stores and returns it: the display
// name and portrait shown in member lists and on the me screen, the contact details, and the
// activation, friend and deletion flags. A plain record; absent texts are nullopt.
//
// A record built from a user profile also carries the profile's property groups in order
// (groups); parseValueProperties() spreads them over the named fields by position: group 0
// values 0 to 7 are the portrait, the Chinese and English names, company, department,
// position, city and address; group 1 values 0 to 2 the phone, WeChat and e-mail. Values a
// group does not hold leave their fields as they are; further groups and values are not read.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Model/UserProperty.h"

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
    std::vector<UserProperty> groups;

    void parseValueProperties() {
        auto fill = [this](std::size_t group,
                           std::initializer_list<std::optional<std::string>*> fields) {
            if (group >= groups.size()) return;
            const std::vector<std::string>& values = groups[group].values();
            std::size_t i = 0;
            for (std::optional<std::string>* field : fields) {
                if (i < values.size()) *field = values[i];
                ++i;
            }
        };
        fill(0,
             {&portraitName, &chName, &enName, &company, &department, &position, &city, &address});
        fill(1, {&phone, &weixin, &email});
    }
};

}  // namespace datastore
