// The connector against the loopback stand-in server: each outcome's report sequence and log
// lines, a GET asked twice, cancel, the banner timer and the idle time-out on the manual clock,
// URL escaping, the POST forms and their headers, blocking sends, the LF multipart form, and
// password redaction in the log.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "TpvUITestEnvironment.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/Strings.h"
#include "platform/uikit/UILabel.h"
#include "testing/HttpStandInServer.h"
#include "testing/StatusBarPixels.h"
#include "testing/TextBytes.h"
#include "tpvlib/Network/TpvConnector.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/UIElements/TpvGradientView.h"

using platform::Bytes;
using platform::URLError;
using platform::Value;
using tpvlib::TpvConnector;
using tpvlib::TpvUIUtils;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;
using namespace std::chrono_literals;

namespace {

// Every report carries the type given to create() back unchanged, so the expected lines built from
// this constant end in " 7".
constexpr std::int32_t kContentType = 7;

using ::testing::bytes;

// Writes every report down as one line of text, in order.
class RecordingDelegate : public tpvlib::TpvConnectorDelegate {
  public:
    // One flag answers both implements... questions, so a test can switch the two optional reports
    // off together and leave the four required ones in place.
    explicit RecordingDelegate(bool optionalReports = true) : optional_(optionalReports) {}

    void connectStarted(const std::string& url, std::int32_t type) override {
        reports.push_back("started " + url + " " + std::to_string(type));
    }
    // The body is copied in as raw characters with a space on either side of the URL, so an empty
    // URL shows up as two spaces in a row: "done fine  5".
    void connectDone(const Bytes& data, const std::string& url, std::int32_t type) override {
        reports.push_back("done " + std::string(data.begin(), data.end()) + " " + url + " " +
                          std::to_string(type));
    }
    void connectCancelled(const std::string& url, std::int32_t type) override {
        reports.push_back("cancelled " + url + " " + std::to_string(type));
    }
    // An absent error is written as "nil". The tests expect that for an HTTP error status or an
    // empty body, where a reply did arrive, and a code such as -1004 where the transfer itself
    // failed.
    void connectFailed(const std::optional<URLError>& error, const std::string& url,
                       std::int32_t type) override {
        reports.push_back("failed " + (error ? std::to_string(error->code) : std::string("nil")) +
                          " " + url + " " + std::to_string(type));
    }
    // The answer decides whether parserConnectionError() may be called at all. With false, the
    // tests expect the connector to skip that report and still send connectFailed().
    bool implementsParserConnectionError() const override { return optional_; }
    void parserConnectionError(const URLError& error) override {
        reports.push_back("parserConnectionError " + std::to_string(error.code));
    }
    bool implementsSaveShowAlertFlag() const override { return optional_; }
    void saveShowAlertFlag(bool flag) override {
        reports.push_back(flag ? "saveShowAlertFlag 1" : "saveShowAlertFlag 0");
    }

    // The exchange is over once a line begins with one of the three closing words; rfind(word, 0)
    // == 0 is a starts-with test. "parserConnectionError -1004" does not count, because
    // connectFailed() is still to come after it.
    bool ended() const {
        for (const auto& r : reports)
            if (r.rfind("done", 0) == 0 || r.rfind("failed", 0) == 0 ||
                r.rfind("cancelled", 0) == 0)
                return true;
        return false;
    }

    std::vector<std::string> reports;

  private:
    bool optional_;
};

// A loopback port nobody listens on: bound once, then closed.
int unusedPort() {
    // The port field stays zero from the initialiser, so bind() lets the system pick a free port
    // and getsockname() reads back which one it was. After close() a connection to that port is
    // refused, which the tests see as error -1004.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname() takes the size of the buffer in this variable and writes the size of the
    // address back into it, so it must be set beforehand.
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    // The kernel stores the port in network byte order; without the conversion the URL would name
    // a different port on a little-endian machine.
    return ntohs(address.sin_port);
}

// GoogleTest builds a new fixture for each test, so every test begins with a server that has no
// routes and no recorded requests.
class TpvConnectorTest : public TpvUITest {
  protected:
    void SetUp() override {
        // The base class is set up first because the tests rely on its loop, log and UI. A failed
        // ASSERT here keeps the test body from running against a server that is not there.
        TpvUITest::SetUp();
        ASSERT_TRUE(server.isRunning());
    }

