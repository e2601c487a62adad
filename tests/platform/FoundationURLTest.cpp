#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLConnectionDelegate.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLRequest.h"
#include "platform/net/Reachability.h"
#include "platform/services/Device.h"
#include "testing/HostileBodies.h"
#include "testing/HttpStandInServer.h"
#include "testing/ResidentMemory.h"
#include "testing/TlsFront.h"

using platform::Bytes;
using platform::HTTPURLResponse;
using platform::RunLoop;
using platform::URLConnection;
using platform::URLConnectionDelegate;
using platform::URLError;
using platform::URLRequest;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;
using namespace std::chrono_literals;

namespace {

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes down every report, in order, and where it arrived.
class RecordingDelegate : public URLConnectionDelegate {
  public:
    struct Report {
        enum Kind { Response, Data, Finished, Failed } kind;
        bool onMainThread;
    };

    void didReceiveResponse(URLConnection& connection, const HTTPURLResponse& r) override {
        reports.push_back({Report::Response, RunLoop::isMainThread()});
        response = r;
        if (onResponse) onResponse(connection);
    }
    void didReceiveData(URLConnection& connection, const Bytes& data) override {
        reports.push_back({Report::Data, RunLoop::isMainThread()});
        body.append(data.begin(), data.end());
        if (onData) onData(connection);
    }
    void didFinishLoading(URLConnection&) override {
        reports.push_back({Report::Finished, RunLoop::isMainThread()});
    }
    void didFailWithError(URLConnection&, const URLError& e) override {
        reports.push_back({Report::Failed, RunLoop::isMainThread()});
        error = e;
    }

    bool ended() const {
        return !reports.empty() &&
               (reports.back().kind == Report::Finished || reports.back().kind == Report::Failed);
    }
    bool responded() const { return response.has_value(); }
    int finalReports() const {
        int n = 0;
        for (const auto& r : reports) n += r.kind == Report::Finished || r.kind == Report::Failed;
        return n;
    }
    // Kinds in order, with runs of data pieces folded into one "D".
    std::string shape() const {
        std::string s;
        for (const auto& r : reports) {
            char c = "RDFX"[r.kind];
            if (c == 'D' && !s.empty() && s.back() == 'D') continue;
            s.push_back(c);
        }
        return s;
    }

    std::vector<Report> reports;
    std::optional<HTTPURLResponse> response;
    std::string body;
    std::optional<URLError> error;
    std::function<void(URLConnection&)> onResponse;
    std::function<void(URLConnection&)> onData;
};

// A loopback port nobody listens on: bound once, then closed.
int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The machine may have no network but loopback: the network counts as up whatever its
// interfaces say, and names are never looked up outside the machine.
class FoundationURL : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
        URLConnection::setLocalNamesOnly(true);
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override {
        for (auto& connection : connections) connection->cancel();
        URLConnection::setLocalNamesOnly(false);
        URLConnection::setTrustedCertificatesForTesting("");
        platform::Reachability::useSystemStatus();
        platform::Clock::setReal();
    }

    RunLoop& loop() { return RunLoop::main(); }

    std::shared_ptr<RecordingDelegate> start(URLRequest request) {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto connection = URLConnection::create(std::move(request), delegate);
        connection->start();
        connections.push_back(connection);
        return delegate;
    }
    std::shared_ptr<RecordingDelegate> get(const std::string& url) {
        return start(URLRequest(url));
    }
    bool runUntilEnded(const RecordingDelegate& d) {
        return loop().runUntil([&] { return d.ended(); });
    }

    Server server{Server::kKeepRequests};
    std::vector<std::shared_ptr<URLConnection>> connections;
};

TEST_F(FoundationURL, RepliesOfAnyStatusAreResponsesThenDataThenFinished) {
    struct Case {
        const char* path;
        Reply reply;
        int status;
        std::string body;
        const char* shape;
    };
    std::string longBody(200000, 'x');
    for (std::size_t i = 0; i < longBody.size(); i += 7)
        longBody[i] = static_cast<char>('a' + i % 26);
    Reply chunked = Reply::slow("first|second|third", 6, 2ms);
    chunked.chunked = true;
    const Case cases[] = {
        {"/hello", Reply::text("hello world").header("X-Test", "yes"), 200, "hello world", "RDF"},
        {"/missing", Reply::text("nothing here", 404), 404, "nothing here", "RDF"},
        {"/empty", Reply::empty(200), 200, "", "RF"},
        {"/broken", Reply::json("{\"error\":1}", 500), 500, "{\"error\":1}", "RDF"},
        {"/chunked", chunked, 200, "first|second|third", "RDF"},
        {"/long", Reply::text(longBody), 200, longBody, "RDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server.route("GET", c.path, c.reply);
        auto d = get(server.url(c.path));
        ASSERT_TRUE(runUntilEnded(*d));
        EXPECT_EQ(d->shape(), c.shape);
        EXPECT_EQ(d->finalReports(), 1);
        ASSERT_TRUE(d->response);
        EXPECT_EQ(d->response->statusCode(), c.status);
        EXPECT_EQ(d->response->url(), server.url(c.path));
        EXPECT_EQ(d->body, c.body);
        EXPECT_FALSE(d->error);
        for (const auto& r : d->reports) EXPECT_TRUE(r.onMainThread);
    }
    // The unrouted path answered 404 too, and every request reached the server once.
    auto d = get(server.url("/nowhere"));
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->shape(), "RDF");
    EXPECT_EQ(d->response->statusCode(), 404);
    EXPECT_EQ(server.requestCount(), std::size(cases) + 1);
}

