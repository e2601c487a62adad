// The library's blocking network helpers against a stand-in HTTP server on loopback: bodies of
// any status, failures told apart by nullopt alone, the client's own header fields, the request
// builders, the JSON service answer, file downloads with progress notifications, and the log
// level that silences their error lines.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KexIOSLib/base/KxlNetworkNotification.h"
#include "KexIOSLib/network/HttpClientSyn.h"
#include "KexIOSLib/network/KxlDTResponse.h"
#include "KexIOSLib/network/KxlHTTPURLConnection.h"
#include "KexIOSLib/network/KxlLoggingCofiguration.h"
#include "KexIOSLib/network/KxlNetworkLog.h"
#include "KexIOSLib/network/KxlURLDownload.h"
#include "KexIOSLib/network/KxlURLRequest.h"
#include "KexIOSLib/network/KxlWCFHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/TempAppHome.h"

using namespace KexIOSLib::network;
using platform::Bytes;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// Copies the UTF-8 bytes as they are, with no closing zero, so a length is counted in bytes: "会"
// counts as 3.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Prints a missing body as "<nil>", so a comparison can tell it from a body that is there but
// empty, which gives "".
std::string text(const std::optional<Bytes>& data) {
    return data ? std::string(data->begin(), data->end()) : std::string("<nil>");
}

// The log level is set before and after each test because it lives outside the fixture: a test
// that lowers it would otherwise silence the lines another test counts. The server keeps its
// requests so that a test can read back what really went out, and the log capture is built anew
// for each test, so counts start from nothing.
class KxlNetworkClasses : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::RunLoop::current();
        setLibraryLogLevel(15);
    }
    void TearDown() override {
        setLibraryLogLevel(15);
        KxlLoggingCofiguration::resetForTesting();
    }
    // A port nothing listens on: the server is started and stopped.
    static std::string deadURL() {
        testing::HttpStandInServer gone;
        // The address is taken while the server still runs; stopping it afterwards leaves a
        // well-formed URL whose port refuses connections.
        std::string url = gone.url("/nothing");
        gone.stop();
        return url;
    }

    testing::TempAppHome home_;
    testing::HttpStandInServer server_{testing::HttpStandInServer::kKeepRequests};
    testing::LogCapture log_;
};

TEST_F(KxlNetworkClasses, HttpClientReturnsBodiesOfAnyStatusAndNilOnlyForFailures) {
    server_.route("GET", "/ok", Reply::json(R"({"a":1})"));
    server_.route("GET", "/error", Reply::json(R"({"error":"busy"})", 500));
    server_.route("GET", "/empty", Reply::empty(500));
    server_.route("GET", "/html", Reply::text("<html>oops</html>", 502));
    struct Case {
        std::string url;
        int status;
        const char* body;  // nullptr: no body at all
        const char* json;  // nullptr: no JSON
    } cases[] = {
        {server_.url("/ok"), 200, R"({"a":1})", R"({"a":1})"},
        {server_.url("/error"), 500, R"({"error":"busy"})", R"({"error":"busy"})"},
        {server_.url("/empty"), 500, "", nullptr},
        {server_.url("/html"), 502, "<html>oops</html>", nullptr},
        {deadURL(), 0, nullptr, nullptr},
    };
    // Each address is asked twice, once for raw bytes and once for JSON, so every row adds two
    // requests. The log counts below the loop depend on this: a new row that fails or answers
    // without JSON changes them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpClientSyn client;
        auto body = client.getFromURL(c.url);
        // Status 0 stands for no answer at all, as the row for the dead server expects; a 500 or
        // 502 is an answer and keeps its own number.
        EXPECT_EQ(client.lastStatusCode(), c.status);
        if (c.body) {
            EXPECT_EQ(text(body), c.body);
            // An error status with a body, even an empty one, leaves no error behind: a caller who
            // wants to treat 500 as a failure has to look at the status.
            EXPECT_FALSE(client.lastError());
        } else {
            EXPECT_FALSE(body);
            ASSERT_TRUE(client.lastError());
            EXPECT_EQ(client.lastError()->domain, platform::URLError::kDomain);
        }
        auto json = client.sendRequestForJSONResponse(GETRequestForURL(c.url));
        if (c.json) {
            ASSERT_TRUE(json);
            // Both sides go through the same writer, so spacing in the source text cannot make
            // equal values differ.
            EXPECT_EQ(json->toJSON(), Value::fromJSON(c.json)->toJSON());
        } else {
            EXPECT_FALSE(json);
        }
    }
    // Of the two answers that carry no JSON, /empty and /html, just one adds a conversion line.
    // With the two lines of the dead server that makes the three error lines counted next.
    EXPECT_EQ(log_.count("Failed to convert response to JSON values: "), 1u);
    EXPECT_EQ(log_.count("[ERROR][HttpClientSyn.cpp:"), 3u);  // two for the dead server
    EXPECT_EQ(log_.count("]: Failed with error \""), 2u);

    // A fresh client after the counts, so that nothing this request may log can enter them.
    HttpClientSyn client;
    EXPECT_FALSE(client.getFromURL(""));
    ASSERT_TRUE(client.lastError());
    // An address that cannot be used is refused under the library's own domain with code 1, while
    // the dead server above was told under the URL error domain. A caller can tell the two apart
    // by the domain.
    EXPECT_EQ(client.lastError()->domain, "TrelNetwork");
    EXPECT_EQ(client.lastError()->code, 1);
}

