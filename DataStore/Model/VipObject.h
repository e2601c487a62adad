#pragma once
// VipObject: a customer-service customer as the customer table keeps it. Absent texts are
// nullopt.

#include <optional>
#include <string>

namespace datastore {

struct VipObject {
    std::optional<std::string> vipId;
    std::optional<std::string> openId;
    std::optional<std::string> weixinId;
    std::optional<std::string> headImageUrl;
    std::optional<std::string> vipName;
};

}  // namespace datastore