TEST_F(FoundationURL, ResponseCarriesHeaderFieldsLengthAndType) {
    server.route("GET", "/typed",
                 Reply::text("<p>hi</p>", 200, "Text/HTML; Charset=\"UTF-8\"")
                     .header("X-Multi", "a")
                     .header("x-multi", "b"));
    auto d = get(server.url("/typed"));
    ASSERT_TRUE(runUntilEnded(*d));
    ASSERT_TRUE(d->response);
    const HTTPURLResponse& r = *d->response;
    EXPECT_EQ(r.valueForHTTPHeaderField("content-type"), "Text/HTML; Charset=\"UTF-8\"");
    EXPECT_EQ(r.valueForHTTPHeaderField("X-MULTI"), "a, b");
    EXPECT_EQ(r.valueForHTTPHeaderField("X-Absent"), std::nullopt);
    EXPECT_EQ(r.mimeType(), "text/html");
    EXPECT_EQ(r.textEncodingName(), "utf-8");
    EXPECT_EQ(r.expectedContentLength(), 9);
}

TEST_F(FoundationURL, RedirectIsFollowedAndOnlyTheFinalReplyIsReported) {
    server.route("GET", "/old", Reply::text("moved along", 302).header("Location", "/new?x=1"));
    server.route("GET", "/new", Reply::text("arrived"));
    auto d = get(server.url("/old"));
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->shape(), "RDF");
    EXPECT_EQ(d->response->statusCode(), 200);
    EXPECT_EQ(d->response->url(), server.url("/new?x=1"));
    EXPECT_EQ(d->body, "arrived");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/new");
    EXPECT_EQ(requests[1].queryValue("x"), "1");
}

TEST_F(FoundationURL, TransportFailuresMapToTheirCodes) {
    struct Case {
        const char* name;
        std::string url;
        int code;
        bool responseFirst;
    };
    server.route("GET", "/hangup", Reply::closed());
    server.route("GET", "/cut", Reply::closed(Reply::Kind::CloseMidBody, "0123456789"));
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(unusedPort()) + "/",
         URLError::kCannotConnectToHost, false},
        {"unknown host", "http://no-such-host.invalid/", URLError::kCannotFindHost, false},
        {"closed without reply", server.url("/hangup"), URLError::kNetworkConnectionLost, false},
        {"closed mid-body", server.url("/cut"), URLError::kNetworkConnectionLost, true},
        {"tls to a plain server", "https://127.0.0.1:" + std::to_string(server.port()) + "/",
         URLError::kSecureConnectionFailed, false},
        {"not a URL", "http://exa mple.com:99999/", URLError::kBadURL, false},
        {"unsupported scheme", "file:///etc/passwd", URLError::kUnsupportedURL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = get(c.url);
        ASSERT_TRUE(runUntilEnded(*d));
        EXPECT_EQ(d->shape(), c.responseFirst ? "RDX" : "X");
        EXPECT_EQ(d->finalReports(), 1);
        ASSERT_TRUE(d->error);
        EXPECT_EQ(d->error->code, c.code) << d->error->detail;
        EXPECT_EQ(d->error->domain, "NSURLErrorDomain");
        EXPECT_FALSE(d->error->description.empty());
        EXPECT_TRUE(d->reports.back().onMainThread);
    }
}

TEST(FoundationURLErrorTexts, DescriptionsFollowTheDevicesFirstLanguage) {
    struct Case {
        int code;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {URLError::kCancelled, "cancelled", "已取消"},
        {URLError::kBadURL, "bad URL", "错误的 URL"},
        {URLError::kTimedOut, "The request timed out.", "请求超时。"},
        {URLError::kUnsupportedURL, "unsupported URL", "不支持的 URL"},
        {URLError::kCannotFindHost, "A server with the specified hostname could not be found.",
         "未能找到使用指定主机名的服务器。"},
        {URLError::kCannotConnectToHost, "Could not connect to the server.", "未能连接到服务器。"},
        {URLError::kNetworkConnectionLost, "The network connection was lost.", "网络连接已中断。"},
        {URLError::kHTTPTooManyRedirects, "too many HTTP redirects", "HTTP 重定向过多"},
        {URLError::kNotConnectedToInternet, "The Internet connection appears to be offline.",
         "似乎已断开与互联网的连接。"},
        {URLError::kAppTransportSecurityRequiresSecureConnection,
         "The resource could not be loaded because the App Transport Security policy requires "
         "the use of a secure connection.",
         "因为应用传输安全策略要求使用安全连接，所以无法载入资源。"},
        {URLError::kDataLengthExceedsMaximum, "resource exceeds maximum size", "资源超过最大大小"},
        {URLError::kCannotDecodeContentData, "cannot decode raw data", "无法解码原始数据"},
        {URLError::kSecureConnectionFailed,
         "An SSL error has occurred and a secure connection to the server cannot be made.",
         "发生了 SSL 错误，无法建立与服务器的安全连接。"},
        {URLError::kUnknown, "unknown error", "未知错误"},
        {-4242, "unknown error", "未知错误"},
    };
    struct Language {
        const char* name;
        bool chinese;
    };
    const Language languages[] = {{"zh-Hans", true}, {"zh-Hans-CN", true}, {"zh-CN", true},
                                  {"zh", true},      {"en", false},        {"en-US", false},
                                  {"fr", false},     {"zh-Hant", false}};
    for (const Language& l : languages) {
        platform::Device::setProfile(platform::Value::dictionary(
            {{"preferredLanguages", platform::Value::array({l.name, "zh-Hans"})}}));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(c.code));
            const std::string expected = l.chinese ? c.chinese : c.english;
            EXPECT_EQ(URLError::descriptionForCode(c.code), expected);
            EXPECT_EQ(URLError::make(c.code).description, expected);
        }
    }
    platform::Device::setProfile(platform::Value());
    // The default device reads Simplified Chinese first.
    EXPECT_EQ(URLError::descriptionForCode(URLError::kTimedOut), "请求超时。");
}

