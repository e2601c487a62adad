#pragma once
// KxlHTTPURLConnection: one exchange whose body is wanted whatever happens: start() runs it on
// the calling thread's run loop, waitForResponse() turns the loop in 0.5 s slices until it has
// ended, and responseData() is whatever arrived (possibly empty; a failure is logged, not kept).
// Certificates are verified as everywhere. A second start() does nothing.

#include <memory>

#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"

namespace platform {
class URLConnection;
}

namespace KexIOSLib::network {

class KxlHTTPURLConnection {
  public:
    static platform::Bytes sendRequestSynchronizedly(const platform::URLRequest& request);

    explicit KxlHTTPURLConnection(platform::URLRequest request);
    ~KxlHTTPURLConnection();
    KxlHTTPURLConnection(const KxlHTTPURLConnection&) = delete;
    KxlHTTPURLConnection& operator=(const KxlHTTPURLConnection&) = delete;

    void start();
    void waitForResponse();
    const platform::Bytes& responseData() const { return data_; }
    // 0 while no reply has come.
    int responseStatusCode() const { return statusCode_; }
    bool isRunning() const { return running_; }

  private:
    class Listener;
    platform::URLRequest request_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<platform::URLConnection> connection_;
    platform::Bytes data_;
    int statusCode_ = 0;
    bool running_ = false;
    bool started_ = false;
};

}  // namespace KexIOSLib::network
