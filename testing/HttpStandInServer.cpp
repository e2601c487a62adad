#include "testing/HttpStandInServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <variant>

#include "testing/LoopbackTcpServer.h"

namespace testing {

namespace {

constexpr std::size_t kMaxHeaderBytes = 1 << 20;
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string> findField(const HttpStandInServer::Fields& fields,
                                     std::string_view name) {
    for (const auto& [key, value] : fields) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
                   hexDigit(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

HttpStandInServer::Fields parseQuery(std::string_view query) {
    HttpStandInServer::Fields items;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            if (eq == std::string_view::npos) {
                items.emplace_back(formDecode(item), "");
            } else {
                items.emplace_back(formDecode(item.substr(0, eq)), formDecode(item.substr(eq + 1)));
            }
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

bool statusHasBody(int status) { return !(status < 200 || status == 204 || status == 304); }

// Reads from one connection, keeping bytes that arrived beyond the current request.
class Reader {
  public:
    explicit Reader(int fd) : fd_(fd) {}

    // Reads until the buffer holds a blank line; returns the header block without it.
    std::optional<std::string> headerBlock() {
        while (true) {
            // Blank lines before a request line are allowed.
            std::size_t start = buffer_.find_first_not_of("\r\n");
            buffer_.erase(0, start == std::string::npos ? buffer_.size() : start);
            std::size_t end = buffer_.find("\r\n\r\n");
            std::size_t skip = 4;
            std::size_t lf = buffer_.find("\n\n");
            if (lf != std::string::npos && (end == std::string::npos || lf < end)) {
                end = lf;
                skip = 2;
            }
            if (end != std::string::npos) {
                std::string block = buffer_.substr(0, end);
                buffer_.erase(0, end + skip);
                return block;
            }
            // Not HTTP at all (a TLS handshake, say): give up rather than wait for a blank line.
            if (!buffer_.empty() && !std::isalpha(static_cast<unsigned char>(buffer_[0]))) {
                return std::string();
            }
            if (buffer_.size() > kMaxHeaderBytes || !fill()) return std::nullopt;
        }
    }

    std::optional<std::string> line() {
        while (true) {
            std::size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                std::string text = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                if (!text.empty() && text.back() == '\r') text.pop_back();
                return text;
            }
            if (buffer_.size() > kMaxHeaderBytes || !fill()) return std::nullopt;
        }
    }

    bool bytes(std::size_t count, std::string& out) {
        while (buffer_.size() < count) {
            if (!fill()) return false;
        }
        out.append(buffer_, 0, count);
        buffer_.erase(0, count);
        return true;
    }

  private:
    bool fill() {
        char chunk[16384];
        while (true) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }

    int fd_;
    std::string buffer_;
};

bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> HttpStandInServer::Request::header(std::string_view name) const {
    return findField(headers, name);
}

std::optional<std::string> HttpStandInServer::Request::queryValue(std::string_view name) const {
    for (const auto& [key, value] : queryItems) {
        if (key == name) return value;
    }
    return std::nullopt;
}

HttpStandInServer::Reply HttpStandInServer::Reply::text(std::string body, int status,
                                                        std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", std::move(contentType));
    return reply;
}

HttpStandInServer::Reply HttpStandInServer::Reply::json(std::string body, int status) {
    return text(std::move(body), status, "application/json; charset=utf-8");
}

HttpStandInServer::Reply HttpStandInServer::Reply::empty(int status) {
    Reply reply;
    reply.status = status;
    return reply;
}

HttpStandInServer::Reply HttpStandInServer::Reply::slow(std::string body, std::size_t pieceSize,
                                                        std::chrono::milliseconds pieceDelay) {
    Reply reply = text(std::move(body));
    reply.pieceSize = pieceSize;
    reply.pieceDelay = pieceDelay;
    return reply;
}

HttpStandInServer::Reply HttpStandInServer::Reply::stalled(Kind kind, std::string body) {
    Reply reply = text(std::move(body));
    reply.kind = kind;
    return reply;
}

HttpStandInServer::Reply HttpStandInServer::Reply::closed(Kind kind, std::string body) {
    Reply reply = text(std::move(body));
    reply.kind = kind;
    return reply;
}

HttpStandInServer::Reply& HttpStandInServer::Reply::header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

struct HttpStandInServer::Impl {
    struct Route {
        std::string method;
        std::string path;
        // Shared, so a request takes it from under the lock without copying a reply's body.
        std::shared_ptr<const std::variant<Reply, Handler>> answer;
    };

    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::uint16_t port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::vector<Route> routes;
    // Shared, as a route's answer is, so a request takes it from under the lock.
    std::shared_ptr<const Screen> screen;
    bool keeping = false;
    std::size_t counted = 0;  // requests since the last clearRequests()
    std::vector<Request> recorded;
    std::set<int> openConnections;
    // Each connection's thread, until it is joined once it has ended: by the next connection
    // thread to end (or by stop()), never by the accept loop, which would wait for the ended
    // thread to get a core before it took the next connection. The lock is only ever held for
    // bookkeeping: a thread is started, a connection closed and a thread joined outside it, since
    // every request counts itself under it and would wait behind any of them.
    std::map<std::uint64_t, std::thread> connectionThreads;  // empty while being started
    std::vector<std::uint64_t> endedConnections;             // not yet taken to be joined
    std::uint64_t nextConnection = 0;

    // Waits up to `delay` for stop(); true when stopping.
    bool waitOrStop(std::chrono::milliseconds delay) {
        pollfd wake{wakePipe[0], POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(delay.count()));
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Under the lock: takes the threads of the connections that ended before connection `self`
    // (all of them for none) and have been started in full, to be joined outside the lock.
    // The others stay listed for the next thread to end (or for stop()).
    std::vector<std::thread> takeEnded(std::optional<std::uint64_t> self) {
        std::vector<std::thread> ended;
        std::erase_if(endedConnections, [&](std::uint64_t id) {
            if (id == self) return false;
            auto it = connectionThreads.find(id);
            if (it == connectionThreads.end()) return true;
            if (!it->second.joinable()) return false;  // its thread object is not stored yet
            ended.push_back(std::move(it->second));
            connectionThreads.erase(it);
            return true;
        });
        return ended;
    }
    std::uint64_t releaseGeneration = 0;
    std::size_t held = 0;
    std::size_t closedWhileHeld = 0;

    // Runs until stop(): no failure to wait, accept or start a thread ends it (a lack of
    // descriptors, memory or threads is waited out).
    void acceptLoop() {
        constexpr std::chrono::milliseconds kBackOff{20};
        while (true) {
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno != EINTR && waitOrStop(kBackOff)) return;
                continue;
            }
            if (fds[1].revents) return;
            if (!(fds[0].revents & POLLIN)) continue;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    std::vector<std::thread> ended;
                    {
                        std::lock_guard lock(mutex);
                        ended = takeEnded(std::nullopt);
                    }
                    for (auto& thread : ended) thread.join();
                    if (waitOrStop(kBackOff)) return;
                }
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::uint64_t id = 0;
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    ::close(fd);
                    return;
                }
                id = nextConnection++;
                openConnections.insert(fd);
                connectionThreads.emplace(id, std::thread());
            }
            // Started outside the lock: a thread's start can wait for the process's memory map,
            // which the other connections' threads are busy with.
            std::thread thread;
            try {
                thread = std::thread([this, fd, id] { serve(fd, id); });
            } catch (const std::exception&) {  // no thread to be had: the client is let go
            }
            std::lock_guard lock(mutex);
            if (thread.joinable()) {
                connectionThreads[id] = std::move(thread);
            } else {
                connectionThreads.erase(id);
                openConnections.erase(fd);
                ::close(fd);
            }
        }
    }