TEST_F(FoundationURL, UnreachableHostWithoutAnyNetworkIsNotConnected) {
    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    auto offline = get("http://127.0.0.1:" + std::to_string(unusedPort()) + "/");
    ASSERT_TRUE(runUntilEnded(*offline));
    auto unknown = get("http://no-such-host.invalid/");
    ASSERT_TRUE(runUntilEnded(*unknown));
    // A server that answers is still reached: only failures are re-read.
    server.route("GET", "/up", Reply::text("fine"));
    auto answered = get(server.url("/up"));
    ASSERT_TRUE(runUntilEnded(*answered));
    ASSERT_TRUE(offline->error);
    EXPECT_EQ(offline->error->code, URLError::kNotConnectedToInternet);
    ASSERT_TRUE(unknown->error);
    EXPECT_EQ(unknown->error->code, URLError::kNotConnectedToInternet);
    EXPECT_EQ(answered->body, "fine");
}

TEST_F(FoundationURL, LoopbackNamesAreStillFoundWhenOnlyLocalNamesResolve) {
    server.route("GET", "/up", Reply::text("fine"));
    auto named = get("http://localhost:" + std::to_string(server.port()) + "/up");
    ASSERT_TRUE(runUntilEnded(*named));
    EXPECT_EQ(named->body, "fine");
    auto outside = get("http://example.org:" + std::to_string(server.port()) + "/up");
    ASSERT_TRUE(runUntilEnded(*outside));
    ASSERT_TRUE(outside->error);
    EXPECT_EQ(outside->error->code, URLError::kCannotFindHost);
}

TEST_F(FoundationURL, FailureIsNeverReportedFromInsideStart) {
    URLRequest request(server.url("/x"));
    request.setHTTPMethod("GET /evil HTTP/1.1\r\nX:");
    auto d = start(request);
    EXPECT_TRUE(d->reports.empty());
    ASSERT_TRUE(runUntilEnded(*d));
    ASSERT_TRUE(d->error);
    EXPECT_EQ(d->error->code, URLError::kBadURL);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FoundationURL, IdleTimeOutFollowsTheManualClock) {
    struct Case {
        const char* name;
        Reply::Kind stall;
        bool responseFirst;
    };
    const Case cases[] = {
        {"nothing sent", Reply::Kind::StallBeforeHeaders, false},
        {"headers sent", Reply::Kind::StallAfterHeaders, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Clock::setManual();
        server.route("GET", "/stall", Reply::stalled(c.stall, "late"));
        auto d = get(server.url("/stall"));
        ASSERT_TRUE(loop().runUntil(
            [&] { return server.stalledCount() == 1 && d->responded() == c.responseFirst; }));

        loop().advance(29);
        EXPECT_FALSE(d->ended());
        loop().advance(1);
        ASSERT_TRUE(d->ended());
        EXPECT_EQ(d->shape(), c.responseFirst ? "RX" : "X");
        EXPECT_EQ(d->error->code, URLError::kTimedOut);

        // The reply the server still had is never reported.
        server.releaseStalled();
        auto after = get(server.url("/nowhere"));
        ASSERT_TRUE(runUntilEnded(*after));
        EXPECT_EQ(d->finalReports(), 1);
        EXPECT_EQ(d->shape(), c.responseFirst ? "RX" : "X");
    }
}

TEST_F(FoundationURL, ArrivingBytesRestartTheIdleTimeOut) {
    platform::Clock::setManual();
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    server.route("GET", "/later", Server::Handler([released](const Server::Request&) {
                     released.wait_for(10s);
                     return Reply::stalled(Reply::Kind::StallMidBody, "abcdef");
                 }));
    URLRequest request(server.url("/later"));
    request.setTimeoutInterval(30);
    auto d = start(request);
    ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() == 1; }));

    loop().advance(20);
    go.set_value();
    ASSERT_TRUE(loop().runUntil([&] { return d->body == "abc"; }));
    loop().advance(15);  // 35 s after the start, 15 s after the last bytes
    EXPECT_FALSE(d->ended());
    loop().advance(15);
    ASSERT_TRUE(d->ended());
    EXPECT_EQ(d->shape(), "RDX");
    EXPECT_EQ(d->error->code, URLError::kTimedOut);
    server.releaseStalled();
}

