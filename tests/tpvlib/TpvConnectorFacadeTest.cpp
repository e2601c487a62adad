// The connector facades against the loopback stand-in server: the exact multipart bytes of the
// photo upload and the log uploads as the server receives them, a JPEG photo that decodes back,
// the banner flag of every named GET, the envelope POST, and the older form posts.

#include <thread>

#include "TpvUITestEnvironment.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UILabel.h"
#include "testing/HttpStandInServer.h"
#include "testing/TextBytes.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Network/TpvSyncConnectorFacade.h"

using platform::Bytes;
using platform::URLError;
using platform::Value;
using platform::graphics::Image;
using platform::graphics::ImageIO;
using platform::graphics::ImageOrientation;
using platform::graphics::ImagePtr;
using tpvlib::TpvAsyncConnectorFacade;
using tpvlib::TpvSyncConnectorFacade;
using tpvlib::TpvUIUtils;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;

namespace {

constexpr std::int32_t kUploadImageType = 72;
const std::string B = "TPV_FORM_BOUNDARY_iOS";
const std::string kPhotoLine =
    "Content-Disposition:form-data; name=\"attach\"; filename=\"pic.jpg\"; "
    "Content-Type:application/octet-stream";

using ::testing::bytes;
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class Recorder : public tpvlib::TpvConnectorDelegate {
  public:
    void connectStarted(const std::string&, std::int32_t) override { ++started; }
    void connectDone(const Bytes& data, const std::string&, std::int32_t type) override {
        final = "done " + text(data) + " " + std::to_string(type);
    }
    void connectCancelled(const std::string&, std::int32_t) override { final = "cancelled"; }
    void connectFailed(const std::optional<URLError>& error, const std::string& url,
                       std::int32_t type) override {
        final = std::string("failed ") + (error ? "error" : "nil") + " " + url + " " +
                std::to_string(type);
    }
    int started = 0;
    std::string final;
};

// Red, green, blue and white quadrants: a photo whose content survives JPEG.
ImagePtr photo(int w, int h) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] = y < h / 2 ? (x < w / 2 ? 0xffdc1414u : 0xff14c828u)
                                                   : (x < w / 2 ? 0xff1e28d2u : 0xfff5f5f5u);
    return Image::create(w, h, std::move(px), 1.0, ImageOrientation::Up, true);
}

class TpvConnectorFacadeTest : public TpvUITest {
  protected:
    void SetUp() override {
        TpvUITest::SetUp();
        ASSERT_TRUE(server.isRunning());
        tpvlib::TpvSystemInfoManager::instance().setHostUrl(server.baseURL());
        platform::Settings::instance().set("errorLogBaseURL", server.baseURL());
    }
    void TearDown() override {
        TpvAsyncConnectorFacade::setCommonInfoEncoder(nullptr);
        platform::Settings::instance().set("errorLogBaseURL", Value());
        TpvUITest::TearDown();
    }
    bool runUntilEnded(const Recorder& r) {
        return loop().runUntil([&] { return !r.final.empty(); });
    }
    std::string bannerText() const {
        auto label = TpvUIUtils::messageLabel();
        return label && TpvUIUtils::bannerView() ? label->text() : "";
    }

    Server server{Server::kKeepRequests};
};

