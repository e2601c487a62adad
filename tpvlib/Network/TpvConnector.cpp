#include "tpvlib/Network/TpvConnector.h"

#include <cstdio>

#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/uikit/UIApplication.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Network/TpvLogRedactor.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

// Every connector line goes through the redactor: bodies and URLs may carry password digests.
#define CONNECTOR_LOG(text)                         \
    ::tpvlib::TpvDebugLogOutput::instance().output( \
        __FILE__, __LINE__, "%s", ::tpvlib::TpvLogRedactor::redactSecrets(text).c_str())

namespace tpvlib {
namespace {

namespace strings = platform::strings;

// Any address that no server answers: ".invalid" never resolves.
constexpr const char* kWakeUpAddress = "http://gprs-wakeup.invalid/";

// The indicator is switched, not counted: the first connector to stop hides it.
void setNetworkActivityIndicatorVisible(bool visible) {
    platform::ui::UIApplication::sharedApplication().setNetworkActivityIndicatorVisible(visible);
}

// The connector's own banners: error type, below the navigation bar.
void showErrorBanner(const char* textKey) {
    TpvUIUtils::showNotificationOnTopWithMsg(TpvTextPool::localizedStringForKey(textKey), 3, true);
}

std::string multipartContentType() {
    return std::string("multipart/form-data; boundary=") + TpvConnector::kFormBoundary;
}

std::optional<std::string> bodyAsLogText(const platform::Bytes& body) {
    // Checked in place: a picture's bytes are never copied just to be turned away.
    std::string_view view(reinterpret_cast<const char*>(body.data()), body.size());
    if (!strings::isValidUTF8(view)) return std::nullopt;
    return strings::replaceAll(view, "\n", "^||^");
}

std::string statusLogLine(int status) {
    const char* format;
    switch (status) {
        case 304:
            format = "Not Modified: there was no new data to return. Error code: %d. Reason: %s";
            break;
        case 400:
            format =
                "Bad Request: your request is invalid, and we'll return an error message that "
                "tells you why. This is the status code returned if you've exceeded the rate "
                "limit. Error code: %d. Reason: %s";
            break;
        case 401:
            format =
                "Not Authorized: either you need to provide authentication credentials, or the "
                "credentials provided aren't valid. Error code: %d. Reason: %s";
            break;
        case 403:
            format =
                "Forbidden: we understand your request, but are refusing to fulfill it.  An "
                "accompanying error message should explain why. Error code: %d. Reason: %s";
            break;
        case 404:
            format =
                "Not Found: either you're requesting an invalid URI or the resource in question "
                "doesn't exist. Error code: %d. Reason: %s";
            break;
        case 500:
            format = "Internal Server Error: we did something wrong. Error code: %d. Reason: %s";
            break;
        case 501:
            format = "Invalid url parameters. Error code: %d. Reason: %s";
            break;
        case 502:
            format =
                "Bad Gateway: returned if server is down or being upgraded. Error code: %d. "
                "Reaso: %s";
            break;
        case 503:
            format =
                "Service Unavailable: the server are up, but are overloaded with requests.  Try "
                "again later. Error code: %d. Reason: %s";
            break;
        default:
            format = "Server responsed with error. Error code: %d. Reason: %s";
            break;
    }
    std::string reason = platform::HTTPURLResponse::localizedStringForStatusCode(status);
    int needed = std::snprintf(nullptr, 0, format, status, reason.c_str());
    std::string line(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, status, reason.c_str());
    line.resize(static_cast<std::size_t>(needed));
    return line;
}

}  // namespace

// Receives the URL connection's reports. It holds the connector, so a connector nobody else
// keeps lives until its exchange ends; reports of a connection the connector has dropped are
// ignored.
class TpvConnector::Listener : public platform::URLConnectionDelegate {
  public:
    explicit Listener(std::shared_ptr<TpvConnector> owner) : owner_(std::move(owner)) {}