TEST_F(KxlNetworkClasses, ClientHeaderFieldsGoOnlyOnItsOwnRequests) {
    server_.route("*", "/echo", Reply::text("ok"));
    HttpClientSyn client;
    client.setValue("one", "X-Pelmar-A");
    client.setValue("two", "X-Pelmar-B");
    // Field names are compared without regard to case: this replaces "two" instead of adding a
    // second field, and the removal of "X-PELMAR-C" below takes away "X-Pelmar-C".
    client.setValue("three", "x-pelmar-b");  // the same field, new value
    client.setValue("gone", "X-Pelmar-C");
    client.removeHttpHeader("X-PELMAR-C");
    ASSERT_TRUE(client.getFromURL(server_.url("/echo")));
    ASSERT_TRUE(client.postData(bytes("payload"), server_.url("/echo")));
    // A request built by the caller goes out as it was built: the client's own fields are added by
    // getFromURL and postData but not here, which requests[2] shows below.
    ASSERT_TRUE(client.sendRequest(POSTRequestForURL(server_.url("/echo"), bytes("{}"))));
    client.removeAllHttpHeaders();
    ASSERT_TRUE(client.getFromURL(server_.url("/echo")));

    auto requests = server_.requests();
    // The checks below index by order of sending, so a different count has to end the test before
    // they read past the end.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("X-Pelmar-A"), "one");
    EXPECT_EQ(requests[0].header("X-Pelmar-B"), "three");
    EXPECT_FALSE(requests[0].header("X-Pelmar-C"));
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, "payload");
    EXPECT_EQ(requests[1].header("X-Pelmar-A"), "one");
    EXPECT_FALSE(requests[2].header("X-Pelmar-A"));
    EXPECT_EQ(requests[2].header("Content-Type"), "text/json");
    EXPECT_FALSE(requests[3].header("X-Pelmar-A"));
}