    // Turns the loop until the delegate has its closing report. Callers wrap the result in
    // ASSERT_TRUE, so a test stops here instead of reading reports that never came.
    bool runUntilEnded(const RecordingDelegate& d) {
        return loop().runUntil([&] { return d.ended(); });
    }
    // Gives the text only while both the label and the banner view exist, so a label without a
    // banner reads as empty.
    std::string bannerText() const {
        auto label = TpvUIUtils::messageLabel();
        return label && TpvUIUtils::bannerView() ? label->text() : "";
    }
    // The status bar's network activity indicator, as drawn in the light style the app gives
    // the status bar on 7 (its white ink shows over the empty screen).
    bool indicatorVisible() const {
        platform::ui::UIApplication::sharedApplication().setStatusBarStyle(
            platform::ui::UIStatusBarStyle::LightContent);
        return ::testing::statusBarShowsNetworkActivity();
    }

    // The tests read back paths, bodies and headers through requests() and requestCount(), which
    // needs a server that keeps what it received.
    Server server{Server::kKeepRequests};
};

// Runs one GET per table row and checks the reports, the log lines, the status code, who owns the
// delegate and the network indicator. A non-empty 200 is the only row that ends in "done"; the
// others end in "failed nil", since a reply came but gave nothing usable.
TEST_F(TpvConnectorTest, EachOutcomeOfAGet) {
    struct Case {
        const char* name;
        Reply reply;
        std::string finalReport;  // without URL and type
        std::vector<std::string> log;
    };
    // Builds the pair of log lines an HTTP error leaves: the request with its status, then the
    // explanation with the system's reason text. The line for 502 reads "Reaso: " where the other
    // statuses read "Reason: ", so the letter is left out for that status alone.
    auto statusLines = [](int status, const std::string& line) {
        return std::vector<std::string>{
            "GET method url: URL, http response code: " + std::to_string(status),
            line + " Error code: " + std::to_string(status) + ". Reaso" +
                (status == 502 ? "" : "n") + ": " +
                platform::HTTPURLResponse::localizedStringForStatusCode(status)};
    };
    // The first three characters of each name are parsed as the expected status code further down,
    // so a new row must start with its number, as "404" does.
    const std::vector<Case> cases = {
        {"200 with body", Reply::text("hello"), "done hello", {}},
        {"200 empty",
         Reply::empty(200),
         "failed nil",
         {"GET method url: URL, no response xml content"}},
        {"304", Reply::empty(304), "failed nil",
         statusLines(304, "Not Modified: there was no new data to return.")},
        {"400", Reply::text("x", 400), "failed nil",
         statusLines(400,
                     "Bad Request: your request is invalid, and we'll return an error message "
                     "that tells you why. This is the status code returned if you've exceeded "
                     "the rate limit.")},
        {"401", Reply::text("x", 401), "failed nil",
         statusLines(401,
                     "Not Authorized: either you need to provide authentication credentials, or "
                     "the credentials provided aren't valid.")},
        {"402", Reply::text("x", 402), "failed nil",
         statusLines(402, "Server responsed with error.")},
        {"403", Reply::text("x", 403), "failed nil",
         statusLines(403,
                     "Forbidden: we understand your request, but are refusing to fulfill it.  An "
                     "accompanying error message should explain why.")},
        {"404", Reply::text("x", 404), "failed nil",
         statusLines(404,
                     "Not Found: either you're requesting an invalid URI or the resource in "
                     "question doesn't exist.")},
        {"500", Reply::text("x", 500), "failed nil",
         statusLines(500, "Internal Server Error: we did something wrong.")},
        {"501", Reply::text("x", 501), "failed nil", statusLines(501, "Invalid url parameters.")},
        {"502", Reply::text("x", 502), "failed nil",
         statusLines(502, "Bad Gateway: returned if server is down or being upgraded.")},
        {"503", Reply::text("x", 503), "failed nil",
         statusLines(503,
                     "Service Unavailable: the server are up, but are overloaded with requests.  "
                     "Try again later.")},
    };
    // Each case gets its own path ("/case0", "/case1" and so on), so its route, reports and log
    // lines cannot be mistaken for those of another row.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "/case" + std::to_string(n++);
        server.route("GET", path, c.reply);
        std::string url = server.url(path);
        // The log keeps growing across the rows, so its length is noted here and only the entries
        // from this index on are compared.
        std::size_t logBefore = logEntries().size();

        auto delegate = std::make_shared<RecordingDelegate>();
        // A weak pointer watches the delegate without keeping it alive, so its expiry shows
        // exactly when the last owner let go.
        std::weak_ptr<RecordingDelegate> watch = delegate;
        auto connector = TpvConnector::create(delegate, kContentType);
        connector->asyncGet(url, false);
        // The loop has not run since asyncGet(), so the indicator has to come on within the call
        // itself.
        EXPECT_TRUE(indicatorVisible());
        delegate.reset();  // the connector holds its delegate until the final report
        ASSERT_FALSE(watch.expired());
        // Taken again before the loop runs: the connector drops its own reference at the final
        // report, and without this one the recorded lines would be destroyed before they could be
        // read.
        auto d = watch.lock();
        ASSERT_TRUE(runUntilEnded(*d));

        const std::string tail = " " + url + " 7";
        // The flag report repeats the second argument of asyncGet(), here false, and comes after
        // "started" and before the outcome.
        EXPECT_EQ(d->reports, (std::vector<std::string>{"started" + tail, "saveShowAlertFlag 0",
                                                        c.finalReport + tail}));
        std::vector<std::string> log = logEntries();
        std::vector<std::string> written(log.begin() + logBefore, log.end());
        std::vector<std::string> expected;
        // "URL" in a row stands for the address, which includes the server's port and so is known
        // only at run time.
        for (std::string line : c.log)
            expected.push_back(platform::strings::replaceAll(line, "URL", url));
        EXPECT_EQ(written, expected);
        // The status stays readable after the exchange has ended, for failures as well as for
        // success.
        EXPECT_EQ(connector->statusCode(), std::stoi(std::string(c.name).substr(0, 3)));
        // After the final report the delegate is released and the connector is idle.
        d.reset();
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(connector->isUnderway());
        EXPECT_FALSE(indicatorVisible());
        // Failures of a GET without banners asked for show none.
        EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    }
}