    void didReceiveResponse(platform::URLConnection& connection,
                            const platform::HTTPURLResponse& response) override {
        if (!current(connection)) return;
        owner_->statusCode_ = response.statusCode();
        owner_->receivedData_.clear();
    }
    void didReceiveData(platform::URLConnection& connection, const platform::Bytes& data) override {
        if (!current(connection)) return;
        owner_->receivedData_.insert(owner_->receivedData_.end(), data.begin(), data.end());
    }
    void didFinishLoading(platform::URLConnection& connection) override {
        if (!current(connection)) return;
        std::shared_ptr<TpvConnector> owner = owner_;
        owner->connectionFinish();
        owner->connectionStopHandler();
    }
    void didFailWithError(platform::URLConnection& connection,
                          const platform::URLError& error) override {
        if (!current(connection)) return;
        std::shared_ptr<TpvConnector> owner = owner_;
        owner->connectionDidFailWithError(error);
        owner->connectionStopHandler();
    }

  private:
    bool current(const platform::URLConnection& connection) const {
        return owner_->conn_.get() == &connection;
    }
    std::shared_ptr<TpvConnector> owner_;
};

std::shared_ptr<TpvConnector> TpvConnector::create(std::shared_ptr<TpvConnectorDelegate> delegate,
                                                   std::int32_t interactionContentType) {
    return std::make_shared<TpvConnector>(std::move(delegate), interactionContentType);
}

TpvConnector::TpvConnector(std::shared_ptr<TpvConnectorDelegate> delegate,
                           std::int32_t interactionContentType)
    : delegate_(std::move(delegate)), interactionContentType_(interactionContentType) {}

TpvConnector::~TpvConnector() {
    if (connectionTimer_) connectionTimer_->invalidate();
}

void TpvConnector::setDelegate(std::shared_ptr<TpvConnectorDelegate> delegate) {
    delegate_ = std::move(delegate);
}

void TpvConnector::prepare() {
    setNetworkActivityIndicatorVisible(true);
    requestUrl_.clear();
    statusCode_ = 0;
    conn_.reset();
    receivedData_ = platform::Bytes();
    if (connectionTimer_ && connectionTimer_->isValid()) connectionTimer_->invalidate();
}

void TpvConnector::asyncGet(const std::string& url, bool showAlertMsg) {
    if (url.empty()) return;
    if (conn_) {
        setNetworkActivityIndicatorVisible(true);
        if (auto d = delegate_) d->connectStarted(requestUrl_, interactionContentType_);
        return;
    }
    showAlertMsg_ = showAlertMsg;
    prepare();
    requestUrl_ = url;
    if (auto d = delegate_) {
        d->connectStarted(requestUrl_, interactionContentType_);
        if (d->implementsSaveShowAlertFlag()) d->saveShowAlertFlag(showAlertMsg_);
    }
    getMethod_ = true;
    platform::URLRequest request(strings::percentEscape(url), kTimeoutInterval);
    conn_ = platform::URLConnection::create(std::move(request),
                                            std::make_shared<Listener>(shared_from_this()));
    conn_->start();
    connectionTimer_ = platform::Timer::scheduled(
        kBannerTimeInterval, false,
        [self = shared_from_this()](platform::Timer&) { self->asyncTimeoutHandler(); });
    running_ = true;
}

void TpvConnector::asyncTimeoutHandler() {
    if (running_ && showAlertMsg_) showErrorBanner("timeoutMsg");
}

void TpvConnector::post(const std::string& url, const platform::Bytes& data) {
    startPost(url, data, true);
}

void TpvConnector::postImageWithUrl(const std::string& url, const platform::Bytes& data) {
    startPost(url, data, false);
}

void TpvConnector::startPost(const std::string& url, const platform::Bytes& data, bool json) {
    if (url.empty() || conn_) return;
    prepare();
    requestUrl_ = url;
    if (auto d = delegate_) d->connectStarted(requestUrl_, interactionContentType_);
    postParam_ = bodyAsLogText(data);

    platform::URLRequest request(strings::percentEscape(url), kTimeoutInterval);
    request.setHTTPMethod("POST");
    if (json) {
        request.setValue("application/json", "Accept");
        request.setValue("application/json", "Content-Type");
    } else {
        request.setValue(multipartContentType(), "Content-Type");
    }
    request.setValue(std::to_string(data.size()), "Content-Length");
    request.setHTTPBody(data);
    conn_ = platform::URLConnection::create(std::move(request),
                                            std::make_shared<Listener>(shared_from_this()));
    conn_->start();
    setNetworkActivityIndicatorVisible(true);
}

void TpvConnector::connectionFinish() {
    platform::Bytes data = receivedData_;
    parserResponse(data, nullptr, showAlertMsg_, false);
}

void TpvConnector::connectionStopHandler() {
    if (conn_) {
        // Keep the connection alive through its own cancel: this may run inside its report.
        std::shared_ptr<platform::URLConnection> connection = std::move(conn_);
        connection->cancel();
    }
    if (connectionTimer_ && connectionTimer_->isValid()) connectionTimer_->invalidate();
    running_ = false;
    setNetworkActivityIndicatorVisible(false);
}

void TpvConnector::parserResponse(const platform::Bytes& data, const platform::URLError* error,
                                  bool showAlertMsg, bool sync) {
    (void)showAlertMsg;
    traceLogIfNecessary(error);
    if (statusCode_ == 200) {
        if (!data.empty()) {
            if (auto d = delegate_) d->connectDone(data, requestUrl_, interactionContentType_);
        } else {
            handleNoResponseStatus(statusCode_);
        }
        if (!sync) releaseResource();
        return;
    }
    CONNECTOR_LOG(statusLogLine(statusCode_));
    showConnectionErrorMsgAndReleaseResource(nullptr);
}

void TpvConnector::handleNoResponseStatus(int statusCode) {
    (void)statusCode;
    if (auto d = delegate_) d->connectFailed(std::nullopt, requestUrl_, interactionContentType_);
    if (getMethod_) {
        CONNECTOR_LOG("GET method url: " + loggedUrl() + ", no response xml content");
    } else {
        CONNECTOR_LOG("POST method param: " + postParam_.value_or("(null)") +
                      ", no response xml content");
    }
}

void TpvConnector::showConnectionErrorMsgAndReleaseResource(const platform::URLError* error) {
    // The user's message is the delegate's choice; the connector passes no text.
    if (auto d = delegate_) {
        d->connectFailed(error ? std::optional<platform::URLError>(*error) : std::nullopt,
                         requestUrl_, interactionContentType_);
    }
    releaseResource();
}

void TpvConnector::releaseResource() { delegate_.reset(); }

void TpvConnector::traceLogIfNecessary(const platform::URLError* error) {
    if (statusCode_ != 200) {
        if (getMethod_) {
            CONNECTOR_LOG("GET method url: " + loggedUrl() +
                          ", http response code: " + std::to_string(statusCode_));
        } else {
            CONNECTOR_LOG("POST method param: " + postParam_.value_or("(null)") +
                          ", http response code: " + std::to_string(statusCode_));
        }
    }
    if (error) {
        CONNECTOR_LOG("Connection error: Error: " + error->description + " " +
                      loggedFailingUrl(error->failingURL) +
                      ", error code:" + std::to_string(error->code));
    }
}

void TpvConnector::connectionDidFailWithError(const platform::URLError& error) {
    traceLogIfNecessary(&error);
    if (auto d = delegate_) {
        if (d->implementsParserConnectionError()) d->parserConnectionError(error);
        d->connectFailed(error, requestUrl_, interactionContentType_);
    }
    if (showAlertMsg_) showErrorBanner("networkUnstableMsg");
    releaseResource();
}

void TpvConnector::cancelConnection() {
    connectionStopHandler();
    if (auto d = delegate_) d->connectCancelled(requestUrl_, interactionContentType_);
}

std::optional<platform::Bytes> TpvConnector::syncPostParamDic(const std::string& url,
                                                              const platform::Value& paramDic) {
    if (url.empty()) return std::nullopt;
    return sendBlockingPost(url, assembleContentData(paramDic));
}

std::optional<platform::Bytes> TpvConnector::syncPostData(const std::string& url,
                                                          const platform::Bytes& data) {
    if (url.empty()) return std::nullopt;
    return sendBlockingPost(url, data);
}

std::optional<platform::Bytes> TpvConnector::sendBlockingPost(const std::string& url,
                                                              const platform::Bytes& body) {
    postParam_ = bodyAsLogText(body);
    platform::URLRequest request(strings::percentEscape(url), kTimeoutInterval);
    request.setHTTPMethod("POST");
    request.setValue(multipartContentType(), "Content-Type");
    request.setValue(std::to_string(body.size()), "Content-Length");
    request.setHTTPBody(body);
    platform::URLConnection::Result result =
        platform::URLConnection::sendSynchronousRequest(request);
    int status = result.response ? result.response->statusCode() : 0;
    handleBlockingResult(status, result.data, result.error ? &*result.error : nullptr);
    if (status != 200) return std::nullopt;
    return std::move(result.data);
}

std::optional<platform::Bytes> TpvConnector::syncGet(const std::string& url) {
    if (url.empty()) return std::nullopt;
    getMethod_ = true;
    requestUrl_ = url;
    platform::URLRequest request(url, kTimeoutInterval);
    std::weak_ptr<TpvConnector> weak = weak_from_this();
    platform::Timer::scheduled(kBannerTimeInterval, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->syncTimeoutHandler();
    });
    platform::URLConnection::Result result =
        platform::URLConnection::sendSynchronousRequest(request);
    int status = result.response ? result.response->statusCode() : 0;
    handleBlockingResult(status, result.data, result.error ? &*result.error : nullptr);
    syncConnectionDone_ = true;
    if (status != 200) return std::nullopt;
    return std::move(result.data);
}