TEST_F(KxlNetworkClasses, RequestBuilders) {
    auto bare = POSTRequestForURL("http://h/p", std::nullopt);
    EXPECT_EQ(bare.httpMethod(), "POST");
    EXPECT_TRUE(bare.httpBody().empty());
    EXPECT_TRUE(bare.allHTTPHeaderFields().empty());
    // The two families differ in their timeout: the ForURL builder gives 60 here, the ToURL
    // builders give 120 below.
    EXPECT_EQ(bare.timeoutInterval(), 60);
    EXPECT_EQ(requestDescription(bare), "POST 'http://h/p' body[<EMPTY BODY>]");

    auto json = POSTRequestToURL("http://h/p", bytes(R"({"k":"会"})"));
    EXPECT_EQ(json.timeoutInterval(), 120);
    EXPECT_EQ(json.valueForHTTPHeaderField("Content-Type"), "text/json");
    // The length is in bytes, not characters: {"k":"会"} has 8 ASCII characters and one sign of 3
    // bytes, which makes 11.
    EXPECT_EQ(json.valueForHTTPHeaderField("Content-Length"), "11");
    EXPECT_EQ(requestDescription(json), R"(POST 'http://h/p' body[{"k":"会"}])");

    auto wcf = POSTRequestToWCFServiceAtURLJSONParam("http://h/svc.svc", "GetList",
                                                     Value::dictionary({{"id", Value(3)}}));
    // The method name is joined with exactly one slash: "svc.svc" gains one here, and "svc/" below
    // does not get a second.
    EXPECT_EQ(wcf.url(), "http://h/svc.svc/GetList");
    EXPECT_EQ(wcf.valueForHTTPHeaderField("Accept"), "application/json");
    // Read by position rather than by name, which pins both the order of the fields and the
    // spelling with a small t.
    ASSERT_EQ(wcf.allHTTPHeaderFields()[1].first, "Content-type");
    EXPECT_EQ(std::string(wcf.httpBody().begin(), wcf.httpBody().end()), R"({"id":3})");
    EXPECT_EQ(POSTRequestToWCFServiceAtURL("http://h/svc/", "M", std::nullopt).url(),
              "http://h/svc/M");
    // Without a method and a body there is nothing to measure, so the length field is left out
    // rather than sent as 0.
    EXPECT_FALSE(
        POSTRequestToWCFServiceAtURL("http://h/svc").valueForHTTPHeaderField("Content-Length"));
    EXPECT_EQ(GETRequestToURL("http://h").timeoutInterval(), 120);
    EXPECT_EQ(GETRequestForURL("http://h").httpMethod(), "GET");
}

// The rows set the order of the checks. With 404 the code is -2 although the body also lacks a
// ResultCode, so the status is judged before the body. Code 99 is still a success and 100 is not.
// With no body the code stays 0 and yet the answer is no success, so callers have to read
// isSuccessful and not compare the code with 0.
TEST_F(KxlNetworkClasses, ServiceAnswers) {
    struct Case {
        int status;
        std::optional<std::string> body;
        bool successful;
        int code;
        std::optional<std::string> message;
    } cases[] = {
        {404, std::string("{}"), false, -2, std::string("Status Code: 404")},
        {200, std::string(R"({"ResultCode":99,"LastUpdateTime":"t"})"), true, 99, std::nullopt},
        {200, std::string(R"({"ResultCode":100})"), false, 100, std::nullopt},
        {200, std::string(R"({"Other":1})"), false, -1, std::string("ResultCode is Missing")},
        // A null code is no code: never a success with code 0.
        {200, std::string(R"({"ResultCode":null})"), false, -1,
         std::string("ResultCode is Missing")},
        {200, std::nullopt, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.value_or("<none>"));
        // Stays unset for the row without a body, which is a different case from a body of no
        // bytes.
        std::optional<Bytes> data;
        if (c.body) data = bytes(*c.body);
        KxlDTResponse response(c.status, data);
        EXPECT_EQ(response.isSuccessful, c.successful);
        EXPECT_EQ(response.resultCode, c.code);
        EXPECT_EQ(response.errorMessage, c.message);
    }
    KxlDTResponse broken(200, bytes("not json"));
    EXPECT_EQ(broken.resultCode, -1);
    // The wording for unreadable JSON is left open; what counts is that some message is there.
    EXPECT_TRUE(broken.errorMessage && !broken.errorMessage->empty());

    server_.route("POST", "/svc.svc/Get",
                  Reply::json(R"({"ResultCode":0,"Items":[1,2],"LastUpdateTime":"2013"})"));
    server_.route("POST", "/svc.svc/Fail", Reply::json("{}", 500));
    auto ok = KxlWCFHelper::responseFromWCFServiceAtURL(server_.url("/svc.svc"), "Get",
                                                        Value::dictionary({{"page", Value(1)}}));
    EXPECT_TRUE(ok.isSuccessful);
    EXPECT_EQ(ok.lastUpdateTime().stringValue(), "2013");
    EXPECT_EQ(ok.arrayValueForKey("Items").arrayItems()->size(), 2u);
    // The key exists but holds a string: asking for an array gives nil, not the string and not an
    // array made of it.
    EXPECT_TRUE(ok.arrayValueForKey("LastUpdateTime").isNil());
    ok.setValue(Value(5), "Extra");
    EXPECT_EQ(ok.intValueForKey("Extra"), 5);
    auto failed =
        KxlWCFHelper::responseFromWCFServiceAtURL(server_.url("/svc.svc"), "Fail", Value());
    // The same -2 as for the 404 above, now reached through a real request answered with 500.
    EXPECT_EQ(failed.resultCode, -2);
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"page":1})");
    EXPECT_EQ(requests[0].header("Content-type"), "application/json");
    // A nil parameter is sent as an empty body, not as the word null.
    EXPECT_TRUE(requests[1].body.empty());
}