// With no server behind the port there is no HTTP reply, so the error itself is reported: first
// through parserConnectionError(), then through connectFailed() with the same code.
TEST_F(TpvConnectorTest, NetworkFailureReportsTheErrorAndShowsOneBanner) {
    std::string url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/down";
    auto d = std::make_shared<RecordingDelegate>();
    // The returned pointer is dropped at the end of this statement, yet the final report must
    // still come. A running exchange therefore cannot depend on its caller holding the connector.
    TpvConnector::create(d, kContentType)->asyncGet(url, true);
    ASSERT_TRUE(runUntilEnded(*d));
    const std::string tail = " " + url + " 7";
    EXPECT_EQ(d->reports,
              (std::vector<std::string>{"started" + tail, "saveShowAlertFlag 1",
                                        "parserConnectionError -1004", "failed -1004" + tail}));
    // A response code of 0 in the log means that no HTTP status was received. The system's message
    // is in Chinese while the text around it is fixed English.
    EXPECT_EQ(logEntries(),
              (std::vector<std::string>{
                  "GET method url: " + url + ", http response code: 0",
                  "Connection error: Error: 未能连接到服务器。 " + url + ", error code:-1004"}));
    EXPECT_EQ(bannerText(), "The network is unstable. Please check your connection.");
    EXPECT_EQ(TpvUIUtils::bannerView()->frame().origin.y, 64);
    EXPECT_TRUE(TpvUIUtils::showingNotification());
    // The banner leaves after its time (0.3 s in, 2 s shown, 0.3 s out); no second one came.
    loop().advance(2.7);
    // 2.7 s is just past 0.3 + 2 + 0.3 = 2.6 s, so a second banner queued behind the first would
    // still be in view at this point.
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    EXPECT_FALSE(TpvUIUtils::showingNotification());
}

