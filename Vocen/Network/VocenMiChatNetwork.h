#pragma once
// VocenMiChatNetwork: the kit's one TCP connection. It lives on the thread that creates it (the
// kit creates it on the main thread): the socket's events arrive on that thread's run loop,
// and the four socket operations called from any other thread are carried out there while the
// caller waits. The received stream is cut into packets in the receive buffer and each whole
// packet is reported to the owner as a view into it.
//
// A stream that cannot be parsed, or a chunk that does not fit the receive buffer, ends the
// connection the way a network error does (event 4, then 5): the owner learns it lost the
// connection instead of waiting on a stream that will never deliver again.
//
// Status: 0 new, 1 idle, 2 connecting, 3 connected. A connect is accepted only when idle, a send
// only when connected. Closing reports event 5 and makes the wrapper idle before it returns.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
class RunLoop;
class TcpSocket;
class URLConnection;
}  // namespace platform

namespace vocen {

class VocenMCSpitBuf;
class VocenHttpRequestQueue;
struct VocenHttpRequest;
class VocenMiChatNetworkDelegate;

class VocenMiChatNetwork : public std::enable_shared_from_this<VocenMiChatNetwork> {
  public:
    static constexpr double kConnectTimeout = 10.0;
    enum Status { kNew = 0, kIdle = 1, kConnecting = 2, kConnected = 3 };
    enum Result { kStarted = 2, kSent = 1, kCannotStart = -100, kNotReady = -101 };

    // The owner is not kept alive by the wrapper: it owns the wrapper.
    static std::shared_ptr<VocenMiChatNetwork> initWithDelegate(
        std::weak_ptr<VocenMiChatNetworkDelegate> owner);
    // One shared wrapper, made on first use with the owner given then (later owners are not
    // taken). The hub makes its own wrapper and does not use this one.
    static std::shared_ptr<VocenMiChatNetwork> defaultNetwork(
        std::weak_ptr<VocenMiChatNetworkDelegate> owner);
    ~VocenMiChatNetwork();
    VocenMiChatNetwork(const VocenMiChatNetwork&) = delete;
    VocenMiChatNetwork& operator=(const VocenMiChatNetwork&) = delete;

    // Closes any connection (reporting nothing) and makes the wrapper idle.
    void socketInit();
    // 2 connecting, -100 the connection cannot start, -101 not idle.
    int socketConnect(const std::string& host, std::uint16_t port);
    // 1 queued for writing, -101 not connected. The time-out is not used: writes never time out.
    int socketSend(const platform::Bytes& packet, double timeout, long tag);
    // Closes the connection; a started one reports event 5 before this returns. Always 1.
    int socketDisconnect();

    int curStatus() const;
    void setCurStatus(int status);
    std::shared_ptr<platform::TcpSocket> aSocket() const { return socket_; }

    // The HTTP request queue. Requests run on the socket thread's loop; each ends in event 6
    // (finished, whatever the status) or 7 (failed) unless cancelled first. A request with a
    // user name (a download) answered with status 200 has its body written to that path
    // before it is reported.
    void httpEnqueue(std::shared_ptr<VocenHttpRequest> request, double timeout);
    // Cancels every request; none of them is reported here. The requests that were under way
    // come back, so that the owner can tell whoever still waits on one.
    std::vector<std::shared_ptr<VocenHttpRequest>> httpCancelRequest();
    std::vector<std::shared_ptr<VocenHttpRequest>> close() { return httpCancelRequest(); }
    // Runs the socket thread's loop until no request is left (socket thread only).
    void httpWaitUntilAllOperationsAreFinished();
    std::size_t httpRequestCount() const;
    // The queue the requests run in; made with the wrapper. A queue replaced by another
    // cancels what it still holds, unreported.
    std::shared_ptr<VocenHttpRequestQueue> requestQueue() const { return requestQueue_; }
    void setRequestQueue(std::shared_ptr<VocenHttpRequestQueue> queue);

  private:
    VocenMiChatNetwork();
    void performBlock(const std::function<void()>& block);
    void report(int code, long tag, const std::function<void(struct VocenNetworkArgv&)>& fill);
    void onData(const std::uint8_t* bytes, std::size_t size);
    void onError(int code, const std::string& message);
    // The connection has closed: event 5, and the wrapper is idle again.
    void onSocketDidDisconnect();

    platform::RunLoop* socketLoop_ = nullptr;
    std::weak_ptr<VocenMiChatNetworkDelegate> owner_;
    std::shared_ptr<platform::TcpSocket> socket_;
    std::unique_ptr<VocenMCSpitBuf> buffer_;
    int status_ = kNew;
    // Changes with every connection, so a report made during packet delivery can tell that
    // the connection it came from is gone.
    std::uint64_t connection_ = 0;
    std::shared_ptr<VocenHttpRequestQueue> requestQueue_;
};

}  // namespace vocen
