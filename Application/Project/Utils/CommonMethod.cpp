#include "Application/Project/Utils/CommonMethod.h"

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "KexIOSLib/network/HttpClientSyn.h"
#include "KexIOSLib/network/KxlURLRequest.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tpvlib/Network/TpvLogRedactor.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"

using platform::Value;
namespace strings = platform::strings;

namespace application {
namespace {

std::string q(std::string_view value) { return strings::percentEscapeComponent(value); }

std::string orderService() { return platform::Settings::instance().string("orderServiceURL"); }

void setIfPresent(Value& dictionary, const char* key, const Value& value) {
    if (!value.isAbsent()) dictionary.set(key, value);
}

}  // namespace

std::string CommonMethod::JSONStringFromURL(std::string_view url) {
    std::size_t at = url.rfind('=');
    return std::string(at == std::string_view::npos ? url : url.substr(at + 1));
}

Value CommonMethod::dictionaryFromJSONString(std::string_view json) {
    std::optional<Value> parsed = Value::fromJSON(json);
    return parsed ? *parsed : Value();
}

Value CommonMethod::dictionaryFromURL(std::string_view url) {
    return dictionaryFromJSONString(JSONStringFromURL(url));
}

std::string CommonMethod::encodeURLWithURL(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == ' ') {
            out += '+';
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> CommonMethod::decodeURLWithURL(std::string_view text) {
    return strings::percentDecodeForm(text);
}

Value CommonMethod::encapsulationReqContentWithParam(const Value& param) {
    const Value& reqContent = param["ReqContent"];
    Value special = Value::dictionary();
    setIfPresent(special, "propertyValueList", param["data"]);
    setIfPresent(special, "invokeType", reqContent["special"]["invokeType"]);
    Value envelope = Value::dictionary();
    setIfPresent(envelope, "common", reqContent["common"]);
    envelope.set("special", special);
    return envelope;
}

Value CommonMethod::encapsulationReqContentWithParam(const Value& param, std::int64_t invokeType) {
    const Value& reqContent = param["ReqContent"];
    Value special =
        reqContent["special"].isDictionary() ? reqContent["special"] : Value::dictionary();
    special.set("invokeType", invokeType);
    setIfPresent(special, "propertyValueList", param["propertyValueList"]);
    Value envelope = Value::dictionary();
    setIfPresent(envelope, "common", reqContent["common"]);
    envelope.set("special", special);
    return envelope;
}

std::string CommonMethod::URLForGetOrderList(const std::string& customerId, int page, int pageSize,
                                             std::int64_t timestamp, int status) {
    return orderService() + "?dataType=getOrderList&customerId=" + q(customerId) +
           "&page=" + std::to_string(page) + "&pageSize=" + std::to_string(pageSize) +
           "&timestamp=" + std::to_string(timestamp) + "&status=" + std::to_string(status);
}

std::string CommonMethod::URLForGetUserMessageList(const std::string& customerId,
                                                   const std::string& unitId,
                                                   const std::string& userId,
                                                   std::int64_t timestamp, int pageSize,
                                                   int displayIndexLast) {
    return orderService() + "?dataType=GetUserMessageList&customerId=" + q(customerId) +
           "&unitId=" + q(unitId) + "&userId=" + q(userId) +
           "&timestamp=" + std::to_string(timestamp) + "&pageSize=" + std::to_string(pageSize) +
           "&displayIndexLast=" + std::to_string(displayIndexLast);
}

std::string CommonMethod::URLForSubmitUserMessage(const std::string& customerId,
                                                  const std::string& unitId,
                                                  const std::string& userId) {
    return orderService() + "?dataType=SetUserMessageData&customerId=" + q(customerId) +
           "&unitId=" + q(unitId) + "&userId=" + q(userId) + "&";
}

std::string CommonMethod::URLForServiceWithAction(const std::string& action,
                                                  const Value& specialParam) {
    AppManager& manager = AppManager::instance();
    Value common = manager.common().isDictionary() ? manager.common() : Value::dictionary();
    common.set("customerId", manager.customerID());
    Value envelope = Value::dictionary({{"common", common}, {"special", specialParam}});
    std::string url = ProjectAPI::fillPattern(
        "%@OnlineShopping/data/Data.aspx?action=%@&ReqContent=%@",
        {platform::Settings::instance().string("shopBaseURL"), q(action), q(envelope.toJSON())});
    // The whole-URL escape leaves the value escapes above as they are.
    return strings::percentEscape(url);
}

void CommonMethod::sendWithPostMethod(const std::string& url, const Value& requestData,
                                      const std::function<void()>& success,
                                      const std::function<void()>& failed) {
    const std::string json = requestData.toJSON();
    const platform::URLRequest request =
        KexIOSLib::network::POSTRequestForURL(url, platform::Bytes(json.begin(), json.end()));
    // The blocking client turns this thread's run loop while it waits, so on the main thread
    // the screens go on drawing until the reply or the request's time-out.
    KexIOSLib::network::HttpClientSyn client;
    const std::optional<Value> reply = client.sendRequestForJSONResponse(request);
    const bool accepted = reply && reply->isDictionary() && (*reply)["Code"].isString() &&
                          *(*reply)["Code"].string() == "200";
    if (accepted) {
        if (success) success();
    } else if (failed) {
        failed();
    }
}

void CommonMethod::commitDeviceToken() {
    Value special = Value::dictionary(
        {{"deviceToken", AppManager::instance().deviceToken().value_or(std::string())}});
    std::string url = URLForServiceWithAction("setIOSDeviceToken", special);
    platform::log("call remote service at: '" + url + "'");
    platform::URLConnection::Result result =
        platform::URLConnection::sendSynchronousRequest(platform::URLRequest(url));
    if (result.error) {
        platform::log("Failed to commit deviceToken, error = '" + result.error->description + "'");
        return;
    }
    std::string body(result.data.begin(), result.data.end());
    platform::debugLog(tpvlib::TpvLogRedactor::redactSecrets("Response " + body));
    if (Value::fromJSON(body))
        platform::debugLog(tpvlib::TpvLogRedactor::redactSecrets(
            "Suacceeded to commit deviceToken, respones = " + body));
    else
        platform::log("Failed to commit deviceToken");
}

}  // namespace application