// Covers both ways a POST can fail without an error status: a refused connection and an empty 200.
// A failed POST is logged by its body, where a GET is logged by its URL.
TEST_F(TpvConnectorTest, FailedPostsAreLoggedInThePostFormWithoutBanner) {
    std::string down = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/down";
    auto d = std::make_shared<RecordingDelegate>();
    TpvConnector::create(d, 4)->post(down, bytes("{\"k\":1}"));
    ASSERT_TRUE(runUntilEnded(*d));
    // There is no saveShowAlertFlag line although this delegate accepts it, because that report
    // belongs to the GET call with its banner argument.
    EXPECT_EQ(d->reports,
              (std::vector<std::string>{"started " + down + " 4", "parserConnectionError -1004",
                                        "failed -1004 " + down + " 4"}));
    server.route("POST", "/empty", Reply::empty(200));
    auto e = std::make_shared<RecordingDelegate>();
    TpvConnector::create(e, 4)->post(server.url("/empty"), bytes("{\"k\":2}"));
    ASSERT_TRUE(runUntilEnded(*e));
    EXPECT_EQ(e->reports.back(), "failed nil " + server.url("/empty") + " 4");
    // The log holds both exchanges in order, and the differing bodies, 1 and 2, tell them apart.
    // The empty reply leaves a single line, the refused connection two.
    EXPECT_EQ(logEntries(),
              (std::vector<std::string>{
                  "POST method param: {\"k\":1}, http response code: 0",
                  "Connection error: Error: 未能连接到服务器。 " + down + ", error code:-1004",
                  "POST method param: {\"k\":2}, no response xml content"}));
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
}

// The same refused connection as above, but the delegate declines both optional reports. What
// remains is the required pair, and the failure still carries its error code.
TEST_F(TpvConnectorTest, OptionalReportsGoOnlyToDelegatesThatTakeThem) {
    std::string url = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/down";
    auto d = std::make_shared<RecordingDelegate>(false);
    TpvConnector::create(d, 3)->asyncGet(url, false);
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->reports,
              (std::vector<std::string>{"started " + url + " 3", "failed -1004 " + url + " 3"}));
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
}

// A second asyncGet() during an exchange sends nothing and does not replace the first URL. It only
// repeats the "started" report, again with the first URL, and its own URL is dropped.
TEST_F(TpvConnectorTest, GetAskedTwiceReportsStartedAgainAndEndsOnceForTheFirstUrl) {
    server.route("GET", "/first", Reply::stalled(Reply::Kind::StallBeforeHeaders, "one"));
    server.route("GET", "/second", Reply::text("two"));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, kContentType);
    connector->asyncGet(server.url("/first"), true);
    // Waits until the server is holding the request, so the second call is certain to arrive while
    // the first is under way.
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    connector->asyncGet(server.url("/second"), true);
    server.releaseStalled();
    ASSERT_TRUE(runUntilEnded(*d));
    // Ending once is not enough to prove there is no second end, so the loop is drained before the
    // reports are compared.
    loop().runUntilIdle();
    const std::string first = " " + server.url("/first") + " 7";
    EXPECT_EQ(d->reports, (std::vector<std::string>{"started" + first, "saveShowAlertFlag 1",
                                                    "started" + first, "done one" + first}));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/first");
}

// Cancelling gives one "cancelled" report and leaves the delegate attached, unlike the final
// report of an asynchronous exchange, which releases it.
TEST_F(TpvConnectorTest, CancelReportsOnceAndKeepsTheDelegate) {
    server.route("GET", "/held", Reply::stalled(Reply::Kind::StallAfterHeaders, "late"));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, kContentType);
    connector->asyncGet(server.url("/held"), true);
    // The server stalls after the headers, so a status of 200 shows that the reply has begun and
    // the body is still missing. The cancel thus falls in the middle of a reply.
    ASSERT_TRUE(loop().runUntil([&] { return connector->statusCode() == 200; }));
    connector->cancelConnection();
    EXPECT_FALSE(connector->isUnderway());
    EXPECT_FALSE(indicatorVisible());
    EXPECT_EQ(connector->delegate(), d);
    server.releaseStalled();
    // Another exchange proves the loop ran past the moment the held reply came back.
    auto other = std::make_shared<RecordingDelegate>();
    server.route("GET", "/other", Reply::text("x"));
    TpvConnector::create(other, 1)->asyncGet(server.url("/other"), false);
    ASSERT_TRUE(runUntilEnded(*other));
    // 40 s is beyond both the 30 s idle limit and the 31 s banner timer, so either one would show
    // itself here had the cancel left it running.
    loop().advance(40);
    const std::string tail = " " + server.url("/held") + " 7";
    EXPECT_EQ(d->reports, (std::vector<std::string>{"started" + tail, "saveShowAlertFlag 1",
                                                    "cancelled" + tail}));
    EXPECT_TRUE(logEntries().empty());
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
}

