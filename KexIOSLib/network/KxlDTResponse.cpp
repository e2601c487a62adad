#include "KexIOSLib/network/KxlDTResponse.h"

namespace KexIOSLib::network {

using platform::Value;

KxlDTResponse::KxlDTResponse(const platform::Bytes& data) { takeBody(data); }

KxlDTResponse::KxlDTResponse(int statusCode)
    : resultCode(-2), errorMessage("Status Code: " + std::to_string(statusCode)) {
    reply_ = Value::dictionary();
}

KxlDTResponse::KxlDTResponse(int statusCode, const std::optional<platform::Bytes>& data) {
    if (statusCode != 200) {
        isSuccessful = false;
        resultCode = -2;
        errorMessage = "Status Code: " + std::to_string(statusCode);
        return;
    }
    if (!data || data->empty()) {
        isSuccessful = false;
        resultCode = 0;
        return;
    }
    takeBody(*data);
}

void KxlDTResponse::takeBody(const platform::Bytes& data) {
    std::string error;
    std::optional<Value> decoded = Value::fromJSON(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &error);
    if (!decoded) {
        isSuccessful = false;
        resultCode = -1;
        errorMessage = error;
        reply_ = Value::dictionary();
        return;
    }
    reply_ = std::move(*decoded);
    const Value& code = reply_["ResultCode"];
    if (code.isNil()) {
        isSuccessful = false;
        resultCode = -1;
        errorMessage = "ResultCode is Missing";
        return;
    }
    resultCode = static_cast<int>(code.intValue());
    isSuccessful = resultCode < 100;
}

Value KxlDTResponse::valueForKey(const std::string& key) const {
    if (!reply_.isDictionary()) return Value();
    return reply_[key];
}

std::optional<std::string> KxlDTResponse::stringValueForKey(const std::string& key) const {
    Value value = valueForKey(key);
    if (value.isNil()) return std::nullopt;
    return value.stringValue();
}

Value KxlDTResponse::arrayValueForKey(const std::string& key) const {
    Value value = valueForKey(key);
    return value.isArray() ? value : Value();
}

std::int64_t KxlDTResponse::intValueForKey(const std::string& key) const {
    return valueForKey(key).intValue();
}

void KxlDTResponse::setValue(const Value& value, const std::string& key) {
    if (!reply_.isDictionary()) reply_ = Value::dictionary();
    reply_.set(key, value);
}

}  // namespace KexIOSLib::network
