#include "platform/foundation/URLError.h"

#include <utility>

namespace platform {

URLError URLError::make(int code, std::string failingURL, std::string detail) {
    URLError error;
    error.code = code;
    error.description = descriptionForCode(code);
    error.failingURL = std::move(failingURL);
    error.detail = std::move(detail);
    return error;
}

std::string URLError::descriptionForCode(int code) {
    switch (code) {
        case kCancelled:
            return "cancelled";
        case kBadURL:
            return "bad URL";
        case kTimedOut:
            return "The request timed out.";
        case kUnsupportedURL:
            return "unsupported URL";
        case kCannotFindHost:
            return "A server with the specified hostname could not be found.";
        case kCannotConnectToHost:
            return "Could not connect to the server.";
        case kNetworkConnectionLost:
            return "The network connection was lost.";
        case kHTTPTooManyRedirects:
            return "too many HTTP redirects";
        case kNotConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case kAppTransportSecurityRequiresSecureConnection:
            return "The resource could not be loaded because the App Transport Security policy "
                   "requires the use of a secure connection.";
        case kDataLengthExceedsMaximum:
            return "resource exceeds maximum size";
        case kCannotDecodeContentData:
            return "cannot decode raw data";
        case kSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be "
                   "made.";
        default:
            return "unknown error";
    }
}

}  // namespace platform