TEST_F(FoundationURL, CancelStopsEveryReport) {
    struct Case {
        const char* name;
        const char* when;
        const char* shape;
    };
    const Case cases[] = {
        {"before any reply", "start", ""},
        {"inside didReceiveResponse", "response", "R"},
        {"inside didReceiveData", "data", "RD"},
    };
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallBeforeHeaders, "payload"));
    server.route("GET", "/slow", Reply::slow("aaaa-bbbb-cccc-dddd", 5, 20ms));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string when = c.when;
        auto d = std::make_shared<RecordingDelegate>();
        auto connection =
            URLConnection::create(URLRequest(server.url(when == "data" ? "/slow" : "/held")), d);
        if (when == "response") d->onResponse = [](URLConnection& self) { self.cancel(); };
        if (when == "data") d->onData = [](URLConnection& self) { self.cancel(); };
        connection->start();

        if (when != "data") {
            ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
        }
        if (when == "start") connection->cancel();
        server.releaseStalled();
        ASSERT_TRUE(loop().runUntil([&] { return !connection->isRunning(); }));

        // Whatever the server still sends for the cancelled exchange has arrived by the time a
        // later exchange on the same loop has ended; none of it is reported.
        auto after = get(server.url("/slow"));
        ASSERT_TRUE(runUntilEnded(*after));
        EXPECT_EQ(d->shape(), c.shape);
        EXPECT_FALSE(d->error);
        // The connection let go of its delegate when cancelled.
        EXPECT_EQ(d.use_count(), 1);
    }
}

TEST_F(FoundationURL, CancelledConnectionReportsNothingFurther) {
    server.route("GET", "/body", Reply::text("some body text"));
    auto d = std::make_shared<RecordingDelegate>();
    d->onResponse = [](URLConnection& self) { self.cancel(); };
    auto connection = URLConnection::create(URLRequest(server.url("/body")), d);
    connection->start();
    ASSERT_TRUE(loop().runUntil([&] { return !connection->isRunning(); }));
    auto after = get(server.url("/body"));
    ASSERT_TRUE(runUntilEnded(*after));
    EXPECT_EQ(d->shape(), "R");
    EXPECT_EQ(after->shape(), "RDF");

    // Cancelling before start, or twice, is harmless and reports nothing.
    auto quiet = std::make_shared<RecordingDelegate>();
    auto never = URLConnection::create(URLRequest(server.url("/body")), quiet);
    never->cancel();
    never->start();
    never->cancel();
    auto last = get(server.url("/body"));
    ASSERT_TRUE(runUntilEnded(*last));
    EXPECT_TRUE(quiet->reports.empty());
    EXPECT_EQ(server.requestCount(), 3u);  // the first, "after" and "last"; never one of its own
}

TEST_F(FoundationURL, ConnectionKeepsItselfAndItsDelegateUntilTheFinalReport) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallBeforeHeaders, "done"));
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> watchDelegate = delegate;
    std::weak_ptr<URLConnection> watchConnection;
    {
        auto connection = URLConnection::create(URLRequest(server.url("/held")), delegate);
        connection->start();
        watchConnection = connection;
    }
    delegate.reset();
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    EXPECT_FALSE(watchDelegate.expired());
    EXPECT_FALSE(watchConnection.expired());

    bool ended = false;
    ASSERT_TRUE(loop().runUntil([&] {
        if (server.stalledCount() == 1) server.releaseStalled();
        auto d = watchDelegate.lock();
        ended = !d || d->ended();
        return ended;
    }));
    EXPECT_TRUE(watchDelegate.expired());
    EXPECT_TRUE(watchConnection.expired());
}

// A reset loop drops the watches that drive its exchanges: each running one ends there and
// then with a "cancelled" failure, also one its predecessor's report started, and lets its
// delegate go; nothing reaches them afterwards.
TEST_F(FoundationURL, AResetLoopEndsItsExchangesThereAndThen) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallBeforeHeaders, "late"));
    server.route("GET", "/body", Reply::text("some body text"));
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    std::weak_ptr<URLConnection> watchFirst, watchSecond;
    struct Retrying : RecordingDelegate {
        std::function<void()> onFailure;
        void didFailWithError(URLConnection& c, const URLError& e) override {
            RecordingDelegate::didFailWithError(c, e);
            if (onFailure) onFailure();
        }
    };
    auto retrying = std::make_shared<Retrying>();
    retrying->onFailure = [&] {
        auto connection = URLConnection::create(URLRequest(server.url("/held")), second);
        connection->start();
        watchSecond = connection;
    };
    {
        auto connection = URLConnection::create(URLRequest(server.url("/held")), retrying);
        connection->start();
        watchFirst = connection;
    }
    {
        auto connection = URLConnection::create(URLRequest(server.url("/held")), first);
        connection->start();
    }
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 2; }));

    loop().reset();
    for (const RecordingDelegate* d : {static_cast<RecordingDelegate*>(retrying.get()),
                                       first.get(), second.get()}) {
        EXPECT_EQ(d->shape(), "X");
        ASSERT_TRUE(d->error);
        EXPECT_EQ(d->error->code, URLError::kCancelled);
    }
    EXPECT_EQ(retrying.use_count(), 1);
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_TRUE(watchSecond.expired());

    server.releaseStalled();
    auto after = get(server.url("/body"));
    ASSERT_TRUE(runUntilEnded(*after));
    EXPECT_EQ(after->shape(), "RDF");
    EXPECT_EQ(first->shape(), "X");
    EXPECT_EQ(second->shape(), "X");
}

