#pragma once
// The sandbox's customer-service samples: the order and customer-service message service's
// page /Pad/data.aspx with two sample customers and their messages (texts and a picture).
// GetUserMessageList answers the newest messages of the customers (pageSize of them); a
// SetUserMessageData post is accepted ({"Code":"200"}) when it carries a message id and the
// member's VIP id, and the customer of the message it answers (ParentMessageId) then replies
// "收到：" and the text (or "收到图片" for a picture), listed at the next request. Posts without
// those fields get {"Code":"500"}. Other dataType values of the page are answered 404.

#include <string>

namespace testing {

class HttpStandInServer;

struct ServiceSamples {
    static constexpr const char* kVipID = "S0001";  // the sample member's own VIP id
    static constexpr const char* kFirstCustomer = "V1001";
    static constexpr const char* kFirstCustomerName = "王女士";
    static constexpr const char* kSecondCustomer = "V1002";
    static constexpr const char* kSecondCustomerName = "陈先生";
};

// pictureURL: an address the sandbox serves a picture at (head images and the sample picture).
void addCustomerServiceSamples(HttpStandInServer& http, const std::string& pictureURL);

}  // namespace testing