// The idle limit of 30 s comes one second before the banner timer, so a silent server ends in
// error -1001 and the unstable-network banner, not the banner about a timed-out request.
TEST_F(TpvConnectorTest, StalledGetTimesOutAfterThirtyIdleSecondsBeforeTheBannerTimer) {
    server.route("GET", "/stall", Reply::stalled(Reply::Kind::StallBeforeHeaders, "late"));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, kContentType);
    connector->asyncGet(server.url("/stall"), true);
    // The clock is moved by hand, so the request must have reached the server before any time is
    // let pass.
    ASSERT_TRUE(loop().runUntil([&] { return server.stalledCount() == 1; }));
    loop().advance(29);
    EXPECT_FALSE(d->ended());
    // 29 s left the exchange running; this second makes it 30 and the time-out is reported during
    // the advance, with no further turn of the loop needed.
    loop().advance(1);
    ASSERT_TRUE(d->ended());
    EXPECT_EQ(d->reports.back(), "failed -1001 " + server.url("/stall") + " 7");
    EXPECT_EQ(bannerText(), "The network is unstable. Please check your connection.");
    // The banner timer was stopped with the exchange.
    EXPECT_FALSE(connector->connectionTimer()->isValid());
    // The clock now stands at 32.7 s. The first banner is gone, while one raised by the 31 s timer
    // would last until 33.6 s and be seen here. The later advance to 37.7 s looks once more.
    loop().advance(2.7);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    loop().advance(5);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    server.releaseStalled();
}

// Arriving bytes restart the idle limit but not the banner timer. The bytes come at 20 s, so at 31
// s only 11 idle seconds have passed: the banner appears and the exchange carries on to its normal
// end.
TEST_F(TpvConnectorTest, ReplyStillTricklingAfterThirtyOneSecondsShowsTheTimeOutBanner) {
    std::promise<void> go;
    // The handler keeps its own copy of the future, which a shared_future allows and a plain
    // future does not.
    std::shared_future<void> released = go.get_future().share();
    // The reply is held back until the test has moved the clock to 20 s. The wait runs on real
    // time and is limited to ten seconds, so the handler cannot block for good.
    server.route("GET", "/slow", Server::Handler([released](const Server::Request&) {
                     released.wait_for(10s);
                     return Reply::stalled(Reply::Kind::StallMidBody, "abcdef");
                 }));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, kContentType);
    connector->asyncGet(server.url("/slow"), true);
    ASSERT_TRUE(loop().runUntil([&] { return server.requestCount() == 1; }));
    loop().advance(20);
    go.set_value();
    // "abc" is the first half of the body. Seeing it in the connector before the clock moves again
    // fixes the last activity at 20 s.
    ASSERT_TRUE(loop().runUntil([&] { return connector->receivedData() == bytes("abc"); }));
    loop().advance(10.5);
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
    loop().advance(0.5);  // 31 s after the start, 11 s after the last bytes
    EXPECT_EQ(bannerText(), "The request timed out. Please try again.");
    // The banner only informs the user; the connector neither cancels nor fails the exchange
    // because of it.
    EXPECT_FALSE(d->ended());
    server.releaseStalled();
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->reports.back(), "done abcdef " + server.url("/slow") + " 7");
}

// Characters not allowed in a URL are sent as the percent codes of their UTF-8 bytes, so 中 becomes
// %E4%B8%AD. Existing codes are kept: %41 does not turn into %2541. Separators such as / : & and +
// pass through, and the reports repeat the URL exactly as the caller wrote it.
TEST_F(TpvConnectorTest, UrlsAreEscapedOnceAndReportedAsGiven) {
    server.route("GET", "/find", Reply::text("ok"));
    struct Case {
        std::string query;
        std::string sent;
    } cases[] = {
        {"q=a b", "q=a%20b"},
        {"name=中文", "name=%E4%B8%AD%E6%96%87"},
        {"p=%41%20x", "p=%41%20x"},
        {"r=a/b;c:d@e&f=g+h,$i?j", "r=a/b;c:d@e&f=g+h,$i?j"},
        {"j={\"k\":\"<v>|^`\\\\\"}", "j=%7B%22k%22:%22%3Cv%3E%7C%5E%60%5C%5C%22%7D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // Without this the requests of earlier rows would remain, and both the count of one and
        // the index 0 below would be wrong.
        server.clearRequests();
        std::string url = server.url("/find?" + c.query);
        auto d = std::make_shared<RecordingDelegate>();
        TpvConnector::create(d, 1)->asyncGet(url, false);
        ASSERT_TRUE(runUntilEnded(*d));
        EXPECT_EQ(d->reports.back(), "done ok " + url + " 1");
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.requests()[0].query, c.sent);
    }
}