TEST_F(FoundationURL, PostSendsBodyAndHeaderFieldsByteExact) {
    std::string body = "--B\nContent-Disposition: form-data; name=\"k\"\n\nv\r\n";
    body += std::string("\0\x01\xff\xfe", 4);
    body += "\n--B--\n";
    struct Case {
        const char* method;
        const char* path;
    };
    const Case cases[] = {{"POST", "/upload?a=1&b=x%20y&c=%E4%B8%AD&d=p+q"}, {"PUT", "/put"}};
    server.route("*", "/upload", Reply::json("{\"ok\":true}"));
    server.route("PUT", "/put", Reply::empty(204));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server.clearRequests();
        URLRequest request(server.url(c.path));
        request.setHTTPMethod(c.method);
        request.setValue("multipart/form-data; boundary=B", "Content-Type");
        request.setValue("application/json", "Accept");
        request.setValue("first", "X-Order-1");
        request.setValue("second", "X-Order-2");
        request.setValue(std::to_string(body.size()), "Content-Length");
        request.setHTTPBody(body);
        auto d = start(request);
        ASSERT_TRUE(runUntilEnded(*d));
        EXPECT_EQ(d->shape(), c.method == std::string("PUT") ? "RF" : "RDF");
        ASSERT_EQ(server.requestCount(), 1u);
        Server::Request got = server.requests()[0];
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.target, c.path);
        EXPECT_EQ(got.body, body);
        EXPECT_EQ(got.header("content-type"), "multipart/form-data; boundary=B");
        EXPECT_EQ(got.header("Accept"), "application/json");
        EXPECT_EQ(got.header("Content-Length"), std::to_string(body.size()));
        EXPECT_EQ(got.header("Expect"), std::nullopt);
        auto position = [&](const char* name) {
            for (std::size_t i = 0; i < got.headers.size(); ++i) {
                if (got.headers[i].first == name) return static_cast<int>(i);
            }
            return -1;
        };
        EXPECT_GE(position("X-Order-1"), 0);
        EXPECT_LT(position("X-Order-1"), position("X-Order-2"));
    }
}

// Exchanges one after another on a thread reuse its libcurl handles: nothing of one request
// (method, body, header fields) may carry over into the next.
TEST_F(FoundationURL, ExchangesInARowCarryNothingOver) {
    server.route("*", "/any", Reply::json("{\"ok\":true}"));
    struct Case {
        const char* method;
        const char* body;
        const char* field;  // a header field sent with this request only
    };
    const Case cases[] = {{"HEAD", "", "X-Head"},   {"GET", "", nullptr},
                          {"PUT", "put body", "X-Put"}, {"GET", "", nullptr},
                          {"POST", "post body", "X-Post"}, {"GET", "", nullptr},
                          {"DELETE", "", "X-Delete"},   {"GET", "", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server.clearRequests();
        URLRequest request(server.url("/any"));
        request.setHTTPMethod(c.method);
        if (c.field) request.setValue("1", c.field);
        if (*c.body) request.setHTTPBody(std::string_view(c.body));
        auto d = start(request);
        ASSERT_TRUE(runUntilEnded(*d));
        ASSERT_EQ(server.requestCount(), 1u);
        Server::Request got = server.requests()[0];
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.body, c.body);
        for (const char* other : {"X-Head", "X-Put", "X-Post", "X-Delete"}) {
            bool sent = c.field && std::string_view(other) == c.field;
            EXPECT_EQ(got.header(other).has_value(), sent) << other;
        }
        if (std::string_view(c.method) == "GET") {
            EXPECT_EQ(d->body, "{\"ok\":true}");
        }
    }
}

TEST_F(FoundationURL, StandInServerParsesQueryItems) {
    server.route("GET", "/q", Reply::empty());
    auto d = get(server.url("/q?a=1&b=x%20y&c=%E4%B8%AD&d=p+q&flag&e="));
    ASSERT_TRUE(runUntilEnded(*d));
    ASSERT_EQ(server.requestCount(), 1u);
    Server::Request got = server.requests()[0];
    EXPECT_EQ(got.path, "/q");
    EXPECT_EQ(got.query, "a=1&b=x%20y&c=%E4%B8%AD&d=p+q&flag&e=");
    Server::Fields expected = {{"a", "1"},   {"b", "x y"}, {"c", "\xe4\xb8\xad"},
                               {"d", "p q"}, {"flag", ""}, {"e", ""}};
    EXPECT_EQ(got.queryItems, expected);
    EXPECT_EQ(got.queryValue("c"), "\xe4\xb8\xad");
    EXPECT_EQ(got.queryValue("zzz"), std::nullopt);
}

TEST_F(FoundationURL, TwoConnectionsRunAtOnce) {
    server.route("GET", "/one", Reply::stalled(Reply::Kind::StallAfterHeaders, "first body"));
    server.route("GET", "/two", Reply::stalled(Reply::Kind::StallAfterHeaders, "second body"));
    auto one = get(server.url("/one"));
    auto two = get(server.url("/two"));
    // Both are in flight together: each has its response while the server holds both bodies.
    ASSERT_TRUE(loop().runUntil(
        [&] { return server.stalledCount() == 2 && one->responded() && two->responded(); }));
    server.releaseStalled();
    ASSERT_TRUE(loop().runUntil([&] { return one->ended() && two->ended(); }));
    EXPECT_EQ(one->shape(), "RDF");
    EXPECT_EQ(two->shape(), "RDF");
    EXPECT_EQ(one->body, "first body");
    EXPECT_EQ(two->body, "second body");
}

