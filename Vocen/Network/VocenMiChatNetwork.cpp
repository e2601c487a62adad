#include "Vocen/Network/VocenMiChatNetwork.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "Vocen/Network/VocenHttpRequest.h"
#include "Vocen/Network/VocenHttpRequestQueue.h"
#include "Vocen/Network/VocenMCSpitBuf.h"
#include "Vocen/Network/VocenMiChatNetworkDelegate.h"
#include "Vocen/VocenLog.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/net/TcpSocket.h"

namespace vocen {

VocenMiChatNetwork::VocenMiChatNetwork()
    : buffer_(std::make_unique<VocenMCSpitBuf>()),
      requestQueue_(std::make_shared<VocenHttpRequestQueue>()) {}

VocenMiChatNetwork::~VocenMiChatNetwork() {
    if (socket_) socket_->setEvents({});
    if (requestQueue_) requestQueue_->cancelAllOperations();
}

std::shared_ptr<VocenMiChatNetwork> VocenMiChatNetwork::defaultNetwork(
    std::weak_ptr<VocenMiChatNetworkDelegate> owner) {
    static std::mutex mutex;
    static std::shared_ptr<VocenMiChatNetwork> shared;
    std::lock_guard lock(mutex);
    if (!shared) shared = initWithDelegate(std::move(owner));
    return shared;
}

std::shared_ptr<VocenMiChatNetwork> VocenMiChatNetwork::initWithDelegate(
    std::weak_ptr<VocenMiChatNetworkDelegate> owner) {
    std::shared_ptr<VocenMiChatNetwork> self(new VocenMiChatNetwork());
    self->socketLoop_ = &platform::RunLoop::current();
    self->owner_ = std::move(owner);
    std::weak_ptr<VocenMiChatNetwork> weak = self;
    platform::TcpSocket::Events events;
    events.onConnect = [weak](const std::string&, std::uint16_t) {
        auto me = weak.lock();
        if (!me || me->status_ != kConnecting) return;
        me->status_ = kConnected;
        const auto host = me->socket_->host();
        me->report(0, me->socket_->port(), [&](VocenNetworkArgv& a) { a.host = host; });
    };
    events.onData = [weak](std::span<const std::uint8_t> bytes) {
        if (auto me = weak.lock()) me->onData(bytes.data(), bytes.size());
    };
    events.onError = [weak](int code, const std::string& message) {
        if (auto me = weak.lock()) me->onError(code, message);
    };
    events.onClose = [weak] {
        if (auto me = weak.lock()) me->onSocketDidDisconnect();
    };
    self->socket_ = platform::TcpSocket::create(std::move(events));
    return self;
}

int VocenMiChatNetwork::curStatus() const { return status_; }

void VocenMiChatNetwork::setCurStatus(int status) { status_ = status; }

void VocenMiChatNetwork::performBlock(const std::function<void()>& block) {
    if (&platform::RunLoop::current() == socketLoop_) {
        block();
        return;
    }
    std::promise<void> done;
    socketLoop_->post([&] {
        block();
        done.set_value();
    });
    done.get_future().wait();
}

void VocenMiChatNetwork::report(int code, long tag,
                                const std::function<void(VocenNetworkArgv&)>& fill) {
    auto owner = owner_.lock();
    if (!owner) return;
    VocenNetworkArgv argv;
    if (fill) fill(argv);
    owner->networkCallback(code, argv, tag);
}

void VocenMiChatNetwork::socketInit() {
    performBlock([this] {
        if (socket_->state() != platform::TcpSocket::State::Idle) socket_->close();
        buffer_->reset();
        status_ = kIdle;
    });
}

int VocenMiChatNetwork::socketConnect(const std::string& host, std::uint16_t port) {
    int result = kNotReady;
    performBlock([&] {
        if (status_ != kIdle) return;
        if (socket_->state() != platform::TcpSocket::State::Idle) socket_->close();
        buffer_->reset();
        ++connection_;
        if (!socket_->connect(host, port, kConnectTimeout)) {
            result = kCannotStart;
            return;
        }
        status_ = kConnecting;
        result = kStarted;
    });
    return result;
}

int VocenMiChatNetwork::socketSend(const platform::Bytes& packet, double, long) {
    int result = kNotReady;
    performBlock([&] {
        if (status_ != kConnected) return;
        result = socket_->write(packet) ? kSent : kNotReady;
    });
    return result;
}

int VocenMiChatNetwork::socketDisconnect() {
    performBlock([&] { socket_->close(); });
    return 1;
}

void VocenMiChatNetwork::onError(int code, const std::string& message) {
    report(4, code, [&](VocenNetworkArgv& a) {
        a.errorCode = code;
        a.errorMessage = message;
    });
}

void VocenMiChatNetwork::onSocketDidDisconnect() {
    auto keep = shared_from_this();
    // Idle before the report, so the owner may connect again from inside it.
    buffer_->reset();
    status_ = kIdle;
    ++connection_;
    report(5, 0, nullptr);
}

void VocenMiChatNetwork::onData(const std::uint8_t* bytes, std::size_t size) {
    auto keep = shared_from_this();
    const std::uint64_t connection = connection_;
    if (!buffer_->AddData({bytes, size})) {
        vocenLog("recv buff AddData error");
        onError(EMSGSIZE, "receive buffer overflow");
        if (connection_ == connection) socketDisconnect();
        return;
    }
    int found;
    while ((found = buffer_->GetPacket()) == 1) {
        auto packet = buffer_->packet();
        const long command = packet[3] | (packet[4] << 8);
        report(1, command, [&](VocenNetworkArgv& a) { a.packet = packet; });
        // The owner may have closed, reset or dropped the connection while handling it.
        if (connection_ != connection) return;
        buffer_->consume();
    }
    if (found < 0) {
        vocenLog("消息解析失败\n");
        onError(EPROTO, "stream cannot be parsed");
        if (connection_ == connection) socketDisconnect();
    }
}

namespace {

// Collects one exchange, telling the request's progress listener of every piece of body (the
// piece that completes a download once its file is in place), and hands the whole outcome to
// the completion once. A download's body (status 200) goes straight
// into a private file beside its destination as it arrives, never into memory, and takes the
// destination's place only when the exchange has ended well: an error page, a body cut short
// or one past its cap never replaces a file.
class HttpExchange : public platform::URLConnectionDelegate {
  public:
    HttpExchange(std::shared_ptr<VocenHttpRequest> request,
                 std::function<void(platform::URLConnection::Result, std::string)> done)
        : request_(std::move(request)), done_(std::move(done)) {}
    ~HttpExchange() override { dropPart(); }

