#pragma once
// The sandbox's order and customer-service message service: its one page /Pad/data.aspx,
// dispatched on dataType. getOrderList (GET) answers the sample member's orders
// (SandboxLibrary); the customer messages come from two sample customers (texts and a picture):
// GetUserMessageList answers the newest messages of the customers (pageSize of them); a
// SetUserMessageData post is accepted ({"Code":"200"}) when it carries a message id and the
// member's VIP id, and the customer of the message it answers (ParentMessageId) then replies
// "收到：" and the text (or "收到图片" for a picture), listed at the next request. Posts without
// those fields get {"Code":"500"}. Other dataType values, or methods, are answered 404. The
// service keeps the newest kMaxMessagesKept messages, the samples included, so a sandbox left
// running does not grow with what is said there.

#include <cstddef>
#include <string>

namespace testing {

class HttpStandInServer;

struct ServiceSamples {
    static constexpr const char* kVipID = "S0001";  // the sample member's own VIP id
    static constexpr const char* kFirstCustomer = "V1001";
    static constexpr const char* kFirstCustomerName = "王女士";
    static constexpr const char* kSecondCustomer = "V1002";
    static constexpr const char* kSecondCustomerName = "陈先生";
    static constexpr std::size_t kMaxMessagesKept = 2000;
};

// Routes the page. pictureURL: an address the sandbox serves a picture at (the customers' head
// images and the sample picture). maxKept: how many messages the service keeps.
void addOrderServicePage(HttpStandInServer& http, const std::string& pictureURL,
                         std::size_t maxKept = ServiceSamples::kMaxMessagesKept);

}  // namespace testing
