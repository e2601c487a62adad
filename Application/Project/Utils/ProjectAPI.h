#pragma once
// ProjectAPI: builds the GET URL of an application-server call from a service, a method and
// the two halves of the request envelope, {"common": ..., "special": ...}, and the URLs of the
// two HTML5 profile pages. Holds a copy of the common dictionary for whoever asks.
//
// The envelope's JSON travels as the query value of "ReqContent" and is percent-encoded as a
// query value here, so that user text holding "&", "+", "#" or "%" reaches the server intact;
// the connector's escaping of the whole URL then leaves those escapes single.

#include <string>

#include "platform/foundation/Value.h"

namespace application {

class ProjectAPI {
  public:
    // Keys of the special dictionary that are not parameters: the base URL and the pattern.
    static constexpr const char* kApiURLKey = "keyApiURL";
    static constexpr const char* kApiPrefixKey = "keyApiPrefix";
    // The pattern every screen passes: base/Service/Method?ReqContent=JSON.
    static constexpr const char* kReqContentPattern = "%@/%@/%@?ReqContent=%@";

    static ProjectAPI& getInstance();

    void setCommon(platform::Value common) { common_ = std::move(common); }
    const platform::Value& getCommon() const { return common_; }

    // Takes kApiURLKey and kApiPrefixKey out of `special` (the caller sees them gone) and fills
    // the pattern with the base URL, the service, the method and the envelope's JSON (nothing
    // in its place unless both halves are given). Absent halves are left out of the envelope.
    static std::string getRequestURL(const std::string& service, const std::string& apiName,
                                     const platform::Value& common, platform::Value* special);

    // The user-search page and the editable profile page for an envelope made by the screen.
    static std::string loadUserSearchHTML5ViewWithParam(const platform::Value& envelope);
    static std::string loadUserInfoCanEditHTML5VuewWithParam(const platform::Value& envelope);

    // Fills each "%@" of the pattern with the next argument ("%%" stands for "%").
    static std::string fillPattern(const std::string& pattern,
                                   std::initializer_list<std::string> arguments);

  private:
    ProjectAPI() = default;
    platform::Value common_;
};

}  // namespace application
