#include "Application/Project/Utils/ProjectAPI.h"

#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Strings.h"

using platform::Value;

namespace application {
namespace {

constexpr const char* kProfilePage =
    "/WebView/index.html?getDataApiName=UserProfile&submitDataApiName=UserProfile&ReqContent=";

}  // namespace

ProjectAPI& ProjectAPI::getInstance() {
    static ProjectAPI* shared = new ProjectAPI();
    return *shared;
}

std::string ProjectAPI::fillPattern(const std::string& pattern,
                                    std::initializer_list<std::string> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == '@') {
                if (next != arguments.end()) out += *next++;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string ProjectAPI::getRequestURL(const std::string& service, const std::string& apiName,
                                      const Value& common, Value* special) {
    std::string base;
    std::string pattern;
    if (special && special->isDictionary()) {
        base = (*special)[kApiURLKey].stringValue();
        pattern = (*special)[kApiPrefixKey].stringValue();
        special->remove(kApiURLKey);
        special->remove(kApiPrefixKey);
    }
    Value envelope = Value::dictionary();
    if (!common.isAbsent()) envelope.set("common", common);
    if (special && !special->isAbsent()) envelope.set("special", *special);
    std::string json;
    if (envelope.size() >= 2) json = platform::strings::percentEscapeComponent(envelope.toJSON());
    return fillPattern(pattern, {base, service, apiName, json});
}

std::string ProjectAPI::loadUserSearchHTML5ViewWithParam(const Value& envelope) {
    return fillPattern("%@/%@%@",
                       {platform::Settings::instance().string("appServerBaseURL"), kProfilePage,
                        CommonMethod::encodeURLWithURL(envelope.toJSON())});
}

std::string ProjectAPI::loadUserInfoCanEditHTML5VuewWithParam(const Value& envelope) {
    return fillPattern("%@/%@%@&appname=SAVE&specifiedUserID=5",
                       {platform::Settings::instance().string("appServerBaseURL"), kProfilePage,
                        CommonMethod::encodeURLWithURL(envelope.toJSON())});
}

}  // namespace application