TEST_F(TpvConnectorFacadeTest, PhotoUploadArrivesAsTheExactMultipartBytes) {
    server.route("POST", "/UploadImage.aspx", Reply::json(R"({"thumbnailImage":{}})"));
    ImagePtr image = photo(64, 48);
    std::optional<Bytes> jpeg = ImageIO::encodeJPEG(*image, 0.8);
    ASSERT_TRUE(jpeg);

    auto d = std::make_shared<Recorder>();
    auto facade = TpvAsyncConnectorFacade::create(d, kUploadImageType);
    facade->uploadImage(image, server.url("/UploadImage.aspx"),
                        Value::dictionary({{"appId", "a1"}, {"moduleId", "模块"}}));
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->final, R"(done {"thumbnailImage":{}} 72)");

    ASSERT_EQ(server.requestCount(), 1u);
    Server::Request r = server.requests()[0];
    std::string expected =
        "--" + B + "\nContent-Disposition: form-data; name=\"appId\"\r\n\r\na1\r\n" + "--" + B +
        "\nContent-Disposition: form-data; name=\"moduleId\"\r\n\r\n模块\r\n" + "--" + B + "\r\n" +
        kPhotoLine + "\r\n\r\n" + text(*jpeg) + "\r\n--" + B + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=" + B);

    // The photo part holds a JPEG of the photo, upright and at its size.
    std::size_t start = r.body.find(kPhotoLine + "\r\n\r\n");
    ASSERT_NE(start, std::string::npos);
    start += kPhotoLine.size() + 4;
    std::size_t end = r.body.rfind("\r\n--" + B + "--\r\n");
    std::string part = r.body.substr(start, end - start);
    ImagePtr back = ImageIO::decode(Bytes(part.begin(), part.end()));
    ASSERT_TRUE(back);
    EXPECT_EQ(ImageIO::sniff(Bytes(part.begin(), part.end())),
              platform::graphics::ImageFormat::JPEG);
    EXPECT_EQ(back->pixelWidth(), 64);
    EXPECT_EQ(back->pixelHeight(), 48);
    EXPECT_NEAR(back->pixel(10, 10).r, 0xdc, 12);
    EXPECT_NEAR(back->pixel(54, 10).g, 0xc8, 12);
    EXPECT_NEAR(back->pixel(10, 40).b, 0xd2, 12);
}

TEST_F(TpvConnectorFacadeTest, BodyBuilderForms) {
    Bytes buffer = bytes("kept:");
    EXPECT_EQ(
        text(TpvAsyncConnectorFacade::assembleContentData(Value::dictionary(), nullptr, buffer)),
        "kept:\r\n--" + B + "--\r\n");
    Bytes one;
    TpvAsyncConnectorFacade::assembleImageContentData(Value::dictionary({{"k", "v"}}), nullptr,
                                                      one);
    EXPECT_EQ(text(one), "--" + B +
                             "\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n\r\n--" + B +
                             "--\r\n");

    Bytes log;
    TpvSyncConnectorFacade::assembleLogData(Value::dictionary({{"k", "v"}}), "a\"b c.log",
                                            bytes(std::string("\x00\x01\n", 3)), log);
    EXPECT_EQ(text(log),
              "--" + B + "\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--" + B +
                  "\nContent-Disposition: form-data; name=\"attach\"; filename=\"a\"b c.log\"\n"
                  "Content-Type: application/octet-stream\n\n" +
                  std::string("\x00\x01\n", 3) + "\n--" + B + "--\n");
}

