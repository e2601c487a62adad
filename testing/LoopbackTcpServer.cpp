#include "testing/LoopbackTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace testing {

namespace {
constexpr std::size_t kMaxQueuedBytes = std::size_t{64} << 20;

int listenOn(std::uint16_t port, std::uint16_t& bound, bool nonBlocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0),
                            0);
    if (fd < 0) return -1;
    // The connections a server of an earlier run left waiting out their close do not keep it
    // from the port; a server listening there still does.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    bound = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

std::uint16_t keepablePort(std::uint16_t kept) {
    if (kept != 0) {
        std::uint16_t bound = 0;
        if (const int fd = listenOn(kept, bound, false); fd >= 0) {
            ::close(fd);
            return bound;
        }
    }
    // The system's own range ("32768\t60999" by default).
    unsigned low = 32768, high = 60999;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%u %u", &low, &high) != 2) low = 32768;
        std::fclose(range);
    }
    constexpr unsigned kFirst = 10000;
    if (low <= kFirst + 100) return 0;
    std::random_device seed;
    std::mt19937 pick(seed());
    std::uniform_int_distribution<unsigned> within(kFirst, low - 1);
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::uint16_t bound = 0;
        const int fd = listenOn(static_cast<std::uint16_t>(within(pick)), bound, false);
        if (fd < 0) continue;
        ::close(fd);
        return bound;
    }
    return 0;
}

int listenOnLoopback(std::uint16_t preferredPort, std::uint16_t& port, bool nonBlocking) {
    int fd = preferredPort != 0 ? listenOn(preferredPort, port, nonBlocking) : -1;
    if (fd < 0) fd = listenOn(0, port, nonBlocking);
    return fd;
}

