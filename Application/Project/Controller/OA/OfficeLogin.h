#pragma once
// OfficeLogin: the office system's login request and reply, shared by the login form and the
// portal, and the portal's page address.
//
// The office system reads the login from query parameters of a GET, so the user name and the
// password travel in the address. Each value is percent-encoded as a query value (a "&", "#",
// "+" or "%" in a password cannot change the query), an https office address stays https, and
// "http://" is put only in front of an address that names no scheme. The address is never
// written to a log: the connector is told to withhold it, and nothing here logs it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace tpvlib {
class TpvRootViewController;
}

namespace application {

class OfficeLogin {
  public:
    // The office base address: AppManager's oaUrl, else the "officeBaseURL" setting; with
    // "http://" in front when it names no scheme.
    static std::string baseAddress();
    static std::string withScheme(const std::string& address);
    // "<base>/client.do?method=login&clienttype=Webclient&loginid=<user>&password=<password>"
    static std::string loginURL(const std::string& user, const std::string& password);
    // "<base>/home.do?sessionkey=<key>", escaped for loading.
    static std::string portalURL(const std::optional<std::string>& sessionKey);
    // Sends the login for the screen (content type OA_LOGIN_TY) through its connectors.
    static void send(tpvlib::TpvRootViewController& screen, const std::string& user,
                     const std::string& password);

    // The reply: a JSON object, or nothing when the body is not JSON (the office system's page).
    static std::optional<platform::Value> jsonReply(const platform::Bytes& data);
    // The reply's "sessionkey" when it is a text; nothing otherwise.
    static std::optional<std::string> sessionKey(const platform::Value& reply);
};

}  // namespace application
