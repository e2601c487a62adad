#pragma once
// VocenHttpRequest: one of the kit's HTTP requests to the messaging portal, as it travels
// through the hub's request queue and back to the portal client. The tag is the message type
// the portal client chose; the user information is the caller's dictionary, returned as given.
// When the exchange ends the request carries the status and body (or the error), and for a
// download the path its body was written to (a download's body is not kept in memory).
//
// VocenMHttpHandler is what the portal client implements to hear about completions; the hub
// calls it on the kit's thread with flag 1 (finished: any HTTP status) or 0 (failed: no
// answer, time-out, or a download that could not be written).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/Value.h"

namespace vocen {

class VocenMessage;
class VocenProgressDelegate;
struct VocenHttpRequest;

// What a media download started by the application (or a picture upload) carries besides its
// user information: the message whose file is fetched (or sent) and the application's progress
// listener (null when none was given). The entries keep the names of the details dictionary
// they stand for.
struct VocenDownloadDetails {
    std::shared_ptr<VocenMessage> vocen_message;
    std::shared_ptr<VocenProgressDelegate> vocen_download_delegate;
};

// Hears the bytes of a download as they arrive (on the kit's thread): received so far, and the
// length the server announced (-1 when it announced none).
class VocenHttpProgressListener {
  public:
    virtual ~VocenHttpProgressListener() = default;
    virtual void requestDidReceiveBytes(const VocenHttpRequest& request, std::int64_t received,
                                        std::int64_t expected) = 0;
};

struct VocenHttpRequest {
    int tag = 0;
    platform::Value userInfo;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    platform::Bytes body;                                      // as sent
    // A download's destination (the request's user-name field in the original design).
    std::string username;
    std::shared_ptr<VocenDownloadDetails> details;
    std::weak_ptr<VocenHttpProgressListener> progressListener;
    // Bounds of the answer: decoded bytes and the whole exchange's seconds.
    std::int64_t maximumBodyBytes = platform::caps::kPortalAnswerBytes;
    double exchangeDeadline = platform::caps::kPortalAnswerDeadline;

    std::optional<int> statusCode;
    platform::Bytes responseData;
    std::string error;
};

class VocenMHttpHandler {
  public:
    virtual ~VocenMHttpHandler() = default;
    virtual void messageHandleCenter(int messageType, const VocenHttpRequest& request,
                                     int flag) = 0;
};

void setVocenHttpHandler(std::shared_ptr<VocenMHttpHandler> handler);
std::shared_ptr<VocenMHttpHandler> vocenHttpHandler();

}  // namespace vocen
