#pragma once
// TcpSocket: one outgoing TCP connection driven by the run loop of the thread that created it.
// Every event (connected, data, error, closed) is delivered on that loop, and every call must be
// made on that thread; an owner used from other threads hands its calls over first.
//
// Rules a caller relies on:
//   - connect() only starts the connection; it returns false (and reports nothing) when it
//     cannot even start: the socket is not idle, the host or port is unusable. Everything else,
//     a refused connection included, is reported later as an error followed by the close.
//   - the connect time-out is measured on platform::Clock, so a manual clock crosses it;
//   - writes are buffered and go out in order as the peer takes them; reads deliver whatever
//     bytes arrive, as they arrive;
//   - a connection that breaks (peer closed, network error, failed or timed-out connect) reports
//     onError and then onClose, once;
//   - close() on a started connection reports onClose before it returns, so the owner may
//     connect again right after closing. It reports no error: the owner asked for it.
//   - the socket may be released from inside any of its own events.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace platform {

class TcpSocket : public std::enable_shared_from_this<TcpSocket> {
  public:
    enum class State { Idle, Connecting, Connected };

    struct Events {
        std::function<void(const std::string& host, std::uint16_t port)> onConnect;
        std::function<void(std::span<const std::uint8_t> bytes)> onData;
        // errno-style code (ETIMEDOUT, ECONNREFUSED, ECONNRESET for a peer that closed, ...).
        std::function<void(int code, const std::string& message)> onError;
        std::function<void()> onClose;
        // Every byte queued so far has been handed to the system (never called from inside
        // write(); always on the loop). A sender that paces itself waits for it.
        std::function<void()> onWritten;
    };

    // The socket belongs to the calling thread's run loop.
    static std::shared_ptr<TcpSocket> create(Events events);
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Replaces the event handlers (an owner going away clears them).
    void setEvents(Events events);

    // Starts connecting. False when it cannot start (see above); error then says why.
    bool connect(const std::string& host, std::uint16_t port, double timeoutSeconds,
                 std::string* error = nullptr);
    // Queues bytes for writing; false (nothing queued) unless connected.
    bool write(std::span<const std::uint8_t> bytes);
    // Closes a started connection and reports onClose before returning; nothing when idle.
    // Bytes still queued are offered to the peer once, without waiting.
    void close();

    State state() const;
    bool isConnected() const { return state() == State::Connected; }
    // Bytes queued and not yet taken by the peer.
    std::size_t pendingWriteBytes() const;
    const std::string& host() const;
    std::uint16_t port() const;

  private:
    explicit TcpSocket(Events events);
    // Reports a broken connection (error, then close) unless the owner already closed.
    void fail(int code, std::string message = {});
    void onReady(unsigned ready);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
