#pragma once
// WXApi: stand-in for the chat-sharing SDK. The real SDK hands a request to the chat app on the
// phone; nothing on this machine can receive one, so the chat app counts as not installed and
// every request is refused: the screens take their not-installed road. Registration, the
// installed question and every request are answered from a small state and recorded, and
// nothing leaves the process.
//
// Tests may declare a receiver present (setInstalled(true)); they then read what would have
// been handed over from sentRequests(). A request is accepted (sendReq answers true) only when
// an app id is registered, a receiver is declared and the request respects the SDK's limits
// (title at most 512 bytes, description at most 1 KB, thumbnail at most 32 KB, extension file
// data at most 10 MB); a refused request is recorded too, with its answer. Thread-safe.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/services/WXApiObject.h"

namespace platform {

class WXApi {
  public:
    static constexpr std::size_t kMaxTitleBytes = 512;
    static constexpr std::size_t kMaxDescriptionBytes = 1024;
    static constexpr std::size_t kMaxThumbBytes = 32 * 1024;
    static constexpr std::size_t kMaxFileDataBytes = 10 * 1024 * 1024;

    // False for an empty id.
    static bool registerApp(const std::string& appId);
    static std::string registeredAppId();
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    static bool sendReq(const SendMessageToWXReq& request);
    // The chat app calling back with the outcome; true when the URL's scheme is the registered
    // app id (the only callbacks the SDK answers).
    static bool handleOpenURL(const std::string& url);
    // The same, handing the answer the callback carries to the delegate (when given): a
    // send-message response whose errCode is the URL's "errCode" parameter (0 without one).
    static bool handleOpenURL(const std::string& url, WXApiDelegate* delegate);

    // ---- What tests set and read ----
    struct SentRequest {
        SendMessageToWXReq request;
        bool accepted = false;
    };
    static void setInstalled(bool installed);
    static std::vector<SentRequest> sentRequests();
    static std::vector<std::string> handledURLs();
    // Unregistered, not installed, nothing recorded.
    static void reset();
};

}  // namespace platform