TEST_F(FoundationURL, ConnectionStartedOnAWorkerReportsOnThatWorkersLoop) {
    server.route("GET", "/hello", Reply::slow("from a worker", 4, 1ms));
    std::string shape, body;
    bool anyOnMain = true, ended = false;
    std::thread worker([&] {
        auto d = std::make_shared<RecordingDelegate>();
        auto connection = URLConnection::create(URLRequest(server.url("/hello")), d);
        connection->start();
        ended = RunLoop::current().runUntil([&] { return d->ended(); });
        shape = d->shape();
        body = d->body;
        anyOnMain = std::any_of(d->reports.begin(), d->reports.end(),
                                [](const auto& r) { return r.onMainThread; });
    });
    worker.join();  // the main loop never ran meanwhile
    EXPECT_TRUE(ended);
    EXPECT_EQ(shape, "RDF");
    EXPECT_EQ(body, "from a worker");
    EXPECT_FALSE(anyOnMain);
}

TEST_F(FoundationURL, AsynchronousRequestCompletesOnceWithTheWholeBody) {
    server.route("GET", "/slow", Reply::slow("one-two-three-four", 4, 1ms));
    std::vector<URLConnection::Result> results;
    auto connection = URLConnection::sendAsynchronousRequest(
        URLRequest(server.url("/slow")), [&](URLConnection::Result r) {
            EXPECT_TRUE(RunLoop::isMainThread());
            results.push_back(std::move(r));
        });
    connections.push_back(connection);
    ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }));
    auto more = get(server.url("/slow"));
    ASSERT_TRUE(runUntilEnded(*more));
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].response);
    EXPECT_EQ(results[0].response->statusCode(), 200);
    EXPECT_EQ(text(results[0].data), "one-two-three-four");
    EXPECT_FALSE(results[0].error);

    std::vector<URLConnection::Result> failed;
    connections.push_back(URLConnection::sendAsynchronousRequest(
        URLRequest("http://127.0.0.1:" + std::to_string(unusedPort()) + "/"),
        [&](URLConnection::Result r) { failed.push_back(std::move(r)); }));
    ASSERT_TRUE(loop().runUntil([&] { return !failed.empty(); }));
    ASSERT_TRUE(failed[0].error);
    EXPECT_EQ(failed[0].error->code, URLError::kCannotConnectToHost);
    EXPECT_FALSE(failed[0].response);
}

TEST_F(FoundationURL, BlockingExchangesFromAWorkerThread) {
    server.route("GET", "/hello", Reply::text("hello from afar"));
    server.route("GET", "/gone", Reply::text("gone", 404));
    server.route("POST", "/echo", Server::Handler([](const Server::Request& r) {
                     return Reply::text("got " + r.body);
                 }));
    server.route("GET", "/held", Reply::stalled());
    struct Case {
        const char* name;
        URLRequest request;
        int status;  // 0: a failure is expected
        std::string body;
        int code;
    };
    URLRequest post(server.url("/echo"));
    post.setHTTPMethod("POST");
    post.setHTTPBody(std::string_view("a=b"));
    // The blocking exchange counts real time; a short idle limit keeps this case quick.
    URLRequest stalled(server.url("/held"), 0.3);
    std::vector<Case> cases = {
        {"ok", URLRequest(server.url("/hello")), 200, "hello from afar", 0},
        {"not found", URLRequest(server.url("/gone")), 404, "gone", 0},
        {"post", post, 200, "got a=b", 0},
        {"refused", URLRequest("http://127.0.0.1:" + std::to_string(unusedPort()) + "/"), 0, "",
         URLError::kCannotConnectToHost},
        {"unknown host", URLRequest("http://no-such-host.invalid/"), 0, "",
         URLError::kCannotFindHost},
        {"idle", stalled, 0, "", URLError::kTimedOut},
    };
    std::vector<URLConnection::Result> results(cases.size());
    std::thread worker([&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            results[i] = URLConnection::sendSynchronousRequest(cases[i].request);
        }
    });
    worker.join();
    server.releaseStalled();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& r = results[i];
        if (cases[i].status) {
            ASSERT_TRUE(r.response);
            EXPECT_FALSE(r.error);
            EXPECT_EQ(r.response->statusCode(), cases[i].status);
            EXPECT_EQ(text(r.data), cases[i].body);
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->code, cases[i].code) << r.error->detail;
        }
    }
}

