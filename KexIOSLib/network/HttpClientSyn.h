#pragma once
// HttpClientSyn: blocking HTTP for callers that want a reply body in hand. Each exchange runs
// on the calling thread's run loop, which the client turns in 0.5 s slices until the exchange
// ends, so the thread's other run-loop work (timers, other connections, screens on the main
// thread) goes on meanwhile; the same client must not be used again from within that work.
//
// A reply of any HTTP status gives its body (callers read lastStatusCode() when they care);
// only a failure gives nullopt: no connection (error domain "TrelNetwork", code 1), a network
// failure, a time-out or an untrusted certificate (the platform's error, in lastError()).
// Header fields set on the client go out on the requests it builds itself (getFromURL,
// postData), not on requests handed to sendRequest().
//
// One exchange at a time per client. The thread must have a run loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"

namespace platform {
class URLConnection;
}

namespace KexIOSLib::network {

inline constexpr const char* kTrelNetworkErrorDomain = "TrelNetwork";

class HttpClientSyn {
  public:
    HttpClientSyn();
    ~HttpClientSyn();
    HttpClientSyn(const HttpClientSyn&) = delete;
    HttpClientSyn& operator=(const HttpClientSyn&) = delete;

    void setValue(const std::string& value, const std::string& httpHeader);
    void removeHttpHeader(const std::string& httpHeader);
    void removeAllHttpHeaders();

    std::optional<platform::Bytes> getFromURL(const std::string& url);
    std::optional<platform::Bytes> postData(const std::optional<platform::Bytes>& data,
                                            const std::string& url);
    std::optional<platform::Bytes> sendRequest(const platform::URLRequest& request);
    // The reply decoded as JSON; nullopt for a failure, an empty body or a body that is not
    // JSON (logged).
    std::optional<platform::Value> sendRequestForJSONResponse(const platform::URLRequest& request);

    const std::optional<platform::URLError>& lastError() const { return error_; }
    int lastStatusCode() const { return lastStatusCode_; }

    // The request getFromURL() and postData() send: 60 s, the method, the client's fields.
    platform::URLRequest requestForURL(const std::string& url, const std::string& method) const;

  private:
    class Listener;
    void connect(const platform::URLRequest& request);
    void waitForFinishingLoading();
    std::optional<platform::Bytes> dataToReturn();
    void stopWithError(std::optional<platform::URLError> error);

    std::shared_ptr<platform::URLConnection> connection_;
    std::shared_ptr<Listener> listener_;
    std::optional<platform::URLError> error_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<platform::Bytes> buffer_;
    int lastStatusCode_ = 0;
};

}  // namespace KexIOSLib::network