struct LoopbackTcpServer::Impl {
    Handlers handlers;
    int listenFd = -1;
    int wakeFd = -1;
    std::uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};

    std::mutex tasksMutex;
    std::deque<std::function<void()>> tasks;

    struct Connection {
        int fd = -1;
        Bytes out;
        bool closeAfterWrite = false;
    };
    // Touched on the server thread only.
    std::map<ConnectionId, Connection> connections;
    ConnectionId nextId = 1;
    std::atomic<std::size_t> openCount{0};
    std::atomic<std::size_t> acceptedTotal{0};

    void wake() {
        std::uint64_t one = 1;
        ssize_t n = ::write(wakeFd, &one, sizeof one);
        (void)n;
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(tasksMutex);
            tasks.push_back(std::move(task));
        }
        wake();
    }

    void runTasks() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(tasksMutex);
            batch.swap(tasks);
        }
        for (auto& task : batch) {
            try {
                task();
            } catch (const std::exception&) {
                // A task that failed (out of memory, say) is dropped; the server goes on.
            }
        }
    }

    // Calls a handler; one that throws costs the connection, never the server.
    template <class F>
    void guarded(ConnectionId id, F&& call) {
        try {
            call();
        } catch (const std::exception&) {
            drop(id, true);
        }
    }

    void drop(ConnectionId id, bool report) {
        auto it = connections.find(id);
        if (it == connections.end()) return;
        ::close(it->second.fd);
        connections.erase(it);
        openCount = connections.size();
        if (report && handlers.onClosed) handlers.onClosed(id);
    }

    // False when the connection broke.
    bool flush(Connection& c) {
        while (!c.out.empty()) {
            ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
            if (n > 0) {
                c.out.erase(c.out.begin(), c.out.begin() + n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            return false;
        }
        return true;
    }

    void acceptAll() {
        while (true) {
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors or memory: the client waits in the backlog meanwhile.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            ConnectionId id = nextId++;
            connections[id] = Connection{fd, {}, false};
            openCount = connections.size();
            ++acceptedTotal;
            if (handlers.onAccept) guarded(id, [&] { handlers.onAccept(id); });
        }
    }

    void loop() {
        while (!stopping) {
            std::vector<pollfd> fds;
            std::vector<ConnectionId> ids;
            fds.push_back({wakeFd, POLLIN, 0});
            fds.push_back({listenFd, POLLIN, 0});
            for (auto& [id, c] : connections) {
                short ev = POLLIN;
                if (!c.out.empty()) ev |= POLLOUT;
                fds.push_back({c.fd, ev, 0});
                ids.push_back(id);
            }
            int n = ::poll(fds.data(), fds.size(), 1000);
            if (n < 0) {
                // Out of memory for the wait, say: waited out, never the end of the server.
                if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (fds[0].revents) {
                std::uint64_t value;
                while (::read(wakeFd, &value, sizeof value) > 0) {
                }
            }
            runTasks();
            if (stopping) break;
            if (fds[1].revents & POLLIN) acceptAll();
            for (std::size_t i = 2; i < fds.size(); ++i) {
                const short re = fds[i].revents;
                if (!re) continue;
                const ConnectionId id = ids[i - 2];
                auto it = connections.find(id);
                if (it == connections.end()) continue;
                if (re & POLLOUT) {
                    if (!flush(it->second)) {
                        drop(id, true);
                        continue;
                    }
                    if (it->second.out.empty() && it->second.closeAfterWrite) {
                        drop(id, false);
                        continue;
                    }
                }
                if (re & (POLLIN | POLLERR | POLLHUP)) {
                    std::uint8_t buffer[64 * 1024];
                    ssize_t got = ::recv(it->second.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        if (handlers.onData)
                            guarded(id, [&] { handlers.onData(id, {buffer, std::size_t(got)}); });
                    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                        drop(id, true);
                    }
                }
            }
        }
        for (auto& [id, c] : connections) ::close(c.fd);
        connections.clear();
        openCount = 0;
    }
};

LoopbackTcpServer::LoopbackTcpServer(Handlers handlers, std::uint16_t preferredPort)
    : impl_(std::make_unique<Impl>()) {
    impl_->handlers = std::move(handlers);
    impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::uint16_t port = 0;
    const int fd = listenOnLoopback(preferredPort, port, true);
    if (fd < 0) return;
    impl_->listenFd = fd;
    impl_->port = port;
    impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

LoopbackTcpServer::~LoopbackTcpServer() {
    stop();
    if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

bool LoopbackTcpServer::isRunning() const { return impl_->listenFd >= 0 && !impl_->stopping; }
std::uint16_t LoopbackTcpServer::port() const { return impl_->port; }
std::size_t LoopbackTcpServer::connectionCount() const { return impl_->openCount; }
std::size_t LoopbackTcpServer::acceptedCount() const { return impl_->acceptedTotal; }

void LoopbackTcpServer::send(ConnectionId id, Bytes bytes) {
    Impl* impl = impl_.get();
    impl->post([impl, id, bytes = std::move(bytes)]() mutable {
        auto it = impl->connections.find(id);
        if (it == impl->connections.end()) return;
        auto& out = it->second.out;
        // A peer that reads nothing while the server keeps writing is let go, as a real server
        // lets a stalled client go, rather than queued for without end.
        if (out.size() + bytes.size() > kMaxQueuedBytes) {
            impl->drop(id, true);
            return;
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
        if (!impl->flush(it->second)) impl->drop(id, true);
    });
}

void LoopbackTcpServer::close(ConnectionId id) {
    Impl* impl = impl_.get();
    impl->post([impl, id] {
        auto it = impl->connections.find(id);
        if (it == impl->connections.end()) return;
        if (it->second.out.empty()) {
            impl->drop(id, false);
        } else {
            it->second.closeAfterWrite = true;
        }
    });
}

void LoopbackTcpServer::post(std::function<void()> task) { impl_->post(std::move(task)); }

void LoopbackTcpServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->stopping = true;
    impl_->wake();
    impl_->thread.join();
    if (impl_->listenFd >= 0) {
        ::close(impl_->listenFd);
        impl_->listenFd = -1;
    }
}

}  // namespace testing