void TpvConnector::syncTimeoutHandler() {
    if (syncConnectionDone_) return;
    // Banners belong to the main thread; blocking sends usually run elsewhere.
    platform::RunLoop::main().post([] { showErrorBanner("timeoutMsg"); });
}

void TpvConnector::handleBlockingResult(int statusCode, const platform::Bytes& data,
                                        const platform::URLError* error) {
    statusCode_ = statusCode;
    parserResponse(data, error, showAlertMsg_, true);
}

void TpvConnector::activeGPRSThread() {
    platform::URLConnection::sendSynchronousRequest(platform::URLRequest(kWakeUpAddress));
}

std::string TpvConnector::convertParaToHttpBodyStr(const platform::Value& paramDic) {
    std::string body;
    const platform::Dictionary* entries = paramDic.dictionaryEntries();
    if (!entries) return body;
    for (const auto& [key, value] : *entries) {
        body += "--";
        body += kFormBoundary;
        body += "\nContent-Disposition: form-data; name=\"";
        body += key;
        body += "\"\n\n";
        body += value.stringValue();
        body += "\n";
    }
    return body;
}

platform::Bytes TpvConnector::assembleContentData(const platform::Value& paramDic) {
    // Text that is not UTF-8 is repaired rather than refused.
    std::string text = strings::sanitizeUTF8(convertParaToHttpBodyStr(paramDic));
    text += "\n--";
    text += kFormBoundary;
    text += "--\n";
    return platform::Bytes(text.begin(), text.end());
}

std::string TpvConnector::loggedUrl() const {
    if (withholdsUrl_) return "(address withheld)";
    // An address of megabytes is logged by its start: cut before it is masked and decoded.
    const std::string masked = platform::logSafeText(requestUrl_);
    std::optional<std::string> decoded = strings::percentDecode(masked);
    return decoded ? *decoded : masked;
}

std::string TpvConnector::loggedFailingUrl(const std::string& url) const {
    return withholdsUrl_ ? "(address withheld)" : url;
}

}  // namespace tpvlib
