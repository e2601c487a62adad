#include "Application/Project/Controller/OA/OfficeLogin.h"

#include <cctype>

#include "Application/Project/Utils/AppManager.h"
#include "DataStore/Parser/ContentType.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"
#include "tpvlib/Controllers/TpvRootViewController.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"

namespace application {

namespace strings = platform::strings;
using platform::Value;

namespace {

// "scheme://": letters first, then letters, digits, "+", "-" or ".".
bool namesScheme(const std::string& address) {
    const auto colon = address.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = address[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

}  // namespace

std::string OfficeLogin::withScheme(const std::string& address) {
    return namesScheme(address) ? address : "http://" + address;
}

std::string OfficeLogin::baseAddress() {
    const auto& oaUrl = AppManager::instance().oaUrl();
    const std::string base =
        oaUrl && !oaUrl->empty() ? *oaUrl : platform::Settings::instance().string("officeBaseURL");
    return withScheme(base);
}

std::string OfficeLogin::loginURL(const std::string& user, const std::string& password) {
    return baseAddress() + "/client.do?method=login&clienttype=Webclient&loginid=" +
           strings::percentEscapeComponent(user) +
           "&password=" + strings::percentEscapeComponent(password);
}

std::string OfficeLogin::portalURL(const std::optional<std::string>& sessionKey) {
    // The key is a query value too; the escaping for loading leaves its "%" escapes alone.
    return strings::percentEscape(baseAddress() + "/home.do?sessionkey=" +
                                  strings::percentEscapeComponent(sessionKey.value_or("")));
}

void OfficeLogin::send(tpvlib::TpvRootViewController& screen, const std::string& user,
                       const std::string& password) {
    const std::string url = loginURL(user, password);
    auto connector = screen.setupAsyncConnectorForUrl(url, datastore::OA_LOGIN_TY);
    connector->setWithholdsUrlFromLog(true);
    connector->fetchGets(url);
}

std::optional<Value> OfficeLogin::jsonReply(const platform::Bytes& data) {
    auto value =
        Value::fromJSON(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!value || !value->isDictionary()) return std::nullopt;
    return value;
}

std::optional<std::string> OfficeLogin::sessionKey(const Value& reply) {
    const Value& key = reply["sessionkey"];
    if (!key.isString()) return std::nullopt;
    return key.stringValue();
}

}  // namespace application