TEST_F(KxlNetworkClasses, DownloadsWriteTheFileAndReportProgress) {
    const std::string content(1500, 'x');
    server_.route("GET", "/files/a.bin", Reply::slow(content, 500, std::chrono::milliseconds(1)));
    const std::string dir = home_.root().string();

    // Atomic, so that increments made on another thread than the test's are still counted whole.
    std::atomic<int> notes{0};
    // Its address is what names the registration, and its value is not used. The handler refers to
    // locals of this test, so it is removed by the same address once the downloads it counts are
    // done.
    int observer = 0;
    KexIOSLib::processNotificatioin(kNetworkNotification, &observer,
                                    [&](const platform::Notification&) { ++notes; });
    for (bool asynchronously : {false, true}) {
        SCOPED_TRACE(asynchronously);
        notes = 0;
        auto download = KxlURLDownload::initWithURL(server_.url("/files/a.bin?v=2"), dir);
        // The local name is the last part of the path without the query: "a.bin?v=2" becomes
        // "a.bin".
        EXPECT_EQ(download->localfile(), dir + "/a.bin");
        EXPECT_EQ(download->downloadProgress(), 0);
        // Clears what the first pass wrote; without this the second pass could find the right
        // content without having written anything.
        std::filesystem::remove(download->localfile());
        // Both calls return the outcome after the download has ended: finished() and the file are
        // checked at once, with no waiting in between.
        EXPECT_TRUE(asynchronously ? download->downloadAsynchronizedlly()
                                   : download->downloadSynchronizedlly());
        EXPECT_TRUE(download->finished());
        EXPECT_FALSE(download->error());
        EXPECT_EQ(download->remoteFileSize(), 1500);
        EXPECT_EQ(download->receivedDataLength(), 1500);
        EXPECT_EQ(download->fileSizeInKB(), 1);
        // Progress is told in percent, from 0 to 100, not as a fraction of 1.
        EXPECT_FLOAT_EQ(download->downloadProgress(), 100);
        std::ifstream in(download->localfile());
        std::stringstream written;
        written << in.rdbuf();
        EXPECT_EQ(written.str(), content);
        EXPECT_GE(notes.load(), 2);  // at least one piece and the end
    }
    KexIOSLib::removeObserver(&observer);

    // A URL naming no file of its own never writes beside or above the folder.
    EXPECT_EQ(KxlURLDownload::initWithURL(server_.url("/files/a%20b.bin"), dir)->localfile(),
              dir + "/a b.bin");
    // Names that have to be judged after decoding: "..%2F..%2Fevil" turns into "../../evil" and
    // "%2E%2E" into "..". Two of the others have no last part, and "a%2" ends in the middle of an
    // escape.
    for (const char* url :
         {"/files/..", "/files/", "/", "/files/..%2F..%2Fevil", "/files/%2E%2E", "/files/a%2"}) {
        auto escape = KxlURLDownload::initWithURL(server_.url(url), dir + "/sub");
        // The object is still built for such a URL; the refusal shows when the download is
        // started, as false with code 2.
        EXPECT_FALSE(escape->downloadSynchronizedlly());
        ASSERT_TRUE(escape->error());
        EXPECT_EQ(escape->error()->domain, "TrelNetwork");
        EXPECT_EQ(escape->error()->code, 2);
    }
    // The constructor takes the full path of the file, while initWithURL takes a folder and adds
    // the name from the URL.
    KxlURLDownload unsupported("ftp://127.0.0.1/x", dir + "/x");
    EXPECT_FALSE(unsupported.downloadSynchronizedlly());
    EXPECT_EQ(unsupported.error()->code, 2);

    // A local file that cannot be written is a failed download, never a success with nothing
    // on disk.
    for (bool asynchronously : {false, true}) {
        KxlURLDownload unwritable(server_.url("/files/a.bin"), dir + "/no-such-folder/a.bin");
        EXPECT_FALSE(asynchronously ? unwritable.downloadAsynchronizedlly()
                                    : unwritable.downloadSynchronizedlly());
        ASSERT_TRUE(unwritable.error());
        EXPECT_EQ(unwritable.error()->code, 2);
        // The missing folder is not created on the way, in either manner of downloading.
        EXPECT_FALSE(std::filesystem::exists(dir + "/no-such-folder"));
    }

    KxlURLDownload dead(deadURL(), dir + "/dead");
    EXPECT_FALSE(dead.downloadSynchronizedlly());
    // A failed connection keeps the transport's domain; the library's own domain is for what it
    // refuses itself.
    EXPECT_EQ(dead.error()->domain, platform::URLError::kDomain);
}

