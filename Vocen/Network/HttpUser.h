#pragma once
// HttpUser: one user of the portal's friend, recommended, online and search lists. A plain
// value; the local store keeps shared references to them and callers fill them in place.
// Absent texts (a key missing from the answer) are std::nullopt.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vocen {

struct HttpUser {
    std::int32_t userID = 0;
    std::optional<std::string> userName;
    std::int32_t userLevel = 0;
    std::int32_t headType = 0;
    std::optional<std::string> headValue;
};

using HttpUserList = std::vector<std::shared_ptr<HttpUser>>;

}  // namespace vocen
