#include "platform/net/TcpSocket.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;

std::string describe(int code) { return std::strerror(code); }
}  // namespace

struct TcpSocket::Impl {
    RunLoop* loop = nullptr;
    Events events;
    int fd = -1;
    State state = State::Idle;
    RunLoop::WatchId watch = 0;
    std::shared_ptr<Timer> connectTimer;
    std::string host;
    std::uint16_t port = 0;
    std::vector<std::uint8_t> out;
    std::size_t outOffset = 0;
    // Changes whenever a connection ends, so work queued for an old connection can tell.
    std::uint64_t generation = 0;

    std::size_t pending() const { return out.size() - outOffset; }

    void updateWatch() {
        if (!watch) return;
        unsigned ev = 0;
        if (state == State::Connecting) {
            ev = RunLoop::Writable;
        } else if (state == State::Connected) {
            ev = RunLoop::Readable | (pending() ? RunLoop::Writable : 0u);
        }
        loop->updateFd(watch, ev);
    }

    // Sends what the peer takes now. Returns 0, or the errno of a broken connection.
    int flush() {
        while (pending() > 0) {
            ssize_t n = ::send(fd, out.data() + outOffset, pending(), MSG_NOSIGNAL);
            if (n > 0) {
                outOffset += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return n < 0 ? errno : EPIPE;
        }
        if (pending() == 0) {
            out.clear();
            outOffset = 0;
        }
        return 0;
    }

    // Tears the descriptor down without reporting anything.
    void release() {
        if (connectTimer) {
            connectTimer->invalidate();
            connectTimer.reset();
        }
        if (watch) {
            loop->unwatchFd(watch);
            watch = 0;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        out.clear();
        outOffset = 0;
        state = State::Idle;
        ++generation;
    }
};

TcpSocket::TcpSocket(Events events) : impl_(std::make_unique<Impl>()) {
    impl_->loop = &RunLoop::current();
    impl_->events = std::move(events);
}

std::shared_ptr<TcpSocket> TcpSocket::create(Events events) {
    return std::shared_ptr<TcpSocket>(new TcpSocket(std::move(events)));
}

TcpSocket::~TcpSocket() { impl_->release(); }

void TcpSocket::setEvents(Events events) { impl_->events = std::move(events); }

TcpSocket::State TcpSocket::state() const { return impl_->state; }
std::size_t TcpSocket::pendingWriteBytes() const { return impl_->pending(); }
const std::string& TcpSocket::host() const { return impl_->host; }
std::uint16_t TcpSocket::port() const { return impl_->port; }

bool TcpSocket::connect(const std::string& host, std::uint16_t port, double timeoutSeconds,
                        std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    Impl& s = *impl_;
    if (s.state != State::Idle) return fail("socket is not idle");
    if (host.empty() || port == 0) return fail("no host or port");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        return fail(std::string("cannot resolve host: ") + ::gai_strerror(rc));
    }
    int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      found->ai_protocol);
    if (fd < 0) {
        int code = errno;
        ::freeaddrinfo(found);
        return fail(describe(code));
    }
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    int connectErrno = rc == 0 ? 0 : errno;
    ::freeaddrinfo(found);

    s.fd = fd;
    s.host = host;
    s.port = port;
    s.state = State::Connecting;
    const std::uint64_t generation = s.generation;
    std::weak_ptr<TcpSocket> weak = weak_from_this();

    if (rc != 0 && connectErrno != EINPROGRESS) {
        // Refused on the spot: still reported as a failed connection, on the loop, like any
        // other.
        s.loop->post([weak, generation, connectErrno] {
            auto self = weak.lock();
            if (!self || self->impl_->generation != generation) return;
            self->fail(connectErrno);
        });
        return true;
    }

