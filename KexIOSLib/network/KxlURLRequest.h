#pragma once
// Request builders of the network helpers (the platform's default cache policy throughout).
// "For" builders wait 60 s, "To" builders 120 s. JSON bodies go out as given, with
// "Content-Type" "text/json" (or, for the WCF services, "Accept" and "Content-type"
// "application/json") and "Content-Length"; without data there is no body and no length.

#include <optional>
#include <string>

#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"

namespace KexIOSLib::network {

inline constexpr double kShortTimeout = 60;
inline constexpr double kLongTimeout = 120;

platform::URLRequest GETRequestForURL(const std::string& url);
platform::URLRequest POSTRequestForURL(const std::string& url);
platform::URLRequest POSTRequestForURL(const std::string& url,
                                       const std::optional<platform::Bytes>& jsonData);
platform::URLRequest GETRequestToURL(const std::string& url);
platform::URLRequest POSTRequestToURL(const std::string& url);
platform::URLRequest POSTRequestToURL(const std::string& url,
                                      const std::optional<platform::Bytes>& jsonData);
platform::URLRequest POSTRequestToWCFServiceAtURL(const std::string& url);
platform::URLRequest POSTRequestToWCFServiceAtURL(const std::string& url,
                                                  const std::optional<platform::Bytes>& jsonData);
// The method name is appended to the URL as one more path component.
platform::URLRequest POSTRequestToWCFServiceAtURL(const std::string& url, const std::string& method,
                                                  const std::optional<platform::Bytes>& jsonData);
// The parameter object written as JSON for the body (no body for an absent object).
platform::URLRequest POSTRequestToWCFServiceAtURLJSONParam(const std::string& url,
                                                           const std::string& method,
                                                           const platform::Value& param);

// "<method> '<url>' body[<body as UTF-8>]", or "<EMPTY BODY>" for the body when there is none.
std::string requestDescription(const platform::URLRequest& request);

}  // namespace KexIOSLib::network
