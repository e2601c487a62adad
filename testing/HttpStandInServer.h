#pragma once
// HttpStandInServer: an HTTP/1.1 server on 127.0.0.1 (ephemeral port) that stands in for the
// servers the system talks to. It listens from construction until stop() or destruction, serving
// each connection on a thread of its own (keep-alive included).
//
// Requests are routed by method and exact path (the path as sent, still percent-encoded) to a
// fixed reply or to a handler; anything else gets 404 (a handler that throws, 500). Every
// request is counted before it is answered, so tests can wait for it with waitForRequests()
// instead of sleeping; a test that asserts what was sent asks for the requests to be kept
// (keepRequests()), body bytes untouched (multipart bodies included). Nothing else is kept:
// a server left running for days serves any number of requests in flat memory, and the thread
// of each connection is joined soon after the connection ends.
//
// Replies can be any status with any header fields and body, go out slowly in pieces, be held
// back (before or after the header block) until releaseStalled() or stop() (or until the client
// closes the connection, which is counted), or be no reply at all: the connection is closed,
// either at once or in the middle of the body.
//
// Handlers run on the server's connection threads; one that waits for the test must give up
// after a bound, or stop() waits for it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

class HttpStandInServer {
  public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Request {
        std::string method;
        std::string target;  // as on the request line
        std::string path;    // target before '?', still percent-encoded
        std::string query;   // after '?' (without it), still percent-encoded; empty when none
        Fields queryItems;   // query split at '&' and '=', percent- and '+'-decoded, in order
        Fields headers;      // in the order received, names spelled as sent
        std::string body;    // raw bytes (a chunked transfer coding removed)

        // First field of that name, without regard to case.
        std::optional<std::string> header(std::string_view name) const;
        std::optional<std::string> queryValue(std::string_view name) const;
    };

    struct Reply {
        enum class Kind {
            Normal,
            StallBeforeHeaders,  // nothing is sent until released
            StallAfterHeaders,   // the header block is sent, the body waits until released
            StallMidBody,        // header block and half the body, the rest when released
            CloseWithoutReply,   // the connection is closed after the request is read
            CloseMidBody,        // header block and half the body, then the connection closes
        };

        int status = 200;
        std::string reason;  // empty: the standard phrase of the status
        Fields headers;      // Content-Length is added unless given (or the reply is chunked)
        std::string body;
        Kind kind = Kind::Normal;
        bool chunked = false;       // Transfer-Encoding: chunked, one chunk per piece
        std::size_t pieceSize = 0;  // when non-zero, the body goes out in pieces of this size
        std::chrono::milliseconds pieceDelay{0};  // pause before each piece after the first
        // When set, after the body: each call fills the next piece and returns true, or returns
        // false at the end; sending stops as well when the client goes or the server stops.
        // Such a reply is chunked unless it names a Content-Length, and ends its connection.
        // It runs on the connection's thread; one that waits for the test must give up after a
        // bound. (An endless body, one that drips a byte at a time.)
        std::function<bool(std::string& piece)> stream;

        static Reply text(std::string body, int status = 200,
                          std::string contentType = "text/plain; charset=utf-8");
        static Reply json(std::string body, int status = 200);
        static Reply empty(int status = 200);
        static Reply slow(std::string body, std::size_t pieceSize,
                          std::chrono::milliseconds pieceDelay);
        static Reply stalled(Kind kind = Kind::StallBeforeHeaders, std::string body = {});
        static Reply closed(Kind kind = Kind::CloseWithoutReply, std::string body = {});

        Reply& header(std::string name, std::string value);
    };

    using Handler = std::function<Reply(const Request&)>;

    // Asks for every request to be kept from the first (as keepRequests() does).
    struct KeepRequests {};
    static constexpr KeepRequests kKeepRequests{};

    HttpStandInServer();
    explicit HttpStandInServer(KeepRequests);
    // Listens on preferredPort when it is free (a server started again keeps its addresses), or
    // else on a port the system picks.
    explicit HttpStandInServer(std::uint16_t preferredPort);
    ~HttpStandInServer();
    HttpStandInServer(const HttpStandInServer&) = delete;
    HttpStandInServer& operator=(const HttpStandInServer&) = delete;

    // False when the server could not listen (then port() is 0).
    bool isRunning() const;
    std::uint16_t port() const;
    // "http://127.0.0.1:<port>", no trailing slash.
    std::string baseURL() const;
    // baseURL() followed by pathAndQuery (which starts with '/').
    std::string url(std::string_view pathAndQuery) const;

    // Method "*" matches any method. A later route for the same method and path replaces it.
    void route(std::string method, std::string path, Reply reply);
    void route(std::string method, std::string path, Handler handler);
    // The method and path of every route, in the order routed (a replaced one once).
    std::vector<std::pair<std::string, std::string>> routes() const;

    // A check every routed request passes before its route answers (fixed replies and
    // handlers routed later included): a reply it gives is the answer instead. For a server
    // that refuses, in one place, what none of its services may take (a sender who is not who
    // he says). None: every request goes to its route.
    using Screen = std::function<std::optional<Reply>(const Request&)>;
    void setScreen(Screen screen);

    // From now on every request is kept until clearRequests() (or keepRequests(false)).
    void keepRequests(bool keep = true);
    // The requests kept, in the order received; std::logic_error unless they are being kept.
    std::vector<Request> requests() const;
    // Requests received since the start or the last clearRequests(), kept or not.
    std::size_t requestCount() const;
    // Waits until at least count requests have been recorded (true), or the time is up.
    bool waitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void clearRequests();
    // Connection threads not yet joined (open connections and those just ended).
    std::size_t connectionThreadCount() const;

    // Replies being held back right now.
    std::size_t stalledCount() const;
    bool waitForStalled(std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Replies that were held back when the client closed the connection (a cancelled
    // exchange); such a reply is dropped.
    std::size_t closedWhileStalledCount() const;
    bool waitForClosedWhileStalled(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Lets every reply held back so far go on, and every reply already begun that is about to be
    // held (a client that has seen its first half is never left waiting).
    void releaseStalled();

    // Stops listening, closes every connection (held replies are dropped) and joins the
    // threads. Called by the destructor.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