    void didReceiveResponse(platform::URLConnection&,
                            const platform::HTTPURLResponse& response) override {
        result_.response = response;
        result_.data.clear();
        received_ = 0;
        expected_ = response.expectedContentLength();
        dropPart();
        if (!request_->username.empty() && response.statusCode() == 200) {
            part_ = request_->username + ".part";
            std::error_code ec;
            platform::createPrivateFolders(std::filesystem::path(part_).parent_path(), ec);
            platform::preparePrivateFile(part_);
            out_.open(part_, std::ios::binary | std::ios::trunc);
            if (!out_) writeError_ = "cannot write " + part_;
        }
    }
    void didReceiveData(platform::URLConnection&, const platform::Bytes& data) override {
        received_ += static_cast<std::int64_t>(data.size());
        if (!part_.empty()) {
            if (out_ && writeError_.empty()) {
                out_.write(reinterpret_cast<const char*>(data.data()),
                           static_cast<std::streamsize>(data.size()));
                if (!out_) writeError_ = "cannot write " + part_;
            }
        } else {
            result_.data.insert(result_.data.end(), data.begin(), data.end());
        }
        // The last piece of a download completes it only once the file has taken its place:
        // whoever hears it complete may open the file by its name.
        if (!part_.empty() && expected_ > 0 && received_ >= expected_) return;
        tellProgress();
    }
    void didFinishLoading(platform::URLConnection&) override {
        std::string error;
        if (!part_.empty()) {
            out_.close();
            if (!writeError_.empty() || out_.fail()) {
                error = writeError_.empty() ? "cannot write " + part_ : writeError_;
            } else {
                std::error_code ec;
                std::filesystem::rename(part_, request_->username, ec);
                if (ec) {
                    error = "cannot move " + part_ + " into place: " + ec.message();
                } else {
                    part_.clear();
                    if (expected_ > 0 && received_ >= expected_) tellProgress();
                }
            }
        }
        finish(std::move(error));
    }
    void didFailWithError(platform::URLConnection&, const platform::URLError& error) override {
        result_.error = error;
        finish({});
    }