// The body goes out byte for byte, line breaks included, while the copy kept for the log has each
// line break replaced by ^||^ so that an entry stays on one line.
TEST_F(TpvConnectorTest, JsonPostSendsTheBodyUnchangedAndLogsItsFailureWithoutBanner) {
    server.route("POST", "/UserService/update", Reply::text("oops", 500));
    const std::string body = "{\"a\":1,\n\"b\":\"x y\"}\n";
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, 12);
    connector->post(server.url("/UserService/update"), bytes(body));
    // A second send while under way does nothing.
    connector->post(server.url("/UserService/other"), bytes("{}"));
    ASSERT_TRUE(runUntilEnded(*d));
    const std::string tail = " " + server.url("/UserService/update") + " 12";
    // The ignored second post() leaves no trace, not even another "started" line. This differs
    // from a second asyncGet(), which does repeat that report.
    EXPECT_EQ(d->reports, (std::vector<std::string>{"started" + tail, "failed nil" + tail}));
    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.requests()[0];
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The length counts the bytes as sent, 19 here with both line breaks, not the longer text that
    // goes to the log.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(body.size()));
    std::size_t lengths = 0;
    // Header names are compared without regard to case and each match adds one, so a second length
    // header in another spelling would be counted too.
    for (const auto& [name, value] : request.headers)
        lengths += platform::strings::equalsIgnoringCase(name, "Content-Length");
    EXPECT_EQ(lengths, 1u);
    EXPECT_EQ(logEntries(),
              (std::vector<std::string>{
                  "POST method param: {\"a\":1,^||^\"b\":\"x y\"}^||^, http response code: 500",
                  "Internal Server Error: we did something wrong. Error code: 500. Reason: "
                  "internal server error"}));
    EXPECT_EQ(connector->postParam(), "{\"a\":1,^||^\"b\":\"x y\"}^||^");
    EXPECT_EQ(TpvUIUtils::bannerView(), nullptr);
}

// Checks that the upload passes binary data through untouched and that the header names the
// boundary without the two leading dashes it has in the body.
TEST_F(TpvConnectorTest, MultipartPostCarriesTheBoundaryAndRawBytes) {
    server.route("POST", "/UploadImage.aspx", Reply::text("{\"ok\":1}"));
    // The length is given by hand because the data contains a zero byte, where a plain C string
    // would end: 23 characters of boundary line, 2 for the line break and 4 raw bytes make 29.
    Bytes body = bytes(std::string_view("--TPV_FORM_BOUNDARY_iOS\r\n\xFF\xD8\x00\x10", 29));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, 40);
    connector->postImageWithUrl(server.url("/UploadImage.aspx"), body);
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->reports.back(), "done {\"ok\":1} " + server.url("/UploadImage.aspx") + " 40");
    const auto request = server.requests()[0];
    EXPECT_EQ(request.body, std::string(body.begin(), body.end()));
    EXPECT_EQ(request.header("Content-Type"),
              "multipart/form-data; boundary=TPV_FORM_BOUNDARY_iOS");
    // A body that is not text is not kept for the log.
    EXPECT_EQ(connector->postParam(), std::nullopt);
}

// An empty URL is turned away by all six sending calls. The asynchronous ones make no report, not
// even "started", and the blocking ones return nullopt.
TEST_F(TpvConnectorTest, EmptyUrlsDoNothing) {
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, 1);
    connector->asyncGet("", true);
    connector->post("", bytes("{}"));
    connector->postImageWithUrl("", bytes("x"));
    EXPECT_EQ(connector->syncGet(""), std::nullopt);
    EXPECT_EQ(connector->syncPostData("", bytes("x")), std::nullopt);
    EXPECT_EQ(connector->syncPostParamDic("", Value::dictionary({{"a", "b"}})), std::nullopt);
    // Lets anything the calls might have queued run first, so the empty report list also covers
    // late reports.
    loop().runUntilIdle();
    EXPECT_TRUE(d->reports.empty());
    EXPECT_FALSE(connector->isUnderway());
    EXPECT_FALSE(indicatorVisible());
}