TEST_F(TpvConnectorFacadeTest, LogUploadsBlockAndReturnTheBodyOnlyOn200) {
    int calls = 0;
    server.route("POST", "/error_upload.php", [&](const Server::Request&) {
        return ++calls < 3 ? Reply::text("200") : Reply::text("busy", 503);
    });
    const Bytes zip = bytes(std::string("PK\x03\x04\x00zip", 8));
    std::optional<Bytes> first, second, third;
    std::thread worker([&] {
        auto facade = TpvSyncConnectorFacade::create();
        first = facade->uploadLogData(
            Value::dictionary({{"action", "error_upload"}, {"plat", "i"}, {"type", "Lorvo"}}), zip,
            "ERRORDEBUG#2013-12-08 09_1.zip");
        second = facade->uploadLog("line one\nline two", "CRASH.log");
        third = facade->uploadLogData(zip, "x.zip");
    });
    worker.join();
    EXPECT_EQ(first, bytes("200"));
    EXPECT_EQ(second, bytes("200"));
    EXPECT_EQ(third, std::nullopt);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    auto field = [](const std::string& k, const std::string& v) {
        return "--" + B + "\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v +
               "\r\n";
    };
    auto filePart = [](const std::string& name, const std::string& content) {
        return "--" + B + "\nContent-Disposition: form-data; name=\"attach\"; filename=\"" + name +
               "\"\nContent-Type: application/octet-stream\n\n" + content + "\n--" + B + "--\n";
    };
    EXPECT_EQ(requests[0].body, field("action", "error_upload") + field("plat", "i") +
                                    field("type", "Lorvo") +
                                    filePart("ERRORDEBUG#2013-12-08 09_1.zip", text(zip)));
    EXPECT_EQ(requests[0].path, "/error_upload.php");
    EXPECT_EQ(requests[0].query, "type=Lorvo&plat=i");
    EXPECT_EQ(requests[0].header("Content-Type"), "multipart/form-data; boundary=" + B);
    EXPECT_EQ(requests[1].body, field("action", "error_upload") + field("plat", "i") +
                                    field("type", "Veltram") +
                                    filePart("CRASH.log", "line one\nline two"));
    EXPECT_EQ(requests[2].body, field("action", "error_upload") + field("plat", "i") +
                                    field("type", "Veltram") + filePart("x.zip", text(zip)));
}

TEST_F(TpvConnectorFacadeTest, MessageUploadUsesTheLineFeedFormOnTheLegacyHost) {
    server.route("POST", "/phone_controller", Reply::text("ok"));
    tpvlib::TpvSystemInfoManager::instance().setUserId(77);
    tpvlib::TpvSystemInfoManager::instance().setCurrentLanguageDesc("zh");
    std::optional<Bytes> reply;
    std::thread worker([&] { reply = TpvSyncConnectorFacade::create()->uploadLog("hello"); });
    worker.join();
    EXPECT_EQ(reply, bytes("ok"));
    ASSERT_EQ(server.requestCount(), 1u);
    Value fields = Value::dictionary({{"action", "log_upload"},
                                      {"plat", "i"},
                                      {"version", "1.1.9"},
                                      {"user_id", "77"},
                                      {"message", "hello"}});
    EXPECT_EQ(server.requests()[0].body, text(tpvlib::TpvConnector::assembleContentData(fields)));
}