  private:
    void tellProgress() {
        if (auto listener = request_->progressListener.lock())
            listener->requestDidReceiveBytes(*request_, received_, expected_);
    }
    void dropPart() {
        if (out_.is_open()) out_.close();
        if (!part_.empty()) {
            std::error_code ec;
            std::filesystem::remove(part_, ec);
            part_.clear();
        }
    }
    void finish(std::string writeError) {
        dropPart();
        auto done = std::move(done_);
        done_ = nullptr;
        if (done) done(std::move(result_), std::move(writeError));
    }

    std::shared_ptr<VocenHttpRequest> request_;
    std::function<void(platform::URLConnection::Result, std::string)> done_;
    platform::URLConnection::Result result_;
    std::int64_t expected_ = -1;
    std::int64_t received_ = 0;
    std::string part_;
    std::ofstream out_;
    std::string writeError_;
};

}  // namespace

void VocenMiChatNetwork::httpEnqueue(std::shared_ptr<VocenHttpRequest> request, double timeout) {
    performBlock([&] {
        platform::URLRequest urlRequest(request->url, timeout);
        urlRequest.setHTTPMethod("POST");
        for (const auto& [name, value] : request->headers) urlRequest.setValue(value, name);
        urlRequest.setHTTPBody(request->body);
        urlRequest.setMaximumBodyBytes(request->maximumBodyBytes);
        urlRequest.setExchangeDeadline(request->exchangeDeadline);
        std::weak_ptr<VocenMiChatNetwork> weak = weak_from_this();
        auto exchange = std::make_shared<HttpExchange>(
            request, [weak, request](platform::URLConnection::Result result, std::string writeError) {
                auto me = weak.lock();
                if (!me) return;
                if (me->requestQueue_) me->requestQueue_->removeOperation(request.get());
                if (result.response) request->statusCode = result.response->statusCode();
                request->responseData = std::move(result.data);
                bool finished = !result.error && result.response;
                if (result.error) request->error = result.error->description;
                if (finished && !writeError.empty()) {
                    request->error = std::move(writeError);
                    finished = false;
                }
                me->report(finished ? 6 : 7, request->tag,
                           [&](VocenNetworkArgv& a) { a.request = request; });
            });
        auto connection = platform::URLConnection::create(std::move(urlRequest), exchange);
        connection->start();
        if (connection->isRunning()) {
            if (!requestQueue_) requestQueue_ = std::make_shared<VocenHttpRequestQueue>();
            requestQueue_->addOperation(request, std::move(connection));
        }
    });
}

std::vector<std::shared_ptr<VocenHttpRequest>> VocenMiChatNetwork::httpCancelRequest() {
    std::vector<std::shared_ptr<VocenHttpRequest>> cancelled;
    performBlock([&] {
        if (requestQueue_) cancelled = requestQueue_->cancelAllOperations();
    });
    return cancelled;
}

void VocenMiChatNetwork::setRequestQueue(std::shared_ptr<VocenHttpRequestQueue> queue) {
    performBlock([&] { requestQueue_ = std::move(queue); });
}

void VocenMiChatNetwork::httpWaitUntilAllOperationsAreFinished() {
    if (&platform::RunLoop::current() != socketLoop_) return;
    socketLoop_->runUntil([&] { return httpRequestCount() == 0; }, 3600);
}

std::size_t VocenMiChatNetwork::httpRequestCount() const {
    return requestQueue_ ? requestQueue_->operationCount() : 0;
}

}  // namespace vocen