// Each field is a boundary line, a disposition line, an empty line and the value, all ended by a
// bare LF. The closing boundary has an LF of its own in front, so an empty line precedes it even
// after the last value.
TEST_F(TpvConnectorTest, AssembledMultipartBytes) {
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    EXPECT_EQ(text(TpvConnector::assembleContentData(Value::dictionary({{"k", "v"}}))),
              "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"k\"\n\nv\n"
              "\n--TPV_FORM_BOUNDARY_iOS--\n");
    // Three fields in an order that is not alphabetical show that the parts follow the order of
    // the dictionary. The Chinese value is written as plain UTF-8 with no escaping.
    EXPECT_EQ(text(TpvConnector::assembleContentData(
                  Value::dictionary({{"type", "Lorvo"}, {"action", "上传"}, {"plat", "i"}}))),
              "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"type\"\n\nLorvo\n"
              "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"action\"\n\n上传\n"
              "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"plat\"\n\ni\n"
              "\n--TPV_FORM_BOUNDARY_iOS--\n");
    // With no fields only the closing boundary is left, still with its leading LF, so the result
    // is never empty.
    EXPECT_EQ(text(TpvConnector::assembleContentData(Value::dictionary())),
              "\n--TPV_FORM_BOUNDARY_iOS--\n");
    // Bytes that are not UTF-8 are replaced, not refused.
    EXPECT_EQ(
        text(TpvConnector::assembleContentData(Value::dictionary({{"k", std::string("a\xFF")}}))),
        "--TPV_FORM_BOUNDARY_iOS\nContent-Disposition: form-data; name=\"k\"\n\na\xEF\xBF\xBD\n"
        "\n--TPV_FORM_BOUNDARY_iOS--\n");
}

// The test's own thread sits in join() and does not turn the loop, so the blocking calls have to
// finish without its help. They also have to work with no delegate.
TEST_F(TpvConnectorTest, BlockingSendsFromAnotherThread) {
    server.route("POST", "/error_upload.php", Reply::text("200"));
    server.route("POST", "/missing", Reply::text("no", 404));
    server.route("GET", "/plain", Reply::text("body"));
    Value fields = Value::dictionary({{"action", "error_upload"}, {"plat", "i"}});
    std::optional<Bytes> accepted, refused, fetched;
    // The results are captured by reference. Reading them is sound only after join(), which orders
    // the worker's writes before the checks.
    std::thread worker([&] {
        auto connector = TpvConnector::create(nullptr, 0);
        accepted =
            connector->syncPostParamDic(server.url("/error_upload.php?type=Lorvo&plat=i"), fields);
        refused =
            TpvConnector::create(nullptr, 0)->syncPostData(server.url("/missing"), bytes("a\nb"));
        fetched = TpvConnector::create(nullptr, 0)->syncGet(server.url("/plain"));
    });
    worker.join();
    EXPECT_EQ(accepted, bytes("200"));
    EXPECT_EQ(refused, std::nullopt);
    EXPECT_EQ(fetched, bytes("body"));
    auto requests = server.requests();
    // The worker sends one request after another, so the indices 0, 1 and 2 follow the order of
    // the calls above.
    ASSERT_EQ(requests.size(), 3u);
    Bytes expectedBody = TpvConnector::assembleContentData(fields);
    EXPECT_EQ(requests[0].body, std::string(expectedBody.begin(), expectedBody.end()));
    EXPECT_EQ(requests[0].query, "type=Lorvo&plat=i");
    EXPECT_EQ(requests[0].header("Content-Type"),
              "multipart/form-data; boundary=TPV_FORM_BOUNDARY_iOS");
    EXPECT_EQ(requests[1].body, "a\nb");
    // Only the refused request is logged; the two that succeeded leave no lines. Its body "a\nb"
    // appears with the line break replaced, although the server received it unchanged.
    EXPECT_EQ(logEntries(),
              (std::vector<std::string>{"POST method param: a^||^b, http response code: 404",
                                        "Not Found: either you're requesting an invalid URI or "
                                        "the resource in question doesn't exist. Error code: "
                                        "404. Reason: not found"}));
}

// A blocking send makes its report before it returns, so no loop is run here. There is no
// "started" line, and the delegate stays attached, whereas an asynchronous exchange releases it at
// the end.
TEST_F(TpvConnectorTest, BlockingSendReportsToItsDelegateAndKeepsItForTheNextCall) {
    server.route("POST", "/p", Reply::text("fine"));
    auto d = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(d, 5);
    EXPECT_EQ(connector->syncPostData(server.url("/p"), bytes("x")), bytes("fine"));
    // A blocking POST keeps no URL of its own, so its report carries none.
    EXPECT_EQ(d->reports, (std::vector<std::string>{"done fine  5"}));
    EXPECT_EQ(connector->delegate(), d);
}

