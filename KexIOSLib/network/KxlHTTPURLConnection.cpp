#include "KexIOSLib/network/KxlHTTPURLConnection.h"

#include "KexIOSLib/network/KxlNetworkLog.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"

namespace KexIOSLib::network {

using platform::URLConnection;

class KxlHTTPURLConnection::Listener : public platform::URLConnectionDelegate {
  public:
    explicit Listener(KxlHTTPURLConnection* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    void didReceiveResponse(URLConnection&, const platform::HTTPURLResponse& response) override {
        if (owner_) owner_->statusCode_ = response.statusCode();
    }
    void didReceiveData(URLConnection&, const platform::Bytes& data) override {
        if (owner_) owner_->data_.insert(owner_->data_.end(), data.begin(), data.end());
    }
    void didFinishLoading(URLConnection&) override {
        if (owner_) owner_->running_ = false;
    }
    void didFailWithError(URLConnection&, const platform::URLError& error) override {
        if (!owner_) return;
        KXL_LOG_ERROR("Failed with error \"" + error.description + "\"");
        owner_->running_ = false;
    }

  private:
    KxlHTTPURLConnection* owner_;
};

platform::Bytes KxlHTTPURLConnection::sendRequestSynchronizedly(
    const platform::URLRequest& request) {
    KxlHTTPURLConnection connection(request);
    connection.start();
    connection.waitForResponse();
    return connection.responseData();
}

KxlHTTPURLConnection::KxlHTTPURLConnection(platform::URLRequest request)
    : request_(std::move(request)) {}

KxlHTTPURLConnection::~KxlHTTPURLConnection() {
    if (listener_) listener_->detach();
    if (connection_) connection_->cancel();
}

void KxlHTTPURLConnection::start() {
    if (started_) return;
    started_ = true;
    data_.clear();
    running_ = true;
    listener_ = std::make_shared<Listener>(this);
    connection_ = URLConnection::create(request_, listener_);
    connection_->start();
}

void KxlHTTPURLConnection::waitForResponse() {
    platform::RunLoop& loop = platform::RunLoop::current();
    while (running_) loop.runUntil([this] { return !running_; }, 0.5);
}

}  // namespace KexIOSLib::network