    s.watch = s.loop->watchFd(fd, RunLoop::Writable, [weak](int, unsigned ready) {
        if (auto self = weak.lock()) self->onReady(ready);
    });
    s.connectTimer = Timer::create(timeoutSeconds, false, [weak, generation](Timer&) {
        auto self = weak.lock();
        if (!self || self->impl_->generation != generation) return;
        if (self->impl_->state == State::Connecting) self->fail(ETIMEDOUT);
    });
    s.loop->addTimer(s.connectTimer);
    return true;
}

bool TcpSocket::write(std::span<const std::uint8_t> bytes) {
    Impl& s = *impl_;
    if (s.state != State::Connected) return false;
    if (bytes.empty()) return true;
    const bool wasEmpty = s.pending() == 0;
    s.out.insert(s.out.end(), bytes.begin(), bytes.end());
    if (wasEmpty) {
        // Offer the bytes at once, so a packet written just before a close still leaves.
        // A broken connection is reported from the loop, never from inside the caller's write.
        if (int code = s.flush(); code != 0) {
            std::weak_ptr<TcpSocket> weak = weak_from_this();
            const std::uint64_t generation = s.generation;
            s.loop->post([weak, generation, code] {
                auto self = weak.lock();
                if (!self || self->impl_->generation != generation) return;
                self->fail(code);
            });
            return true;
        }
        if (s.pending() == 0 && s.events.onWritten) {
            std::weak_ptr<TcpSocket> weak = weak_from_this();
            const std::uint64_t generation = s.generation;
            s.loop->post([weak, generation] {
                auto self = weak.lock();
                if (!self || self->impl_->generation != generation) return;
                if (self->impl_->pending() != 0) return;
                if (auto onWritten = self->impl_->events.onWritten) onWritten();
            });
        }
    }
    s.updateWatch();
    return true;
}

void TcpSocket::close() {
    Impl& s = *impl_;
    if (s.state == State::Idle) return;
    if (s.state == State::Connected) s.flush();
    s.release();
    auto keep = shared_from_this();
    if (auto onClose = s.events.onClose) onClose();
}

void TcpSocket::fail(int code, std::string message) {
    Impl& s = *impl_;
    if (s.state == State::Idle) return;
    auto keep = shared_from_this();
    const std::uint64_t generation = s.generation;
    // The descriptor stays watched until the close, but nothing more is read from it.
    if (s.watch) s.loop->updateFd(s.watch, 0);
    if (s.connectTimer) {
        s.connectTimer->invalidate();
        s.connectTimer.reset();
    }
    if (message.empty()) message = describe(code);
    if (auto onError = s.events.onError) onError(code, message);
    // The owner may have closed (or even reconnected) from inside its error handler.
    if (s.generation != generation) return;
    close();
}

void TcpSocket::onReady(unsigned ready) {
    Impl& s = *impl_;
    auto keep = shared_from_this();
    const std::uint64_t generation = s.generation;

    if (s.state == State::Connecting) {
        int code = 0;
        socklen_t len = sizeof code;
        if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &code, &len) != 0) code = errno;
        if (code != 0) {
            fail(code);
            return;
        }
        s.state = State::Connected;
        if (s.connectTimer) {
            s.connectTimer->invalidate();
            s.connectTimer.reset();
        }
        s.updateWatch();
        if (auto onConnect = s.events.onConnect) onConnect(s.host, s.port);
        return;
    }
    if (s.state != State::Connected) return;

    if (ready & RunLoop::Writable) {
        const bool hadPending = s.pending() > 0;
        if (int code = s.flush(); code != 0) {
            fail(code);
            return;
        }
        s.updateWatch();
        if (hadPending && s.pending() == 0) {
            if (auto onWritten = s.events.onWritten) onWritten();
            if (s.generation != generation) return;
        }
    }
    if ((ready & RunLoop::Readable) && s.generation == generation) {
        std::uint8_t buffer[kReadChunk];
        ssize_t n = ::recv(s.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (auto onData = s.events.onData) onData({buffer, static_cast<std::size_t>(n)});
        } else if (n == 0) {
            fail(ECONNRESET, "connection closed by peer");
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            fail(errno);
        }
    }
}

}  // namespace platform