// Masking applies to the log alone. The value of "password" becomes three asterisks and the rest
// of the body stays readable, so the failed request can still be recognised.
TEST_F(TpvConnectorTest, FailedSignInLogsTheBodyWithThePasswordMasked) {
    server.route("POST", "/UserService/signIn", Reply::text("busy", 503));
    const std::string digest = "5f4dcc3b5aa765d61d8327deb882cf99";
    const std::string body =
        "{\"common\":{\"userId\":\"0\",\"sessionId\":\"\"},\"special\":{\"loginName\":\"bob\","
        "\"password\":\"" +
        digest + "\"}}";
    auto d = std::make_shared<RecordingDelegate>();
    TpvConnector::create(d, 1)->post(server.url("/UserService/signIn"), bytes(body));
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(server.requests()[0].body, body);  // the server still gets the digest
    std::vector<std::string> log = logEntries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0],
              "POST method param: {\"common\":{\"userId\":\"0\",\"sessionId\":\"\"},\"special\":{"
              "\"loginName\":\"bob\",\"password\":\"***\"}}, http response code: 503");
    // Searches the whole log text and not just the first entry, so the digest may not turn up in
    // the explanation line either.
    EXPECT_EQ(allLogText().find(digest), std::string::npos);
}

// The empty 200 is chosen because it makes the connector log the full URL. Old, new and
// abbreviated password keys are masked inside the JSON of the query, while "name" keeps its value.
TEST_F(TpvConnectorTest, FailedPasswordChangeGetMasksEveryPasswordKeyInTheUrl) {
    server.route("GET", "/UserService/password", Reply::empty(200));
    const std::string url = server.url(
        "/UserService/password?ReqContent={\"special\":{\"oldPassword\":\"aaa111\","
        "\"newPassword\":\"bbb222\",\"userPswd\":\"ccc333\",\"name\":\"x\"}}");
    auto d = std::make_shared<RecordingDelegate>();
    TpvConnector::create(d, 9)->asyncGet(url, false);
    ASSERT_TRUE(runUntilEnded(*d));
    std::vector<std::string> log = logEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0],
              "GET method url: " + server.url("/UserService/password") +
                  "?ReqContent={\"special\":{\"oldPassword\":\"***\",\"newPassword\":\"***\","
                  "\"userPswd\":\"***\",\"name\":\"x\"}}, no response xml content");
}

TEST_F(TpvConnectorTest, EscapedQuerySecretsAreMaskedWholeAndAWithheldAddressIsNotLogged) {
    server.route("GET", "/client.do", Reply::text("down", 503));
    // An escaped "&" inside the password must not end the masked value early.
    const std::string url = server.url("/client.do?loginid=bob&password=a%26b%23c%2Bd&x=1");
    auto d = std::make_shared<RecordingDelegate>();
    TpvConnector::create(d, 2)->asyncGet(url, false);
    ASSERT_TRUE(runUntilEnded(*d));
    // The server decodes the value to its original characters, which shows that the existing
    // escapes were sent once and that masking did not touch the request.
    EXPECT_EQ(server.requests().at(0).queryValue("password"), "a&b#c+d");
    std::vector<std::string> log = logEntries();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "GET method url: " + server.url("/client.do") +
                          "?loginid=bob&password=***&x=1, http response code: 503");
    // Looks for the decoded form, which would appear if the URL were unescaped before being masked
    // and the value then cut at its "&".
    EXPECT_EQ(allLogText().find("b#c"), std::string::npos);

    // A connector told to withhold its address names none, in any of its lines.
    const std::size_t before = log.size();
    // The URL is the same as before, so the setting alone accounts for the difference in the log.
    // It is made before asyncGet(), ahead of anything that could be logged.
    auto quiet = std::make_shared<RecordingDelegate>();
    auto connector = TpvConnector::create(quiet, 2);
    connector->setWithholdsUrlFromLog(true);
    connector->asyncGet(url, false);
    ASSERT_TRUE(runUntilEnded(*quiet));
    log = logEntries();
    // Makes sure that the second exchange logged something; otherwise the index below would lie
    // past the end and the loop would pass without checking a line.
    ASSERT_GT(log.size(), before);
    EXPECT_EQ(log[before], "GET method url: (address withheld), http response code: 503");
    for (std::size_t i = before; i < log.size(); ++i)
        EXPECT_EQ(log[i].find("client.do"), std::string::npos) << log[i];
}

}  // namespace
