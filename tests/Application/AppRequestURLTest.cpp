// Request URLs: the GET envelope in "ReqContent" (decoded back by a stand-in server), the HTML5
// page URLs and their coding, the order and shop services, the blocking JSON POST and the push
// token commit.

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "platform/foundation/DebugLog.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "testing/HttpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/TemporaryFolder.h"

using application::AppManager;
using application::CommonMethod;
using application::ProjectAPI;
using platform::Value;
using testing::HttpStandInServer;
namespace strings = platform::strings;

namespace {

class AppRequestURLTest : public AppTest {
  protected:
    // The base fixture goes first, and prepareData() runs before common() is read, so ProjectAPI
    // is given the dictionary as prepared.
    void SetUp() override {
        AppTest::SetUp();
        AppManager::instance().prepareData();
        ProjectAPI::getInstance().setCommon(AppManager::instance().common());
    }
    // Adds the base address and the URL pattern to the parameters under two reserved keys.
    // getRequestURL() takes both out of the dictionary it is pointed at, so a test needs a named
    // variable to pass, and a fresh one for each URL.
    static Value special(const std::string& base,
                         std::initializer_list<std::pair<std::string, Value>> params) {
        Value s = Value::dictionary(params);
        s.set(ProjectAPI::kApiURLKey, base);
        s.set(ProjectAPI::kApiPrefixKey, ProjectAPI::kReqContentPattern);
        return s;
    }
    // The envelope a GET URL carries, read back the way a server reads a query value.
    static Value envelopeOf(const std::string& url) {
        // 12 is the length of "?ReqContent=". Everything after it is taken as the value, so this
        // works only for URLs that contain the marker and have ReqContent as their last parameter.
        std::string value = url.substr(url.find("?ReqContent=") + 12);
        std::optional<std::string> json = strings::percentDecode(value);
        EXPECT_TRUE(json) << url;
        // EXPECT_TRUE does not stop the test, so a failed decode still gets here. A default Value
        // then makes the caller's comparison fail instead of an empty optional being read.
        return json ? Value::fromJSON(*json).value_or(Value()) : Value();
    }
};

TEST_F(AppRequestURLTest, GetURLCarriesTheEnvelopeAndTakesOutTheNonParameters) {
    Value params = special("http://host:8080/api", {{"invokeType", 5}});
    std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                AppManager::instance().common(), &params);
    EXPECT_TRUE(strings::hasPrefix(url, "http://host:8080/api/UserService/UserProfile?ReqContent="))
        << url;
    EXPECT_EQ(envelopeOf(url),
              Value::dictionary({{"common", AppManager::instance().common()},
                                 {"special", Value::dictionary({{"invokeType", 5}})}}));
    // The caller's dictionary keeps only its parameters.
    EXPECT_EQ(params, Value::dictionary({{"invokeType", 5}}));
}

// Once the two reserved keys are out nothing remains, yet "special" must still be sent as an empty
// dictionary. The isDictionary() check tells that from a missing key.
TEST_F(AppRequestURLTest, OnlyTheNonParametersGiveAnEmptySpecial) {
    Value params = special("http://h", {});
    std::string url = ProjectAPI::getRequestURL("CommonService", "version",
                                                AppManager::instance().common(), &params);
    Value envelope = envelopeOf(url);
    EXPECT_TRUE(envelope["special"].isDictionary());
    EXPECT_TRUE(envelope["special"].empty());
    EXPECT_EQ(params.size(), 0u);
}

// An absent common drops the whole envelope, even though the parameters still hold a=1: the URL
// ends right after the equals sign.
TEST_F(AppRequestURLTest, WithoutCommonTheJsonIsLeftOut) {
    Value params = special("http://h", {{"a", 1}});
    EXPECT_EQ(ProjectAPI::getRequestURL("S", "M", Value(), &params), "http://h/S/M?ReqContent=");
}