// A body past the exchange's cap, counted after decoding, ends the exchange with an error,
// asynchronous or blocking: a bomb of 256 MB that weighs 256 KB on the wire, a body that never
// ends, a length announced over the cap (refused before any of it is read). Resident memory
// stays far below what the bodies would take.
TEST_F(FoundationURL, ABodyPastItsCapEndsTheExchangeWithAnErrorAndMemoryStaysBounded) {
    constexpr std::int64_t kCap = 1 << 20;
    server.route("GET", "/bomb", testing::compressedBomb());
    server.route("GET", "/endless", testing::endlessBody());
    server.route("GET", "/announced", Reply::text(std::string(kCap + 1, 'a')));
    server.route("GET", "/exact", Reply::text(std::string(kCap, 'e')));
    struct Case {
        const char* path;
        bool fits;
        bool responseFirst;  // the response came before the body passed the cap
    } cases[] = {
        {"/bomb", false, true},
        {"/endless", false, true},
        {"/announced", false, false},
        {"/exact", true, true},
    };
    for (bool blocking : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.path) + (blocking ? " blocking" : " asynchronous"));
            URLRequest request(server.url(c.path));
            request.setMaximumBodyBytes(kCap);
            testing::ResidentPeakWatch watch;
            std::optional<URLError> error;
            std::size_t received = 0;
            bool responded = false;
            if (blocking) {
                URLConnection::Result r;
                std::thread worker([&] { r = URLConnection::sendSynchronousRequest(request); });
                worker.join();
                error = r.error;
                received = r.data.size();
                responded = r.response.has_value();
            } else {
                auto d = start(request);
                ASSERT_TRUE(runUntilEnded(*d));
                error = d->error;
                received = d->body.size();
                responded = d->responded();
            }
            if (testing::ResidentMemory::growthIsMeaningful()) {
                EXPECT_LT(watch.growthBytes(), 48 << 20);
            }
            EXPECT_LE(received, std::size_t(kCap));
            EXPECT_EQ(responded, c.responseFirst);
            if (c.fits) {
                EXPECT_FALSE(error);
                EXPECT_EQ(received, std::size_t(kCap));
            } else {
                ASSERT_TRUE(error);
                EXPECT_EQ(error->code, URLError::kDataLengthExceedsMaximum) << error->detail;
            }
        }
    }
    // Replies get a cap of their own without asking.
    auto d = get(server.url("/bomb"));
    ASSERT_TRUE(runUntilEnded(*d));
    ASSERT_TRUE(d->error);
    EXPECT_EQ(d->error->code, URLError::kDataLengthExceedsMaximum);
    EXPECT_LE(d->body.size(), std::size_t(URLRequest::kDefaultMaximumBodyBytes));
}

// One byte every ten seconds never lets the idle time-out pass, but the whole exchange ends at
// its deadline all the same (crossed on the test clock).
TEST_F(FoundationURL, ABodyThatDripsEndsAtTheExchangesDeadline) {
    platform::Clock::setManual();
    struct Drip {
        std::mutex mutex;
        std::condition_variable changed;
        int permits = 0;
        bool over = false;
    };
    auto drip = std::make_shared<Drip>();
    Reply reply;
    reply.stream = [drip](std::string& piece) {
        std::unique_lock lock(drip->mutex);
        if (!drip->changed.wait_for(lock, 10s, [&] { return drip->permits > 0 || drip->over; }) ||
            drip->over)
            return false;
        --drip->permits;
        piece = "x";
        return true;
    };
    server.route("GET", "/drip", reply);
    URLRequest request(server.url("/drip"), 20);
    request.setExchangeDeadline(60);
    auto d = start(request);
    ASSERT_TRUE(loop().runUntil([&] { return d->responded(); }));
    for (std::size_t second = 10; second < 60; second += 10) {
        loop().advance(10);
        ASSERT_FALSE(d->ended()) << second;
        {
            std::lock_guard lock(drip->mutex);
            ++drip->permits;
        }
        drip->changed.notify_all();
        ASSERT_TRUE(loop().runUntil([&] { return d->body.size() == second / 10; }));
    }
    loop().advance(10);
    ASSERT_TRUE(d->ended());
    EXPECT_EQ(d->shape(), "RDX");
    EXPECT_EQ(d->error->code, URLError::kTimedOut);
    EXPECT_EQ(d->body, "xxxxx");
    {
        std::lock_guard lock(drip->mutex);
        drip->over = true;
    }
    drip->changed.notify_all();
}

