#pragma once
// KxlDTResponse: the answer of a JSON (WCF) service: whether it succeeded, its result code and
// message, and the decoded reply for reading values by key.
//   status other than 200      not successful, code -2, "Status Code: <status>", no reply
//   200, JSON with ResultCode  successful when ResultCode < 100, code = ResultCode
//   200, JSON, no ResultCode   not successful, code -1, "ResultCode is Missing"
//   200, not JSON              not successful, code -1, the decoder's reason, empty reply
//   200, no body               not successful, code 0

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace KexIOSLib::network {

class KxlDTResponse {
  public:
    // The 200-with-body case.
    explicit KxlDTResponse(const platform::Bytes& data);
    // The failed-status row, with an empty reply.
    explicit KxlDTResponse(int statusCode);
    KxlDTResponse(int statusCode, const std::optional<platform::Bytes>& data);

    // Absent without a reply or key.
    platform::Value valueForKey(const std::string& key) const;
    std::optional<std::string> stringValueForKey(const std::string& key) const;
    platform::Value arrayValueForKey(const std::string& key) const;
    std::int64_t intValueForKey(const std::string& key) const;
    platform::Value lastUpdateTime() const { return valueForKey("LastUpdateTime"); }
    platform::Value downloadFile() const { return valueForKey("DownloadFile"); }
    // Stores into the reply (made a dictionary when there is none).
    void setValue(const platform::Value& value, const std::string& key);

    bool isSuccessful = false;
    int serviceType = 0;
    int resultCode = 0;
    std::optional<std::string> errorMessage;

  private:
    void takeBody(const platform::Bytes& data);
    platform::Value reply_;  // absent: no reply
};

}  // namespace KexIOSLib::network
