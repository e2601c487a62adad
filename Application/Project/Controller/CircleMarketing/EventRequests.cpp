/*
 * Puts together addresses and bodies for EventService calls. A GET carries its parameters in the
 * address, from eventSpecial through eventGetURL; a POST pairs the bare address of eventPostURL
 * with the JSON body of eventEnvelope.
 */
#include "Application/Project/Controller/CircleMarketing/EventRequests.h"

#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "platform/foundation/Settings.h"

namespace application {

namespace {

// Read from the settings on each call, so a changed base applies from the next request on.
std::string baseURL() { return platform::Settings::instance().string("appServerBaseURL"); }

}  // namespace

platform::Value eventSpecial(
    std::initializer_list<std::pair<const std::string, platform::Value>> entries) {
    platform::Value special =
        platform::Value::dictionary({{ProjectAPI::kApiURLKey, baseURL()},
                                     {ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern}});
    // Set after the URL keys, so an entry with one of those keys would replace its value.
    for (const auto& [key, value] : entries) special.set(key, value);
    return special;
}

std::string eventGetURL(const std::string& method, platform::Value special) {
    return ProjectAPI::getRequestURL("EventService", method, AppManager::instance().common(),
                                     &special);
}

std::string eventPostURL(const std::string& method) {
    // The slash is added here, so the base should end without one.
    return baseURL() + "/EventService/" + method;
}

std::string eventEnvelope(const platform::Value& special) {
    platform::Value body = platform::Value::dictionary();
    const platform::Value& common = AppManager::instance().common();
    // With no common parameters the key is left out instead of being sent as null.
    if (!common.isNull()) body.set("common", common);
    body.set("special", special);
    return body.toJSON();
}

}  // namespace application
