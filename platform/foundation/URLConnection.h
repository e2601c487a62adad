#pragma once
// URLConnection: one HTTP exchange over libcurl.
//
// Asynchronous use: create() with a request and a delegate, then start() on a thread that runs
// its RunLoop; the exchange runs on that loop (one libcurl multi handle per loop) and reports to
// the delegate there (see URLConnectionDelegate). The connection keeps itself and its delegate
// alive until its final report or cancel(), so callers may drop their reference after start().
// start(), cancel() and the reports all belong to the starting thread.
//
// Blocking use: sendSynchronousRequest() from any thread; it does not touch any run loop.
//
// For both: redirects are followed (http and https only; an https exchange never goes on over
// plain http, and once a redirect leaves the request's origin its own header fields stay
// behind, but for Accept, Accept-Language, User-Agent and a kept body's Content-Type),
// HTTP/1.1 is spoken, TLS certificates and host names are always verified, header fields and
// body go out as the request holds them. The request's idle time-out, whole-exchange deadline
// and body cap (URLRequest.h) end an exchange with an error. The asynchronous one follows
// platform::Clock, so tests cross its times with a manual clock; the blocking one counts real
// time.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

class URLConnectionDelegate;

class URLConnection : public std::enable_shared_from_this<URLConnection> {
  public:
    // The outcome of a whole exchange: a response and its body, or an error (and then possibly
    // the response and data that came before the failure).
    struct Result {
        std::optional<HTTPURLResponse> response;
        Bytes data;
        std::optional<URLError> error;
    };
    using Completion = std::function<void(Result)>;

    static std::shared_ptr<URLConnection> create(URLRequest request,
                                                 std::shared_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Begins the exchange on the current thread's run loop. Only the first call counts.
    void start();
    // Stops the exchange for good: nothing is reported after it, and the delegate is released.
    // Safe at any time, from inside any report too.
    void cancel();

    const URLRequest& originalRequest() const;
    // Whether start() was called and no final report or cancel() has happened yet.
    bool isRunning() const;

    // Starts an exchange on the current thread's loop and calls completion there once, with the
    // whole body. The returned connection may be cancelled (the completion is then never called).
    static std::shared_ptr<URLConnection> sendAsynchronousRequest(URLRequest request,
                                                                  Completion completion);
    // Runs an exchange on the calling thread and returns when it has ended.
    static Result sendSynchronousRequest(const URLRequest& request);

    // Test control: while set, a host given by name (other than "localhost" and its
    // subdomains) is an unknown host at once, without asking any name server, so tests never
    // reach outside the machine. Numeric addresses are used as given. Read when an exchange
    // is set up.
    static void setLocalNamesOnly(bool localOnly);
    // "scheme://host:port" of an address (lower case, default port spelled out); empty when
    // it cannot be parsed. Two addresses are of one origin when these are equal and non-empty.
    static std::string originOf(const std::string& url);
    // Test control: while set (PEM text), TLS peers are verified against these certificates in
    // place of the system's list; empty goes back to the system's. Verification stays on.
    static void setTrustedCertificatesForTesting(std::string pem);

  private:
    URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate);
    friend class URLLoader;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