    void serve(int fd, std::uint64_t id) {
        try {
            Reader reader(fd);
            while (true) {
                bool expectContinue = false;
                std::optional<Request> request = readRequest(fd, reader, expectContinue);
                if (!request) break;
                {
                    std::lock_guard lock(mutex);
                    ++counted;
                    if (keeping) recorded.push_back(*request);
                }
                changed.notify_all();
                Reply reply = answerSafely(*request);
                if (!sendReply(fd, *request, reply)) break;
            }
        } catch (const std::exception&) {
            // Out of memory for one connection: that connection ends, the server goes on.
        }
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mutex);
            openConnections.erase(fd);  // before the number can be another connection's
            endedConnections.push_back(id);
            ended = takeEnded(id);
        }
        ::close(fd);
        // Only threads that ended before this one: joined in the order they ended, never two
        // waiting for each other.
        for (auto& thread : ended) thread.join();
    }

    // A handler that throws answers 500, like a server whose request failed.
    Reply answerSafely(const Request& request) {
        try {
            return answer(request);
        } catch (const std::exception& e) {
            return Reply::text(std::string("internal error: ") + e.what(), 500);
        } catch (...) {
            return Reply::text("internal error", 500);
        }
    }

    std::optional<Request> readRequest(int fd, Reader& reader, bool& expectContinue) {
        std::optional<std::string> block = reader.headerBlock();
        if (!block) return std::nullopt;
        std::string_view text = *block;

        Request request;
        std::size_t lineEnd = text.find('\n');
        std::string_view requestLine = trim(text.substr(0, lineEnd));
        std::size_t firstSpace = requestLine.find(' ');
        std::size_t lastSpace = requestLine.rfind(' ');
        if (firstSpace == std::string_view::npos || lastSpace == firstSpace) {
            return badRequest(fd);
        }
        request.method = std::string(requestLine.substr(0, firstSpace));
        request.target =
            std::string(trim(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1)));
        std::string_view version = requestLine.substr(lastSpace + 1);
        if (!version.starts_with("HTTP/1.")) return badRequest(fd);

        std::size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos) {
            request.query = request.target.substr(question + 1);
            request.queryItems = parseQuery(request.query);
        }

        while (lineEnd != std::string_view::npos) {
            text.remove_prefix(lineEnd + 1);
            lineEnd = text.find('\n');
            std::string_view line = text.substr(0, lineEnd);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) return badRequest(fd);
            request.headers.emplace_back(std::string(line.substr(0, colon)),
                                         std::string(trim(line.substr(colon + 1))));
        }

        expectContinue = request.header("Expect").has_value() &&
                         sameName(*request.header("Expect"), "100-continue");
        auto encoding = request.header("Transfer-Encoding");
        bool chunked = encoding && encoding->find("chunked") != std::string::npos;
        auto length = request.header("Content-Length");
        if ((chunked || length) && expectContinue) {
            if (!sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return std::nullopt;
        }
        if (chunked) {
            if (!readChunkedBody(reader, request.body)) return badRequest(fd);
        } else if (length) {
            std::size_t size = 0;
            std::string_view digits = trim(*length);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
            if (ec != std::errc() || end != digits.data() + digits.size() || size > kMaxBodyBytes) {
                return badRequest(fd);
            }
            if (!reader.bytes(size, request.body)) return std::nullopt;
        }
        return request;
    }

    static bool readChunkedBody(Reader& reader, std::string& body) {
        while (true) {
            std::optional<std::string> sizeLine = reader.line();
            if (!sizeLine) return false;
            std::string_view digits = trim(*sizeLine);
            digits = digits.substr(0, digits.find(';'));
            std::size_t size = 0;
            auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            if (ec != std::errc() || digits.empty() || body.size() + size > kMaxBodyBytes) {
                return false;
            }
            if (size == 0) break;
            if (!reader.bytes(size, body)) return false;
            std::optional<std::string> rest = reader.line();
            if (!rest || !rest->empty()) return false;
        }
        while (true) {  // trailer fields, ended by a blank line
            std::optional<std::string> trailer = reader.line();
            if (!trailer) return false;
            if (trailer->empty()) return true;
        }
    }

    std::optional<Request> badRequest(int fd) {
        sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return std::nullopt;
    }

    Reply answer(const Request& request) {
        std::shared_ptr<const std::variant<Reply, Handler>> found;
        std::shared_ptr<const Screen> screening;
        {
            std::lock_guard lock(mutex);
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                if ((it->method == "*" || it->method == request.method) &&
                    it->path == request.path) {
                    found = it->answer;
                    break;
                }
            }
            screening = screen;
        }
        if (!found) return Reply::text("not found", 404);
        if (screening && *screening)
            if (std::optional<Reply> refused = (*screening)(request)) return std::move(*refused);
        if (auto* handler = std::get_if<Handler>(found.get())) return (*handler)(request);
        return std::get<Reply>(*found);
    }

    // Whether the client has closed (or reset) its end of the connection.
    static bool clientHasClosed(int fd) {
        pollfd p{fd, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    std::uint64_t currentReleaseGeneration() {
        std::lock_guard lock(mutex);
        return releaseGeneration;
    }

    // Holds the reply back until the test releases it (a release newer than `generation`);
    // false when the server stops or the client closes the connection instead (the latter is
    // counted). The generation is taken before anything of the reply goes out, so a release by
    // a test that has seen the first part (the headers, half the body) is never missed by a
    // thread that reaches this wait after it.
    bool holdUntilReleased(int fd, std::uint64_t generation) {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        bool closed = false;
        // The client's side is looked at between waits, so a cancelled exchange is seen.
        while (!changed.wait_for(lock, std::chrono::milliseconds(5),
                                 [&] { return stopping || releaseGeneration != generation; })) {
            if (clientHasClosed(fd)) {
                closed = true;
                ++closedWhileHeld;
                break;
            }
        }
        --held;
        changed.notify_all();
        return !stopping && !closed;
    }

    // Pauses between pieces of a slow reply; false when the server stops meanwhile.
    bool pause(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, delay, [&] { return stopping; });
    }

    // Sends the reply; true when the connection may carry another request.
    bool sendReply(int fd, const Request& request, const Reply& reply) {
        using Kind = Reply::Kind;
        if (reply.kind == Kind::CloseWithoutReply) return false;
        const std::uint64_t generation = currentReleaseGeneration();
        if (reply.kind == Kind::StallBeforeHeaders && !holdUntilReleased(fd, generation))
            return false;

        bool headRequest = request.method == "HEAD";
        bool withBody = statusHasBody(reply.status);
        const bool streamed = static_cast<bool>(reply.stream);
        bool chunked =
            (reply.chunked || (streamed && !findField(reply.headers, "Content-Length"))) &&
            withBody;
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                           (reply.reason.empty() ? reasonPhrase(reply.status) : reply.reason) +
                           "\r\n";
        for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        if (chunked) {
            if (!findField(reply.headers, "Transfer-Encoding")) {
                head += "Transfer-Encoding: chunked\r\n";
            }
        } else if (withBody && !findField(reply.headers, "Content-Length")) {
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        auto clientConnection = request.header("Connection");
        auto replyConnection = findField(reply.headers, "Connection");
        bool keepAlive = reply.kind == Kind::Normal && !streamed &&
                         !(clientConnection && sameName(*clientConnection, "close")) &&
                         !(replyConnection && sameName(*replyConnection, "close"));
        head += "\r\n";
        if (!sendAll(fd, head)) return false;

        if (reply.kind == Kind::StallAfterHeaders && !holdUntilReleased(fd, generation))
            return false;
        if (headRequest || !withBody) return keepAlive;

        std::string_view body = reply.body;
        if (reply.kind == Kind::CloseMidBody || reply.kind == Kind::StallMidBody) {
            std::string_view firstHalf = body.substr(0, body.size() / 2);
            if (!sendAll(fd, firstHalf) || reply.kind == Kind::CloseMidBody) return false;
            body.remove_prefix(firstHalf.size());
            if (!holdUntilReleased(fd, generation)) return false;
        }
        std::size_t pieceSize = reply.pieceSize > 0 ? reply.pieceSize : body.size();
        bool first = true;
        while (!body.empty()) {
            if (!first && reply.pieceDelay.count() > 0 && !pause(reply.pieceDelay)) return false;
            first = false;
            std::string_view piece = body.substr(0, pieceSize);
            body.remove_prefix(piece.size());
            if (chunked) {
                char size[32];
                auto [end, ec] = std::to_chars(size, size + sizeof size, piece.size(), 16);
                (void)ec;
                std::string framed(size, end);
                framed.append("\r\n").append(piece).append("\r\n");
                if (!sendAll(fd, framed)) return false;
            } else if (!sendAll(fd, piece)) {
                return false;
            }
        }
        if (streamed) {
            auto stopped = [&] {
                std::lock_guard lock(mutex);
                return stopping;
            };
            std::string piece;
            while (!stopped() && reply.stream(piece)) {
                if (piece.empty()) continue;
                if (chunked) {
                    char size[32];
                    auto [end, ec] = std::to_chars(size, size + sizeof size, piece.size(), 16);
                    (void)ec;
                    std::string framed(size, end);
                    framed.append("\r\n").append(piece).append("\r\n");
                    if (!sendAll(fd, framed)) return false;
                } else if (!sendAll(fd, piece)) {
                    return false;
                }
                piece.clear();
            }
        }
        if (chunked && !sendAll(fd, "0\r\n\r\n")) return false;
        return keepAlive;
    }
};

HttpStandInServer::HttpStandInServer() : HttpStandInServer(std::uint16_t{0}) {}

HttpStandInServer::HttpStandInServer(std::uint16_t preferredPort) : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    if (::pipe2(impl.wakePipe, O_CLOEXEC) != 0) return;
    impl.listenFd = listenOnLoopback(preferredPort, impl.port, false);
    if (impl.listenFd < 0) return;
    impl.acceptThread = std::thread([&impl] { impl.acceptLoop(); });
}