// A redirect to another origin (another port is one) leaves the request's own header fields
// behind, identity headers included; within the origin they go along. A POST moved by 302 goes
// on as a GET without its body; one moved by 307 keeps both.
TEST_F(FoundationURL, ARedirectToAnotherOriginLeavesTheRequestsOwnHeadersBehind) {
    Server other{Server::kKeepRequests};
    ASSERT_TRUE(other.isRunning());
    server.route("*", "/to-other-302", Reply::empty(302).header("Location", other.url("/landed")));
    server.route("*", "/to-other-307", Reply::empty(307).header("Location", other.url("/landed")));
    server.route("*", "/to-same", Reply::empty(302).header("Location", "/landed"));
    server.route("*", "/landed", Reply::text("here"));
    other.route("*", "/landed", Reply::text("there"));
    struct Case {
        const char* path;
        const char* method;
        bool crossesOrigin;
        const char* landedMethod;
        const char* landedBody;
    } cases[] = {
        {"/to-other-302", "GET", true, "GET", ""},
        {"/to-other-302", "POST", true, "GET", ""},
        {"/to-other-307", "POST", true, "POST", "k=v"},
        {"/to-same", "GET", false, "GET", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        server.clearRequests();
        other.clearRequests();
        URLRequest request(server.url(c.path));
        request.setHTTPMethod(c.method);
        if (std::string(c.method) == "POST") {
            request.setHTTPBody(std::string_view("k=v"));
            request.setValue("application/x-www-form-urlencoded", "Content-Type");
        }
        request.setValue("10001", "UID");
        request.setValue("k3y", "UKEY");
        request.setValue("s1", "Cookie");
        request.setValue("text/html", "Accept");
        auto d = start(request);
        ASSERT_TRUE(runUntilEnded(*d));
        ASSERT_FALSE(d->error) << d->error->detail;
        EXPECT_EQ(d->body, c.crossesOrigin ? "there" : "here");
        const auto first = server.requests().at(0);
        EXPECT_EQ(first.header("UKEY"), "k3y");
        const auto landed = c.crossesOrigin ? other.requests().at(0) : server.requests().at(1);
        EXPECT_EQ(landed.method, c.landedMethod);
        EXPECT_EQ(landed.body, c.landedBody);
        EXPECT_EQ(landed.header("Accept"), "text/html");
        for (const char* own : {"UID", "UKEY", "Cookie"})
            EXPECT_EQ(landed.header(own).has_value(), !c.crossesOrigin) << own;
    }
}

// An https exchange never goes on over plain http, whatever a redirect says, asynchronous or
// blocking; a redirect that stays on https is followed. The stand-in's authority is trusted
// only while this test says so.
TEST_F(FoundationURL, AnHttpsExchangeNeverGoesOnOverPlainHttp) {
    Server behind;
    ASSERT_TRUE(behind.isRunning());
    testing::TlsFront secure(behind.port());
    ASSERT_TRUE(secure.isRunning());
    behind.route("GET", "/down", Reply::empty(302).header("Location", server.url("/plain")));
    behind.route("GET", "/up", Reply::empty(302).header("Location", secure.baseURL() + "/landed"));
    behind.route("GET", "/landed", Reply::text("secure"));
    server.route("GET", "/plain", Reply::text("plain"));
    URLConnection::setTrustedCertificatesForTesting(secure.certificatePEM());
    struct Case {
        const char* path;
        bool blocking;
        int code;  // 0: the exchange ends well
        const char* body;
    } cases[] = {
        {"/down", false, URLError::kAppTransportSecurityRequiresSecureConnection, ""},
        {"/down", true, URLError::kAppTransportSecurityRequiresSecureConnection, ""},
        {"/up", false, 0, "secure"},
        {"/up", true, 0, "secure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.blocking ? " blocking" : " asynchronous"));
        URLRequest request(secure.baseURL() + c.path);
        request.setValue("k3y", "UKEY");
        std::optional<URLError> error;
        std::string body;
        if (c.blocking) {
            URLConnection::Result r;
            std::thread worker([&] { r = URLConnection::sendSynchronousRequest(request); });
            worker.join();
            error = r.error;
            body = text(r.data);
        } else {
            auto d = start(request);
            ASSERT_TRUE(runUntilEnded(*d));
            error = d->error;
            body = d->body;
        }
        if (c.code) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.code) << error->detail;
        } else {
            EXPECT_FALSE(error) << error->detail;
        }
        EXPECT_EQ(body, c.body);
    }
    EXPECT_EQ(server.requestCount(), 0u) << "nothing went out over plain http";
    EXPECT_EQ(behind.requestCount(), 6u);

    URLConnection::setTrustedCertificatesForTesting("");
    auto untrusted = get(secure.baseURL() + "/landed");
    ASSERT_TRUE(runUntilEnded(*untrusted));
    ASSERT_TRUE(untrusted->error);
    EXPECT_EQ(untrusted->error->code, URLError::kSecureConnectionFailed);
    EXPECT_EQ(behind.requestCount(), 6u);
}

TEST(FoundationURLTypes, ReasonPhrasesAreLowerCase) {
    const std::pair<int, const char*> cases[] = {
        {200, "no error"},     {304, "not modified"},          {400, "bad request"},
        {401, "unauthorized"}, {402, "payment required"},      {403, "forbidden"},
        {404, "not found"},    {500, "internal server error"}, {501, "unimplemented"},
        {502, "bad gateway"},  {503, "service unavailable"},   {299, "success"},
        {418, "client error"}, {599, "server error"},
    };
    for (const auto& [status, phrase] : cases) {
        EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(status), phrase) << status;
    }
}

TEST(FoundationURLTypes, RequestHeaderFieldsKeepOrderAndIgnoreCase) {
    URLRequest request("http://example.test/");
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), 30);
    request.setValue("1", "B-Field");
    request.setValue("2", "A-Field");
    request.setValue("3", "b-field");  // replaces in place, keeps the first spelling
    request.addValue("4", "A-FIELD");
    request.addValue("5", "C-Field");
    URLRequest::HeaderFields expected = {{"B-Field", "3"}, {"A-Field", "2, 4"}, {"C-Field", "5"}};
    EXPECT_EQ(request.allHTTPHeaderFields(), expected);
    EXPECT_EQ(request.valueForHTTPHeaderField("c-field"), "5");
    request.setValue("", "a-field");
    EXPECT_EQ(request.valueForHTTPHeaderField("A-Field"), std::nullopt);
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 2u);
}

TEST(FoundationURLTypes, ResponseToleratesOddContentHeaders) {
    struct Case {
        HTTPURLResponse::HeaderFields headers;
        std::int64_t length;
        const char* mime;
        const char* encoding;
    };
    const Case cases[] = {
        {{}, -1, "", ""},
        {{{"Content-Length", "12abc"}, {"Content-Type", "application/json"}},
         -1,
         "application/json",
         ""},
        {{{"content-length", " 42 "}, {"CONTENT-TYPE", "text/plain;format=flowed; charset=GBK"}},
         42,
         "text/plain",
         "gbk"},
        {{{"Content-Length", "-5"}, {"Content-Type", ";charset="}}, -1, "", ""},
    };
    for (const auto& c : cases) {
        HTTPURLResponse r("http://x.test/", 200, c.headers);
        EXPECT_EQ(r.expectedContentLength(), c.length);
        EXPECT_EQ(r.mimeType(), c.mime);
        EXPECT_EQ(r.textEncodingName(), c.encoding);
    }
}

}  // namespace
