#include "KexIOSLib/network/KxlURLDownload.h"

#include <filesystem>

#include "KexIOSLib/base/KxlNetworkNotification.h"
#include "KexIOSLib/network/HttpClientSyn.h"
#include "KexIOSLib/network/KxlNetworkLog.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"

namespace KexIOSLib::network {

using platform::URLConnection;
using platform::URLError;

namespace {

URLError requestError() {
    URLError error;
    error.domain = kTrelNetworkErrorDomain;
    error.code = 2;
    error.description = "The request cannot be made or handled.";
    return error;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The URL's last path component, without query or fragment, percent escapes decoded (as the
// platform names a URL's last component); nullopt for a malformed escape.
std::optional<std::string> lastPathComponent(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = path.find("://");
    if (scheme != std::string::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string raw = path.substr(path.find_last_of('/') + 1);
    std::string name;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            name += raw[i];
            continue;
        }
        if (i + 2 >= raw.size() || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0) {
            return std::nullopt;
        }
        name += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        i += 2;
    }
    return name;
}

bool supportedScheme(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

class KxlURLDownload::Listener : public platform::URLConnectionDelegate {
  public:
    explicit Listener(KxlURLDownload* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }
    void didReceiveResponse(URLConnection&, const platform::HTTPURLResponse& response) override {
        if (owner_) owner_->remoteFileSize_ = response.expectedContentLength();
    }
    void didReceiveData(URLConnection&, const platform::Bytes& data) override {
        if (owner_) owner_->received(data);
    }
    void didFinishLoading(URLConnection&) override {
        if (owner_) owner_->stopWithError(std::nullopt);
    }
    void didFailWithError(URLConnection&, const URLError& error) override {
        if (!owner_) return;
        KXL_LOG_ERROR("Failed with error \"" + error.description + "\"");
        owner_->stopWithError(error);
    }

  private:
    KxlURLDownload* owner_;
};

std::unique_ptr<KxlURLDownload> KxlURLDownload::initWithURL(const std::string& url,
                                                            const std::string& dir) {
    const std::optional<std::string> name = lastPathComponent(url);
    // A name that is no file of its own (an escaped "/" or NUL included) would put the
    // download beside or above the folder.
    const bool usable = name && !name->empty() && *name != "." && *name != ".." &&
                        name->find('/') == std::string::npos &&
                        name->find('\0') == std::string::npos;
    return std::make_unique<KxlURLDownload>(
        url, usable ? (std::filesystem::path(dir) / *name).string() : std::string());
}

KxlURLDownload::KxlURLDownload(std::string url, std::string localFile)
    : url_(std::move(url)), localFile_(std::move(localFile)) {}

KxlURLDownload::~KxlURLDownload() {
    if (listener_) listener_->detach();
}

std::optional<URLError> KxlURLDownload::error() const {
    std::lock_guard<std::mutex> hold(lock_);
    return error_;
}

float KxlURLDownload::downloadProgress() const {
    const std::int64_t size = remoteFileSize_;
    if (size == 0) return 0;
    return static_cast<float>(static_cast<double>(receivedDataLength_) / static_cast<double>(size) *
                              100.0);
}

bool KxlURLDownload::checkRequest() {
    if (!url_.empty() && supportedScheme(url_) && !localFile_.empty()) return true;
    stopWithError(requestError());
    return false;
}

bool KxlURLDownload::openOutput() {
    output_.open(localFile_, std::ios::binary | std::ios::trunc);
    outputOpen_ = output_.is_open();
    if (!outputOpen_) {
        KXL_LOG_ERROR("[FileDownload] Error when writing local file");
        stopWithError(requestError());
    }
    return outputOpen_;
}

void KxlURLDownload::received(const platform::Bytes& data) {
    receivedDataLength_ += static_cast<std::int64_t>(data.size());
    output_.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
    if (!output_) {
        KXL_LOG_ERROR("[FileDownload] Error when writing local file");
        output_.clear();
    }
    KexIOSLib::postNotification(kNetworkNotification, this);
}

void KxlURLDownload::stopWithError(std::optional<URLError> error) {
    finished_ = true;
    if (error) {
        std::lock_guard<std::mutex> hold(lock_);
        error_ = std::move(error);
    }
    if (output_.is_open()) output_.close();
    outputOpen_ = false;
    if (listener_) listener_->detach();
    KexIOSLib::postNotification(kNetworkNotification, this);
}

void KxlURLDownload::waitWhileOpen() {
    platform::RunLoop& loop = platform::RunLoop::current();
    while (outputOpen_) loop.runUntil([this] { return !outputOpen_; }, 0.5);
}

platform::URLRequest KxlURLDownload::request() const {
    // A file to disk: a package's cap and deadline, not a reply's.
    platform::URLRequest request(url_);
    request.setMaximumBodyBytes(platform::caps::kPackageBytes);
    request.setExchangeDeadline(platform::caps::kPackageDeadline);
    return request;
}

bool KxlURLDownload::downloadSynchronizedlly() {
    if (!checkRequest() || !openOutput()) return false;
    listener_ = std::make_shared<Listener>(this);
    auto connection = URLConnection::create(request(), listener_);
    connection->start();
    waitWhileOpen();
    if (outputOpen_) connection->cancel();
    return !error();
}

bool KxlURLDownload::downloadAsynchronizedlly() {
    if (!checkRequest() || !openOutput()) return false;
    platform::OperationQueue queue;
    // The exchange runs on the queue's thread and its loop; the body goes to the file piece by
    // piece as it arrives there, never whole into memory.
    auto listener = std::make_shared<Listener>(this);
    queue.addOperation([this, listener] {
        auto connection = URLConnection::create(request(), listener);
        connection->start();
        platform::RunLoop::current().runUntil([this] { return !outputOpen_; },
                                              platform::caps::kPackageDeadline + 60);
        if (outputOpen_) {
            connection->cancel();
            listener->detach();
            stopWithError(URLError::make(URLError::kTimedOut, url_));
        }
    });
    waitWhileOpen();
    queue.waitUntilAllOperationsAreFinished();
    return !error();
}

}  // namespace KexIOSLib::network
