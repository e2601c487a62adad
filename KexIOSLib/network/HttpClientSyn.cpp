#include "KexIOSLib/network/HttpClientSyn.h"

#include <algorithm>

#include "KexIOSLib/network/KxlNetworkLog.h"
#include "KexIOSLib/network/KxlURLRequest.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"

namespace KexIOSLib::network {

using platform::URLConnection;
using platform::URLError;

namespace {

constexpr double kWaitSlice = 0.5;
constexpr std::size_t kInitialCapacity = 256;

bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// The connection's delegate: reports into the client while it waits. The client outlives every
// report (it waits for the last one, and cancels the connection when destroyed first).
class HttpClientSyn::Listener : public platform::URLConnectionDelegate {
  public:
    explicit Listener(HttpClientSyn* client) : client_(client) {}
    void detach() { client_ = nullptr; }

    void didReceiveResponse(URLConnection&, const platform::HTTPURLResponse& response) override {
        if (client_) client_->lastStatusCode_ = response.statusCode();
    }
    void didReceiveData(URLConnection&, const platform::Bytes& data) override {
        if (client_ && client_->buffer_) {
            client_->buffer_->insert(client_->buffer_->end(), data.begin(), data.end());
        }
    }
    void didFinishLoading(URLConnection&) override {
        if (client_) client_->stopWithError(std::nullopt);
    }
    void didFailWithError(URLConnection&, const URLError& error) override {
        if (!client_) return;
        KXL_LOG_ERROR("Failed with error \"" + error.description + "\"");
        client_->stopWithError(error);
    }

  private:
    HttpClientSyn* client_;
};

HttpClientSyn::HttpClientSyn() = default;

HttpClientSyn::~HttpClientSyn() {
    if (listener_) listener_->detach();
    if (connection_) connection_->cancel();
}

void HttpClientSyn::setValue(const std::string& value, const std::string& httpHeader) {
    for (auto& field : headers_) {
        if (sameName(field.first, httpHeader)) {
            field.second = value;
            return;
        }
    }
    headers_.emplace_back(httpHeader, value);
}

void HttpClientSyn::removeHttpHeader(const std::string& httpHeader) {
    std::erase_if(headers_, [&](const auto& field) { return sameName(field.first, httpHeader); });
}

void HttpClientSyn::removeAllHttpHeaders() { headers_.clear(); }

platform::URLRequest HttpClientSyn::requestForURL(const std::string& url,
                                                  const std::string& method) const {
    platform::URLRequest request(url, kShortTimeout);
    request.setHTTPMethod(method);
    for (const auto& [name, value] : headers_) request.setValue(value, name);
    return request;
}

std::optional<platform::Bytes> HttpClientSyn::getFromURL(const std::string& url) {
    return sendRequest(requestForURL(url, "GET"));
}

std::optional<platform::Bytes> HttpClientSyn::postData(const std::optional<platform::Bytes>& data,
                                                       const std::string& url) {
    platform::URLRequest request = requestForURL(url, "POST");
    if (data) request.setHTTPBody(*data);
    return sendRequest(request);
}

std::optional<platform::Bytes> HttpClientSyn::sendRequest(const platform::URLRequest& request) {
    connect(request);
    waitForFinishingLoading();
    return dataToReturn();
}

std::optional<platform::Value> HttpClientSyn::sendRequestForJSONResponse(
    const platform::URLRequest& request) {
    std::optional<platform::Bytes> body = sendRequest(request);
    if (!body || body->empty()) return std::nullopt;
    const std::string text(body->begin(), body->end());
    std::string error;
    std::optional<platform::Value> decoded = platform::Value::fromJSON(text, &error);
    if (!decoded) {
        KXL_LOG_ERROR("Failed to convert response to JSON values: " + error + ", " + text + " ");
    }
    return decoded;
}

void HttpClientSyn::connect(const platform::URLRequest& request) {
    error_.reset();
    lastStatusCode_ = 0;
    // An exchange of this client is still running (a call from within its own wait).
    if (buffer_) return;
    buffer_.emplace();
    buffer_->reserve(kInitialCapacity);
    if (request.url().empty()) {
        URLError error;
        error.domain = kTrelNetworkErrorDomain;
        error.code = 1;
        error.description = "The connection could not be created.";
        stopWithError(error);
        return;
    }
    listener_ = std::make_shared<Listener>(this);
    connection_ = URLConnection::create(request, listener_);
    connection_->start();
}

void HttpClientSyn::waitForFinishingLoading() {
    platform::RunLoop& loop = platform::RunLoop::current();
    while (connection_) {
        loop.runUntil([this] { return !connection_; }, kWaitSlice);
    }
}

std::optional<platform::Bytes> HttpClientSyn::dataToReturn() {
    std::optional<platform::Bytes> data = std::move(buffer_);
    buffer_.reset();
    if (error_) return std::nullopt;
    return data;
}

void HttpClientSyn::stopWithError(std::optional<URLError> error) {
    if (error) error_ = std::move(error);
    if (listener_) listener_->detach();
    listener_.reset();
    connection_.reset();
}

}  // namespace KexIOSLib::network