TEST_F(KxlNetworkClasses, TheLogLevelSilencesErrorLinesAndTheFileLoggerRolls) {
    setLibraryLogLevel(kLogFlagWarning | kLogFlagInfo);
    HttpClientSyn client;
    EXPECT_FALSE(client.getFromURL(deadURL()));
    EXPECT_EQ(log_.count("[ERROR]"), 0u);

    platform::Clock::setManual(1386466867.0);
    KxlLoggingCofiguration::configureLogging(15);
    EXPECT_EQ(libraryLogLevel(), 15);
    // One line per day, with the clock moved on by a full rolling period after each write, so
    // every line opens a new file. Seven files are begun and five may stay, so the oldest two have
    // to go.
    for (int day = 0; day < 7; ++day) {
        KXL_LOG_ERROR("day " + std::to_string(day));
        platform::Clock::setManual(1386466867.0 +
                                   (day + 1) * KxlLoggingCofiguration::kRollingFrequency);
    }
    auto files = KxlLoggingCofiguration::sortedLogFiles();
    EXPECT_EQ(files.size(), KxlLoggingCofiguration::kMaximumNumberOfLogFiles);
    // The list is sorted newest first, so the front file holds the last line, "day 6".
    std::ifstream newest(files.front());
    std::string line;
    std::getline(newest, line);
    EXPECT_NE(line.find("[ERROR][KxlNetworkClassesTest.cpp:"), std::string::npos);
    EXPECT_NE(line.find("]: day 6"), std::string::npos);
    KxlLoggingCofiguration::printLogFileInfos();
    EXPECT_EQ(log_.count("Log Directory "), 1u);
    EXPECT_EQ(log_.count("Log files log-"), 5u);
    // The manual clock is not tied to this fixture and would go on governing later tests.
    platform::Clock::setReal();
}

TEST_F(KxlNetworkClasses, OtherFilesInTheLogFolderAreNeitherListedNorRolledAway) {
    platform::Clock::setManual(1386466867.0);
    KxlLoggingCofiguration::configureLogging(15);
    KXL_LOG_ERROR("first");
    // Asked for after the first line was written, because an ofstream creates files but no
    // folders.
    const auto folder = KxlLoggingCofiguration::logsDirectory();
    // Names a member or another program may leave there, and one of ours past any time.
    const char* strays[] = {"notes.txt", "log-.txt", "log-12ab.txt", "log--5.txt",
                            "log-99999999999999999999999.txt", "log-000000000000001.bak"};
    for (const char* name : strays) std::ofstream(folder / name) << "keep";
    // With "first" this makes seven files of the logger's own, so files are rolled away while the
    // strays lie beside them.
    for (int day = 1; day <= 6; ++day) {
        platform::Clock::setManual(1386466867.0 + day * KxlLoggingCofiguration::kRollingFrequency);
        KXL_LOG_ERROR("day " + std::to_string(day));
    }
    const auto files = KxlLoggingCofiguration::sortedLogFiles();
    ASSERT_EQ(files.size(), KxlLoggingCofiguration::kMaximumNumberOfLogFiles);
    // The logger's own names start with a zero after the dash. A listed "log-12ab.txt" or the one
    // with the long row of nines would fail here.
    for (const auto& file : files) EXPECT_EQ(file.filename().string().rfind("log-0", 0), 0u) << file;
    KxlLoggingCofiguration::printLogFileInfos();
    EXPECT_EQ(log_.count("Log files "), 5u);
    EXPECT_EQ(log_.count("notes.txt"), 0u);
    for (const char* name : strays) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    platform::Clock::setReal();
}

}  // namespace