HttpStandInServer::HttpStandInServer(KeepRequests) : HttpStandInServer() { keepRequests(); }

HttpStandInServer::~HttpStandInServer() {
    stop();
    for (int fd : impl_->wakePipe) {
        if (fd >= 0) ::close(fd);
    }
}

bool HttpStandInServer::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->listenFd >= 0 && !impl_->stopping;
}

std::uint16_t HttpStandInServer::port() const { return impl_->port; }

std::string HttpStandInServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string HttpStandInServer::url(std::string_view pathAndQuery) const {
    return baseURL() + std::string(pathAndQuery);
}

void HttpStandInServer::route(std::string method, std::string path, Reply reply) {
    auto answer = std::make_shared<const std::variant<Reply, Handler>>(std::move(reply));
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back({std::move(method), std::move(path), std::move(answer)});
}

void HttpStandInServer::route(std::string method, std::string path, Handler handler) {
    auto answer = std::make_shared<const std::variant<Reply, Handler>>(std::move(handler));
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back({std::move(method), std::move(path), std::move(answer)});
}

void HttpStandInServer::setScreen(Screen screen) {
    auto shared = screen ? std::make_shared<const Screen>(std::move(screen)) : nullptr;
    std::lock_guard lock(impl_->mutex);
    impl_->screen = std::move(shared);
}