// What the server reads must be what the screen sent, whatever the member typed.
TEST_F(AppRequestURLTest, SpecialCharactersReachTheServerIntact) {
    HttpStandInServer server{HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    server.route("GET", "/api/UserService/UserProfile", HttpStandInServer::Reply::json("{}"));

    // The characters are ones a query can lose: & and = would split it, # would start a fragment,
    // + can be read back as a space, and "100%25" must not come out as "100%".
    Value params = special(
        server.url("/api"),
        {{"keyword", "R&D + 50% #1 张三"}, {"note", "a=b&c=d?e/f\\g \"q\" 100%25"}, {"pageNo", 2}});
    Value expected =
        Value::dictionary({{"common", AppManager::instance().common()}, {"special", Value()}});
    std::string url = ProjectAPI::getRequestURL("UserService", "UserProfile",
                                                AppManager::instance().common(), &params);
    // Filled in only after getRequestURL() has removed the reserved keys, so the expected
    // "special" holds just keyword, note and pageNo.
    expected.set("special", params);
    // The connector escapes the whole URL before it goes out.
    platform::URLConnection::Result result = platform::URLConnection::sendSynchronousRequest(
        platform::URLRequest(strings::percentEscape(url)));
    ASSERT_FALSE(result.error) << result.error->description;
    ASSERT_TRUE(server.waitForRequests(1));
    HttpStandInServer::Request request = server.requests().front();
    // A single query item shows that no & from the typed text split the envelope.
    ASSERT_EQ(request.queryItems.size(), 1u) << request.query;
    std::optional<std::string> received = request.queryValue("ReqContent");
    ASSERT_TRUE(received);
    // The received value parses as JSON directly, so escaping the whole URL on top of the coded
    // envelope left no second layer of coding.
    EXPECT_EQ(Value::fromJSON(*received), expected) << *received;
}

TEST_F(AppRequestURLTest, ProfilePagesCodeTheirEnvelope) {
    platform::Settings::instance().set("appServerBaseURL", "http://app:1");
    Value envelope = Value::dictionary({{"special", Value::dictionary({{"q", "a b/é"}})}});
    // The expected text uses the app's own page coding, so this test pins only the frame around
    // it; PageCoding checks the coding itself.
    std::string coded = CommonMethod::encodeURLWithURL(envelope.toJSON());
    EXPECT_EQ(ProjectAPI::loadUserSearchHTML5ViewWithParam(envelope),
              "http://app:1//WebView/index.html?getDataApiName=UserProfile&submitDataApiName="
              "UserProfile&ReqContent=" +
                  coded);
    // The edit page puts two more parameters behind the envelope. The 5 does not come from the
    // envelope, which holds only "q".
    EXPECT_EQ(ProjectAPI::loadUserInfoCanEditHTML5VuewWithParam(envelope),
              "http://app:1//WebView/index.html?getDataApiName=UserProfile&submitDataApiName="
              "UserProfile&ReqContent=" +
                  coded + "&appname=SAVE&specifiedUserID=5");
}

// Each pair is checked in both directions. A space becomes +, so a typed + has to become %2B or it
// would come back as a space.
TEST_F(AppRequestURLTest, PageCoding) {
    struct Case {
        const char* text;
        const char* coded;
    } cases[] = {
        {"a b", "a+b"},
        {"a/b", "a%2Fb"},
        {"é", "%C3%A9"},
        {"~-._", "~-._"},
        {"{\"k\":1}", "%7B%22k%22%3A1%7D"},
        {"+", "%2B"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonMethod::encodeURLWithURL(c.text), c.coded) << c.text;
        // Decoding returns an optional, so the empty text must come back as a present empty
        // string, not as nullopt.
        EXPECT_EQ(CommonMethod::decodeURLWithURL(c.coded), std::string(c.text)) << c.coded;
    }
    // E4 opens a three-byte UTF-8 character and only two bytes are given, so the result is no
    // valid text and decoding reports nullopt.
    EXPECT_EQ(CommonMethod::decodeURLWithURL("%E4%B8"), std::nullopt);
}

TEST_F(AppRequestURLTest, PageCallbackBecomesAnEnvelope) {
    // "data" and "propertyValueList" hold different values, x and y, so the results below show
    // which of the two each overload reads.
    Value callback = Value::dictionary(
        {{"ReqContent",
          Value::dictionary(
              {{"common", Value::dictionary({{"userId", "7"}})},
               {"special", Value::dictionary({{"invokeType", 2}, {"specifieduserID", 7}})}})},
         {"data", Value::array({"x"})},
         {"propertyValueList", Value::array({"y"})}});
    std::string url =
        "http://formsubmit/?data=" + CommonMethod::encodeURLWithURL(callback.toJSON());
    // JSONStringFromURL() only cuts the text out of the link; it is still coded and has to be
    // decoded before it is parsed.
    std::optional<std::string> decoded =
        CommonMethod::decodeURLWithURL(CommonMethod::JSONStringFromURL(url));
    ASSERT_TRUE(decoded);
    Value parsed = CommonMethod::dictionaryFromJSONString(*decoded);
    ASSERT_EQ(parsed, callback);

    // Without an invoke type the list comes from "data" (x) and is renamed propertyValueList,
    // invokeType stays 2, and specifieduserID is dropped.
    EXPECT_EQ(CommonMethod::encapsulationReqContentWithParam(parsed),
              Value::dictionary(
                  {{"common", Value::dictionary({{"userId", "7"}})},
                   {"special", Value::dictionary({{"propertyValueList", Value::array({"x"})},
                                                  {"invokeType", 2}})}}));
    // With an invoke type, 9 replaces the 2, specifieduserID 7 is kept, and the list comes from
    // "propertyValueList" (y).
    EXPECT_EQ(CommonMethod::encapsulationReqContentWithParam(parsed, 9),
              Value::dictionary(
                  {{"common", Value::dictionary({{"userId", "7"}})},
                   {"special", Value::dictionary({{"invokeType", 9},
                                                  {"specifieduserID", 7},
                                                  {"propertyValueList", Value::array({"y"})}})}}));
    // Text that is not JSON gives an absent value, which a caller can tell from an empty
    // dictionary.
    EXPECT_TRUE(CommonMethod::dictionaryFromURL("http://x/?data=notjson").isAbsent());
}

TEST_F(AppRequestURLTest, OrderServiceURLs) {
    platform::Settings::instance().set("orderServiceURL", "http://o/Pad/data.aspx");
    // The timestamp is larger than 32 bits can hold and must appear with all its digits; the
    // status of -1 is written out too, not left off.
    EXPECT_EQ(CommonMethod::URLForGetOrderList("cust", 2, 20, 1386466867000LL, -1),
              "http://o/Pad/data.aspx?dataType=getOrderList&customerId=cust&page=2&pageSize=20"
              "&timestamp=1386466867000&status=-1");
    EXPECT_EQ(CommonMethod::URLForGetUserMessageList("cust", "u1", "42", 5, 10, 3),
              "http://o/Pad/data.aspx?dataType=GetUserMessageList&customerId=cust&unitId=u1"
              "&userId=42&timestamp=5&pageSize=10&displayIndexLast=3");
    EXPECT_EQ(CommonMethod::URLForSubmitUserMessage("cust", "u1", "42"),
              "http://o/Pad/data.aspx?dataType=SetUserMessageData&customerId=cust&unitId=u1"
              "&userId=42&");
    // An id cannot add a parameter of its own.
    EXPECT_EQ(CommonMethod::URLForSubmitUserMessage("cust", "u1&dataType=x", "42"),
              "http://o/Pad/data.aspx?dataType=SetUserMessageData&customerId=cust"
              "&unitId=u1%26dataType%3Dx&userId=42&");
    // The result is empty for these arguments even though the order service address is set.
    EXPECT_EQ(CommonMethod::URLForO2OLogin("a", "b", "c"), "");
}

TEST_F(AppRequestURLTest, ShopURLAddsTheCustomerIdToCommon) {
    platform::Settings::instance().set("shopBaseURL", "http://shop/");
    std::string url = CommonMethod::URLForServiceWithAction(
        "setIOSDeviceToken", Value::dictionary({{"deviceToken", "a b&c"}}));
    const std::string head =
        "http://shop/OnlineShopping/data/Data.aspx?action=setIOSDeviceToken&ReqContent=";
    // Stops the test here on a wrong head, because the substr() below relies on the URL being at
    // least that long.
    ASSERT_TRUE(strings::hasPrefix(url, head)) << url;
    std::optional<std::string> json = strings::percentDecode(url.substr(head.size()));
    ASSERT_TRUE(json);
    Value envelope = Value::fromJSON(*json).value_or(Value());
    // The expected common part is the app's own plus customerId, while "special" must arrive
    // unchanged, with its space and its &.
    Value common = AppManager::instance().common();
    common.set("customerId", AppManager::instance().customerID());
    EXPECT_EQ(envelope,
              Value::dictionary({{"common", common},
                                 {"special", Value::dictionary({{"deviceToken", "a b&c"}})}}));
}

TEST_F(AppRequestURLTest, BlockingPostSucceedsOnlyOnCode200) {
    HttpStandInServer server{HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    // Success needs a JSON dictionary whose "Code", with a capital C, is "200". The lower-case
    // key, the HTML page and the array all contain 200 and must still count as failures.
    struct Case {
        const char* reply;
        bool success;
    } cases[] = {
        {"{\"Code\":\"200\"}", true}, {"{\"Code\":\"500\"}", false}, {"{\"code\":\"200\"}", false},
        {"<html>200</html>", false},  {"[\"200\"]", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A path of its own for each case, /submit0 to /submit4, keeps each reply tied to its
        // case.
        std::string path = "/submit" + std::to_string(index++);
        server.route("POST", path, HttpStandInServer::Reply::json(c.reply));
        int successes = 0, failures = 0;
        CommonMethod::sendWithPostMethod(
            server.url(path), Value::dictionary({{"msg", "你好"}}), [&] { ++successes; },
            [&] { ++failures; });
        // The call returns only after its callback has run, so the counters can be read at once.
        // Exactly one of the two callbacks runs, and runs once.
        EXPECT_EQ(successes, c.success ? 1 : 0) << c.reply;
        EXPECT_EQ(failures, c.success ? 0 : 1) << c.reply;
    }
    HttpStandInServer::Request first = server.requests().front();
    EXPECT_EQ(first.header("Content-Type"), "text/json");
    EXPECT_EQ(Value::fromJSON(first.body), Value::dictionary({{"msg", "你好"}}));

    // No server at all.
    server.stop();
    // A connection that cannot be made must be reported through the failure callback, not by a
    // silent return.
    int failures = 0;
    CommonMethod::sendWithPostMethod(server.url("/submit0"), Value::dictionary(), nullptr,
                                     [&] { ++failures; });
    EXPECT_EQ(failures, 1);
}

TEST_F(AppRequestURLTest, TheMainLoopKeepsRunningWhileABlockingPostWaits) {
    HttpStandInServer server{HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    server.route("POST", "/slow",
                 HttpStandInServer::Reply::stalled(HttpStandInServer::Reply::Kind::StallBeforeHeaders,
                                                   "{\"Code\":\"200\"}"));
    // Main-loop work that only lets the reply go once the server holds the request: the post
    // can only end if the loop goes on running while it waits.
    int passes = 0;
    // Each pass posts the next one until the server holds a request, then releases the reply and
    // stops.
    std::function<void()> watch = [&] {
        ++passes;
        if (server.stalledCount() > 0)
            server.releaseStalled();
        else
            platform::RunLoop::main().post(watch);
    };
    // Posted before the call, since nothing after sendWithPostMethod() runs until the reply is in.
    platform::RunLoop::main().post(watch);
    int successes = 0;
    CommonMethod::sendWithPostMethod(server.url("/slow"), Value::dictionary({{"a", 1}}),
                                     [&] { ++successes; }, nullptr);
    EXPECT_EQ(successes, 1);
    EXPECT_GT(passes, 0);
    ASSERT_EQ(server.requestCount(), 1u);
    const auto sent = server.requests().front();
    EXPECT_EQ(sent.header("Content-Length"), std::to_string(sent.body.size()));
    // The posted function refers to locals of this test, so any pass still queued has to run
    // before they go out of scope.
    platform::RunLoop::main().runUntilIdle();
}

TEST_F(AppRequestURLTest, DeviceTokenCommitGoesToTheShop) {
    HttpStandInServer server{HttpStandInServer::kKeepRequests};
    ASSERT_TRUE(server.isRunning());
    server.route("GET", "/OnlineShopping/data/Data.aspx",
                 HttpStandInServer::Reply::json("{\"ok\":1}"));
    // The address ends with a slash, like the shop address in the test above, and the route
    // registered here has just one before OnlineShopping.
    platform::Settings::instance().set("shopBaseURL", server.url("/"));
    AppManager::instance().setDeviceToken("0a1b2c");
    testing::LogCapture log;
    // The reply is debug output: it goes to the debug log file, never the terminal.
    testing_support::TemporaryFolder folder;
    const std::string debugFile = folder / "debug.log";
    ASSERT_TRUE(platform::setDebugLogFile(debugFile));
    CommonMethod::commitDeviceToken();
    // Turned off before the file is read and its folder goes away, so later debug output is not
    // sent there.
    platform::setDebugLogFile({});
    // Nothing waits here: commitDeviceToken() must have finished its request by the time it
    // returns.
    ASSERT_EQ(server.requestCount(), 1u);
    HttpStandInServer::Request request = server.requests().front();
    EXPECT_EQ(request.queryValue("action"), "setIOSDeviceToken");
    std::optional<std::string> content = request.queryValue("ReqContent");
    ASSERT_TRUE(content);
    EXPECT_EQ(Value::fromJSON(*content).value_or(Value())["special"]["deviceToken"],
              Value("0a1b2c"));
    EXPECT_EQ(log.count("call remote service at: '"), 1u);
    EXPECT_EQ(log.count("Failed to commit deviceToken"), 0u);
    // The words are matched exactly as the app logs them, spelling included, so a change to that
    // message has to be made here too.
    EXPECT_NE(testing_support::TemporaryFolder::readFile(debugFile).find(
                  "Suacceeded to commit deviceToken, respones = {\"ok\":1}"),
              std::string::npos);
}

}  // namespace
