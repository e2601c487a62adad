#pragma once
// MessageObject: one customer-service message as the member's side keeps it: the customer
// (vipId), the content texts, the two ends of the exchange and the time in seconds since 1970.
// Absent texts are nullopt.

#include <cstdint>
#include <optional>
#include <string>

namespace datastore {

struct MessageObject {
    std::optional<std::string> messageId;
    std::optional<std::string> vipId;
    std::int32_t materialTypeId = 0;
    std::optional<std::string> text;
    std::optional<std::string> imageUrl;
    std::optional<std::string> videoUrl;
    std::optional<std::string> voiceUrl;
    std::optional<std::string> oriUrl;
    std::optional<std::string> createTime;
    std::optional<std::string> lastUpdateTime;
    double timestamp = 0;  // seconds since 1970
    std::optional<std::string> senderId;
    std::optional<std::string> receiverId;
};

}  // namespace datastore
