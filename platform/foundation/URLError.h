#pragma once
// URLError: why a URL exchange failed. The codes are the URL-loading error codes the rest of the
// system already tells apart (the connector logs them, screens pick their banners by them), in
// the "NSURLErrorDomain" domain. A reply with any HTTP status is not an error: it arrives as a
// response.

#include <string>

namespace platform {

struct URLError {
    static constexpr const char* kDomain = "NSURLErrorDomain";

    static constexpr int kUnknown = -1;
    static constexpr int kCancelled = -999;
    static constexpr int kBadURL = -1000;
    static constexpr int kTimedOut = -1001;
    static constexpr int kUnsupportedURL = -1002;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kNetworkConnectionLost = -1005;
    static constexpr int kHTTPTooManyRedirects = -1007;
    static constexpr int kNotConnectedToInternet = -1009;
    // A redirect from https to plain http: refused, never followed.
    static constexpr int kAppTransportSecurityRequiresSecureConnection = -1022;
    // The body passed the exchange's byte cap (announced or counted decoded).
    static constexpr int kDataLengthExceedsMaximum = -1103;
    static constexpr int kCannotDecodeContentData = -1016;
    // Any TLS failure, certificate problems included.
    static constexpr int kSecureConnectionFailed = -1200;

    int code = kUnknown;
    std::string domain = kDomain;
    // A sentence for people, like the platform's localized description.
    std::string description;
    // The URL of the exchange that failed (the one being loaded when a redirect was followed).
    std::string failingURL;
    // What the transport library said, for the debug log; never shown to users.
    std::string detail;

    // An error of the URL domain with the standard description of its code.
    static URLError make(int code, std::string failingURL = {}, std::string detail = {});
    static std::string descriptionForCode(int code);
};

}  // namespace platform