TEST_F(TpvConnectorFacadeTest, NamedGetsCarryTheirBannerFlag) {
    server.route("GET", "/gone", Reply::closed());
    using Get = void (TpvAsyncConnectorFacade::*)(const std::string&);
    struct Case {
        const char* name;
        Get get;
        bool banner;
    } cases[] = {
        {"fetchHost", &TpvAsyncConnectorFacade::fetchHost, false},
        {"fetchImage", &TpvAsyncConnectorFacade::fetchImage, false},
        {"fetchNews", &TpvAsyncConnectorFacade::fetchNews, false},
        {"fetchCurrentCity", &TpvAsyncConnectorFacade::fetchCurrentCity, false},
        {"fetchFeeds", &TpvAsyncConnectorFacade::fetchFeeds, false},
        {"fetchQuestions", &TpvAsyncConnectorFacade::fetchQuestions, false},
        {"fetchGetsWithoutAlert", &TpvAsyncConnectorFacade::fetchGetsWithoutAlert, false},
        {"fetchGets", &TpvAsyncConnectorFacade::fetchGets, true},
        {"fetchUserProfile", &TpvAsyncConnectorFacade::fetchUserProfile, true},
        {"fetchUserInfoFromLinkedin", &TpvAsyncConnectorFacade::fetchUserInfoFromLinkedin, true},
        {"confirmBindLinkedin", &TpvAsyncConnectorFacade::confirmBindLinkedin, true},
        {"fetchComments", &TpvAsyncConnectorFacade::fetchComments, true},
        {"likeItem", &TpvAsyncConnectorFacade::likeItem, true},
        {"checkin", &TpvAsyncConnectorFacade::checkin, true},
        {"favoriteItem", &TpvAsyncConnectorFacade::favoriteItem, true},
        {"fetchPlaces", &TpvAsyncConnectorFacade::fetchPlaces, true},
        {"fetchCountries", &TpvAsyncConnectorFacade::fetchCountries, true},
        {"deleteFeeds", &TpvAsyncConnectorFacade::deleteFeeds, true},
        {"deleteComment", &TpvAsyncConnectorFacade::deleteComment, true},
        {"deleteQuestion", &TpvAsyncConnectorFacade::deleteQuestion, true},
        {"fetchLikers", &TpvAsyncConnectorFacade::fetchLikers, true},
        {"fetchCheckedinAlumnus", &TpvAsyncConnectorFacade::fetchCheckedinAlumnus, true},
        {"fetchSNSFriends", &TpvAsyncConnectorFacade::fetchSNSFriends, true},
        {"fetchNearbyGroups", &TpvAsyncConnectorFacade::fetchNearbyGroups, true},
        {"fetchRecommendedItems", &TpvAsyncConnectorFacade::fetchRecommendedItems, true},
        {"fetchNearbyItems", &TpvAsyncConnectorFacade::fetchNearbyItems, true},
        {"fetchAlbumPhoto", &TpvAsyncConnectorFacade::fetchAlbumPhoto, true},
        {"fetchUserMetaData", &TpvAsyncConnectorFacade::fetchUserMetaData, true},
        {"fetchNearbyItemDetail", &TpvAsyncConnectorFacade::fetchNearbyItemDetail, true},
    };
    auto check = [&](const char* name, bool banner, auto send) {
        TpvUIUtils::resetForTesting();
        auto d = std::make_shared<Recorder>();
        auto facade = TpvAsyncConnectorFacade::create(d, 3);
        send(*facade);
        ASSERT_TRUE(runUntilEnded(*d)) << name;
        EXPECT_EQ(d->final, "failed error " + server.url("/gone") + " 3") << name;
        EXPECT_EQ(!bannerText().empty(), banner) << name << " banner: " << bannerText();
    };
    for (const Case& c : cases)
        check(c.name, c.banner,
              [&](TpvAsyncConnectorFacade& f) { (f.*c.get)(server.url("/gone")); });
    for (bool flag : {false, true})
        check("verifyUser", flag,
              [&](TpvAsyncConnectorFacade& f) { f.verifyUser(server.url("/gone"), flag); });
    EXPECT_EQ(server.requestCount(), std::size(cases) + 2);
}

TEST_F(TpvConnectorFacadeTest, EnvelopePostUsesTheInstalledEncoder) {
    server.route("POST", "/UserService/signIn", Reply::json(R"({"code":"200"})"));
    auto d = std::make_shared<Recorder>();
    auto facade = TpvAsyncConnectorFacade::create(d, 1);
    facade->postCommonInfoDic(Value::dictionary({{"loginName", "a"}}),
                              server.url("/UserService/signIn"));
    EXPECT_EQ(d->final, "failed nil " + server.url("/UserService/signIn") + " 1")
        << "nothing to build the envelope with";
    EXPECT_EQ(server.requestCount(), 0u);

    TpvAsyncConnectorFacade::setCommonInfoEncoder([](const Value& special) {
        return Value::dictionary({{"common", "c"}, {"special", special}}).toJSON();
    });
    d = std::make_shared<Recorder>();
    facade = TpvAsyncConnectorFacade::create(d, 1);
    facade->postCommonInfoDic(Value::dictionary({{"loginName", "a"}}),
                              server.url("/UserService/signIn"));
    ASSERT_TRUE(runUntilEnded(*d));
    EXPECT_EQ(d->final, R"(done {"code":"200"} 1)");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"common":"c","special":{"loginName":"a"}})");
    EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/json");
}