std::vector<std::pair<std::string, std::string>> HttpStandInServer::routes() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : impl_->routes) {
        std::pair<std::string, std::string> key{r.method, r.path};
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
    return out;
}

void HttpStandInServer::keepRequests(bool keep) {
    std::lock_guard lock(impl_->mutex);
    impl_->keeping = keep;
    if (!keep) impl_->recorded.clear();
}

std::vector<HttpStandInServer::Request> HttpStandInServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->keeping)
        throw std::logic_error("HttpStandInServer::requests(): call keepRequests() first");
    return impl_->recorded;
}

std::size_t HttpStandInServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->counted;
}

bool HttpStandInServer::waitForRequests(std::size_t count,
                                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->counted >= count; });
}

void HttpStandInServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
    impl_->counted = 0;
}

std::size_t HttpStandInServer::connectionThreadCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connectionThreads.size();
}

std::size_t HttpStandInServer::stalledCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

bool HttpStandInServer::waitForStalled(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->held >= count; });
}

std::size_t HttpStandInServer::closedWhileStalledCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->closedWhileHeld;
}

bool HttpStandInServer::waitForClosedWhileStalled(std::size_t count,
                                                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->closedWhileHeld >= count; });
}

void HttpStandInServer::releaseStalled() {
    {
        std::lock_guard lock(impl_->mutex);
        ++impl_->releaseGeneration;
    }
    impl_->changed.notify_all();
}

void HttpStandInServer::stop() {
    Impl& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        if (impl.stopping) return;
        impl.stopping = true;
        // Wakes readers blocked on a quiet keep-alive connection; each thread closes its own.
        for (int fd : impl.openConnections) ::shutdown(fd, SHUT_RDWR);
    }
    impl.changed.notify_all();
    if (impl.wakePipe[1] >= 0) {
        char byte = 1;
        ssize_t n = ::write(impl.wakePipe[1], &byte, 1);
        (void)n;
    }
    if (impl.acceptThread.joinable()) impl.acceptThread.join();
    std::map<std::uint64_t, std::thread> threads;
    {
        std::lock_guard lock(impl.mutex);
        threads.swap(impl.connectionThreads);
        impl.endedConnections.clear();
    }
    // Each thread joins those it took before it ends, so every thread is joined here or by
    // one joined here.
    for (auto& [id, thread] : threads) {
        if (thread.joinable()) thread.join();
    }
    if (impl.listenFd >= 0) {
        ::close(impl.listenFd);
        impl.listenFd = -1;
    }
}

}  // namespace testing