TEST_F(TpvConnectorFacadeTest, OlderFormPostsGoToTheLegacyHost) {
    server.route("POST", "/FileUploadServlet", Reply::text("ok"));
    server.route("POST", "/phone_controller", Reply::text("ok"));
    auto& info = tpvlib::TpvSystemInfoManager::instance();
    info.setSessionId("s1");
    info.setUserId(42);
    info.setPersonId("p9");
    info.setCurrentLanguageDesc("en");
    info.setCityId(8);

    auto send = [&](auto call) {
        auto d = std::make_shared<Recorder>();
        auto facade = TpvAsyncConnectorFacade::create(d, 0);
        call(*facade);
        EXPECT_TRUE(runUntilEnded(*d));
        return server.requests().back();
    };
    auto body = [](Value fields, const ImagePtr& image = nullptr) {
        Bytes b;
        TpvAsyncConnectorFacade::assembleContentData(fields, image, b);
        return text(b);
    };

    Server::Request r = send([](auto& f) { f.updateUserNationality(86); });
    EXPECT_EQ(r.path, "/FileUploadServlet");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.body, body(Value::dictionary({{"action", "user_info_update"},
                                              {"plat", "iPhone"},
                                              {"session", "s1"},
                                              {"version", "1.1.9"},
                                              {"user_id", "42"},
                                              {"lang", "en"},
                                              {"country_id", "86"}})));

    // Without a location the post is sent in the person's name and without a place.
    r = send([](auto& f) { f.sendPost("text", "g1", "t1,t2", "pl", "Place", "99", nullptr); });
    Value expected = Value::dictionary({{"action", "submit_post"},
                                        {"plat", "iPhone"},
                                        {"session", "s1"},
                                        {"version", "1.1.9"},
                                        {"user_id", "p9"},
                                        {"group_id", "g1"},
                                        {"city_id", "8"},
                                        {"is_suggest", "0"},
                                        {"locationType", "3"},
                                        {"lang", "en"},
                                        {"tag_ids", "t1,t2"},
                                        {"text", "text"}});
    EXPECT_EQ(r.body, body(expected));
    info.setLatitude(31.5);
    info.setLongitude(121.25);
    ImagePtr image = photo(8, 8);
    r = send([&](auto& f) { f.sendPost("text", "g1", "t1,t2", "pl", "Place", "99", image); });
    expected.set("user_id", "42");
    expected.set("place_id", "pl");
    expected.set("place_address", "Place");
    expected.set("lat", "31.500000");
    expected.set("long", "121.250000");
    EXPECT_EQ(r.body, body(expected, image));

    r = send([](auto& f) { f.sendChat("{\"a\":1}"); });
    EXPECT_EQ(r.path, "/phone_controller");
    EXPECT_EQ(r.query, "action=submit_pr");
    EXPECT_EQ(r.body, body(Value::dictionary({{"ReqContent", "{\"a\":1}"}})));

    // Comments without their id send nothing and report nothing.
    std::size_t before = server.requestCount();
    auto d = std::make_shared<Recorder>();
    auto facade = TpvAsyncConnectorFacade::create(d, 0);
    facade->sendServiceItemComment("nice", "", "b");
    facade->sendBrandComment("nice", "");
    facade->sendServiceProviderComment("nice", "");
    loop().runUntilIdle();
    EXPECT_EQ(d->started, 0);
    EXPECT_TRUE(d->final.empty());
    EXPECT_EQ(server.requestCount(), before);

    r = send([](auto& f) { f.sendServiceItemComment("nice", "i5", "b6"); });
    EXPECT_EQ(r.path, "/phone_controller");
    EXPECT_EQ(r.body, body(Value::dictionary({{"action", "service_comment_submit"},
                                              {"plat", "iPhone"},
                                              {"version", "1.1.9"},
                                              {"user_name", ""},
                                              {"person_id", "p9"},
                                              {"service_id", "i5"},
                                              {"channel_id", "b6"},
                                              {"message", "nice"},
                                              {"locale", "en"}})));
}

}  // namespace
