// The application's utilities: the post-service envelope and its addresses, the reply-value
// guard, link sharing through the chat-sharing SDK stand-in, the password rule, the relative
// time texts, the main window's size questions and the group avatar.

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Utils/CommonUtils.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Strings.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/net/Reachability.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIWindow.h"
#include "testing/HttpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "tpvlib/Network/TpvAsyncConnectorFacade.h"
#include "tpvlib/Network/TpvConnectorDelegate.h"
#include "tpvlib/Utilities/TpvCommonUtils.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommonUtils;
using platform::Date;
using platform::Value;
using platform::WXApi;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::ImagePtr;
using platform::graphics::Rgba8;

namespace {

// Fixture shared by the tests below. The things under test read process-wide state (the chat SDK,
// the application object, the system info, the language and the time zone), so each test starts
// from a known state and gives it back afterwards. The two static helpers turn JSON text, or the
// query of an address, back into a Value, so that tests compare members and don't depend on the
// order or escaping of the text.
class AppCommonUtilsTest : public AppTest {
  protected:
    // The base set-up runs first and the resets follow it. The Chinese language and the Shanghai
    // time zone are fixed here because later tests expect literal texts such as "星期日" and "12/08
    // 09:41", which would change with the machine's own settings.
    void SetUp() override {
        AppTest::SetUp();
        WXApi::reset();
        platform::ui::UIApplication::resetForTesting();
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::setLanguage("zh");
        platform::setLocalTimeZone("Asia/Shanghai");
    }
    // Undoes the shared state in the derived part before the base class tears down its own. The
    // encoder is set through a static call, so one installed during a test would otherwise still
    // shape the posts of the next.
    void TearDown() override {
        tpvlib::TpvAsyncConnectorFacade::setCommonInfoEncoder(nullptr);
        platform::RunLoop::main().reset();
        WXApi::reset();
        platform::ui::UIApplication::resetForTesting();
        tpvlib::TpvSystemInfoManager::instance().reset();
        tpvlib::TpvCommonUtils::clearLanguageBundle();
        AppTest::TearDown();
    }

    // Bad JSON is recorded as a failure but doesn't stop the test: an absent Value comes back and
    // the caller's own comparisons then fail too. ASSERT can't be used here, since it needs a
    // function that returns void.
    static Value envelopeOf(const std::string& json) {
        std::optional<Value> v = Value::fromJSON(json);
        EXPECT_TRUE(v) << json;
        return v.value_or(Value());
    }
    // The envelope carried by an address's ReqContent query value.
    static Value envelopeInURL(const std::string& url) {
        std::size_t at = url.find("?ReqContent=");
        EXPECT_NE(at, std::string::npos) << url;
        // Everything after the marker up to the end of the address is decoded as one value, so
        // this works only while ReqContent is the last query item and its text is fully escaped.
        std::optional<std::string> json =
            platform::strings::percentDecode(url.substr(at + std::string("?ReqContent=").size()));
        EXPECT_TRUE(json) << url;
        return envelopeOf(json.value_or(""));
    }
};

TEST_F(AppCommonUtilsTest, EnvelopeHasEightStringMembersAndEmptyTextForNoParameters) {
    tpvlib::TpvSystemInfoManager::instance().setCurrentLanguageDesc("zh");
    // Only the first two parts of the system version reach the envelope: "7.0.4" is expected as
    // osInfo "7.0".
    platform::Device::setProfile(Value::dictionary({{"systemVersion", "7.0.4"}}));
    auto& manager = application::AppManager::instance();
    // An empty user id and a device token that isn't set must both come out as empty text, so the
    // members are present whatever is known about the user.
    manager.setUserId(std::string());
    manager.setDeviceToken(std::nullopt);

    // An absent value and an empty dictionary both count as "no parameters", and both give
    // "special" as the text "", not as an empty object.
    for (const Value& none : {Value(), Value::dictionary()}) {
        Value env = envelopeOf(CommonUtils::geneJSON(none));
        ASSERT_TRUE(env.isDictionary());
        EXPECT_EQ(env.size(), 2u);
        EXPECT_EQ(env["special"], Value(""));
        const Value& common = env["common"];
        // Comparing the whole dictionary also catches an extra or missing member, which checks of
        // single keys would let through.
        EXPECT_EQ(common, Value::dictionary({{"locale", "zh"},
                                             {"userId", ""},
                                             {"sessionId", ""},
                                             {"version", "1.1.9"},
                                             {"plat", "iPhone"},
                                             {"deviceToken", ""},
                                             {"osInfo", "7.0"},
                                             {"channel", ""}}));
        EXPECT_FALSE(common.contains("clientId"));
    }

    manager.setUserId(std::string("1024"));
    manager.setDeviceToken(std::string("a1b2"));
    // The channel is given as a number but travels as text: 3 becomes "3". In "special", by
    // contrast, the number 2 for pageNo stays a number.
    manager.setReleaseChannelType(3);
    tpvlib::TpvSystemInfoManager::instance().setCurrentLanguageDesc("en");
    std::string json = CommonUtils::geneJSON(Value::dictionary({{"pageNo", 2}}));
    EXPECT_EQ(json.find(' '), std::string::npos) << "compact JSON";
    Value env = envelopeOf(json);
    EXPECT_EQ(env["special"], Value::dictionary({{"pageNo", 2}}));
    EXPECT_EQ(env["common"]["userId"], Value("1024"));
    EXPECT_EQ(env["common"]["deviceToken"], Value("a1b2"));
    EXPECT_EQ(env["common"]["channel"], Value("3"));
    EXPECT_EQ(env["common"]["locale"], Value("en"));
}

// The item type picks both the base address and the path. The three bases differ in host or port,
// so a type sent to the wrong service shows in the prefix. Some types share an address: 10 and 74
// the user profile, 34 and 35 the post attention.
TEST_F(AppCommonUtilsTest, EnvelopeAddressesByItemType) {
    auto& settings = platform::Settings::instance();
    settings.set("appServerBaseURL", "http://app.test:81");
    settings.set("postServiceBaseURL", "http://post.test:82");
    settings.set("chatGroupServiceBaseURL", "http://app.test:5036");
    struct Case {
        int type;
        const char* prefix;
    } cases[] = {
        {10, "http://app.test:81/UserService/UserProfile?ReqContent="},
        {74, "http://app.test:81/UserService/UserProfile?ReqContent="},
        {24, "http://app.test:81/UserService/GetUserNearby?ReqContent="},
        {58, "http://app.test:5036/chatgroupService/GetChatGroupUser?ReqContent="},
        {25, "http://post.test:82/PostService/GetPosts?ReqContent="},
        {29, "http://post.test:82/PostService/deletePostComments?ReqContent="},
        {34, "http://post.test:82/PostService/submitPostAttention?ReqContent="},
        {35, "http://post.test:82/PostService/submitPostAttention?ReqContent="},
        {38, "http://post.test:82/PostService/GetPostComments?ReqContent="},
        {40, "http://post.test:82/PostService/deletePost?ReqContent="},
    };
    Value special = Value::dictionary({{"postId", "p-9"}});
    for (const Case& c : cases) {
        std::string url = CommonUtils::geneJSONUrl(special, c.type);
        EXPECT_TRUE(platform::strings::hasPrefix(url, c.prefix)) << c.type << " " << url;
        EXPECT_EQ(envelopeInURL(url)["special"], special) << c.type;
    }
    // A type without an address gives an empty string, so callers have to expect "" and not an
    // address that lacks its path.
    EXPECT_EQ(CommonUtils::geneJSONUrl(special, 1), "");
}

TEST_F(AppCommonUtilsTest, EnvelopeAddressDropsNullTextAndKeepsReservedCharacters) {
    // The keyword holds characters that would break the query if left raw: "&" would start a
    // second item and "#" a fragment. The literal "%41" must have its own percent sign escaped, or
    // decoding would turn it into "A".
    Value special = Value::dictionary({{"tag", "(null)"}, {"keyword", "a&b=c+d %41#"}});
    std::string url = CommonUtils::geneJSONUrl(special, 25);
    EXPECT_EQ(url.find("(null)"), std::string::npos);
    std::string query = url.substr(url.find('?') + 1);
    EXPECT_EQ(query.find('&'), std::string::npos) << "one query item only";
    EXPECT_EQ(query.find('#'), std::string::npos);
    Value env = envelopeInURL(url);
    EXPECT_EQ(env["special"]["tag"], Value(""));
    EXPECT_EQ(env["special"]["keyword"], Value("a&b=c+d %41#"));
}

TEST_F(AppCommonUtilsTest, EnvelopeAddressBlanksOnlyWholeNullPlaceholdersNeverUserText) {
    // Only a string that equals "(null)" exactly is blanked, at whatever depth it sits in the list
    // or inner dictionary here. "ab(null)cd" keeps its middle, and "(null) " with a trailing space
    // is left alone, so a plain search and replace over the finished JSON would fail this test.
    Value special = Value::dictionary(
        {{"keyword", "ab(null)cd"},
         {"tag", "(null)"},
         {"list", Value::array({"(null)", "x(null)"})},
         {"inner", Value::dictionary({{"name", "(null)"}, {"text", "(null) "}})}});
    Value env = envelopeInURL(CommonUtils::geneJSONUrl(special, 24));
    EXPECT_EQ(env["special"],
              Value::dictionary({{"keyword", "ab(null)cd"},
                                 {"tag", ""},
                                 {"list", Value::array({"", "x(null)"})},
                                 {"inner", Value::dictionary({{"name", ""}, {"text", "(null) "}})}}));
}

TEST_F(AppCommonUtilsTest, ReplyValueGuardTreatsMissingNullAndNullTextAlike) {
    Value reply = *Value::fromJSON(
        R"({"content":{"a":1},"gone":null,"word":"null","upper":"NULL","zero":0,"empty":""})");
    // The guard separates "nothing there" from values that merely look empty: 0 and "" come back
    // as they are. JSON null, the exact lower-case text "null", a key that isn't in the reply and
    // an empty key all come back absent, while "NULL" in capitals is ordinary text.
    struct Case {
        const char* key;
        Value expected;
    } cases[] = {
        {"content", Value::dictionary({{"a", 1}})},
        {"zero", Value(0)},
        {"empty", Value("")},
        {"upper", Value("NULL")},
        {"gone", Value()},
        {"word", Value()},
        {"missing", Value()},
        {"", Value()},
    };
    for (const Case& c : cases) {
        Value got = CommonUtils::validateResult(reply, c.key);
        EXPECT_EQ(got, c.expected) << c.key;
        // Absence is checked on its own as well, so the result doesn't rest on how Value compares
        // an absent value with a JSON null.
        EXPECT_EQ(got.isAbsent(), c.expected.isAbsent()) << c.key;
    }
    // The reply itself may be absent or null, as when nothing usable came back; the guard then
    // answers absent for any key asked here.
    EXPECT_TRUE(CommonUtils::validateResult(Value(), "content").isAbsent());
    EXPECT_TRUE(CommonUtils::validateResult(Value::null(), "content").isAbsent());
    // Three encodings are undone in one call: the entity "&amp;" becomes "&", "%20" becomes a
    // space, and "+" becomes a space as well. No text in gives no text out.
    EXPECT_EQ(CommonUtils::decodeAndReplacePlusForText(std::string("a&amp;b%20c+d")),
              std::optional<std::string>("a&b c d"));
    EXPECT_EQ(CommonUtils::decodeAndReplacePlusForText(std::nullopt), std::nullopt);
}

// Adds a registered and installed chat app to the common fixture, so that share calls succeed and
// the requests they build can be inspected.
class AppShareTest : public AppCommonUtilsTest {
  protected:
    void SetUp() override {
        // Has to come before the registration, because the base set-up resets WXApi and would wipe
        // the app id and the installed flag.
        AppCommonUtilsTest::SetUp();
        WXApi::registerApp("wx0123456789abcdef");
        // A chat app that receives shares, so the requests handed to it can be read.
        WXApi::setInstalled(true);
    }
    // Returns the newest request, or a default one after recording a failure when nothing was
    // sent, so back() isn't called on an empty list. A refused request is recorded too, so a
    // result from here doesn't prove that the share was accepted.
    static platform::SendMessageToWXReq lastRequest() {
        auto sent = WXApi::sentRequests();
        EXPECT_FALSE(sent.empty());
        return sent.empty() ? platform::SendMessageToWXReq{} : sent.back().request;
    }
};

TEST_F(AppShareTest, LinkShareCutsTitleAndDescriptionAndCarriesTheBundlePicture) {
    testing_support::TemporaryFolder bundle;
    ImagePtr icon = Image::filled(Color(0.2, 0.4, 0.6, 1), 40, 40);
    ASSERT_TRUE(platform::graphics::ImageIO::writePNG(*icon, bundle / "icon.png"));
    // The picture is named by file name only and looked up in the main bundle, so the bundle path
    // has to point at the temporary folder before the share.
    platform::Bundle::setMainBundlePath(bundle.path());

    std::string sixty;
    for (int i = 0; i < 20; ++i) sixty += "a中b";  // 60 characters
    // The title limit is 60 characters, counted as characters and not bytes: the 60 here take 100
    // bytes in UTF-8, as "中" needs three. With "z" added there are 61, so the first 60 stay and
    // "..." follows. The description is cut the same way at 32: 33 letters become 32 plus "...".
    EXPECT_TRUE(CommonUtils::shareByWeChat(1, sixty + "z", "icon.png", std::string(33, 'd'),
                                           "http://share.test/x?id=1"));
    platform::SendMessageToWXReq req = lastRequest();
    EXPECT_FALSE(req.bText);
    EXPECT_EQ(req.scene, 1);
    EXPECT_EQ(req.message.title, sixty + "...");
    EXPECT_EQ(req.message.description, std::string(32, 'd') + "...");
    ASSERT_TRUE(req.message.mediaObject);
    EXPECT_EQ(req.message.mediaObject->url, "http://share.test/x?id=1");
    EXPECT_EQ(req.message.mediaObject->extInfo, "");
    ImagePtr thumb = platform::graphics::ImageIO::decode(req.message.thumbData);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixelWidth(), 40);

    // A title of exactly 60 characters is left uncut, and a picture that can't be found doesn't
    // stop the share: it goes out with an empty thumbnail.
    EXPECT_TRUE(CommonUtils::shareByWeChat(0, sixty, "missing.png", "short", "u"));
    req = lastRequest();
    EXPECT_EQ(req.message.title, sixty);
    EXPECT_EQ(req.message.description, "short");
    EXPECT_TRUE(req.message.thumbData.empty());

    // Without the chat app the call returns false, yet the request is still recorded, marked as
    // not accepted.
    WXApi::setInstalled(false);
    EXPECT_FALSE(CommonUtils::shareByWeChat(0, "t", "icon.png", "d", "u"));
    EXPECT_FALSE(WXApi::sentRequests().back().accepted);
}

TEST_F(AppShareTest, PostShareUsesThePostsOwnTitleAndAThumbnailByItsAddress) {
    ImagePtr picture = Image::filled(Color(1, 0.5, 0, 1), 30, 30);
    CommonUtils::SharedPost post{"求购二手设备", std::string(40, 'c'), "http://img.test/t.png"};

    // The second argument is 1, but the request is expected to carry scene 0. This differs from
    // shareByWeChat, where 1 arrives as scene 1.
    EXPECT_TRUE(CommonUtils::sharePostByWeChat(post, 1, "http://post.test/p/1", picture));
    platform::SendMessageToWXReq req = lastRequest();
    EXPECT_EQ(req.message.title, "求购二手设备");
    EXPECT_EQ(req.message.description, std::string(32, 'c') + "...");
    EXPECT_EQ(req.scene, 0);
    EXPECT_EQ(platform::graphics::ImageIO::sniff(req.message.thumbData),
              platform::graphics::ImageFormat::PNG);
    ASSERT_TRUE(req.message.mediaObject);
    EXPECT_EQ(req.message.mediaObject->url, "http://post.test/p/1");
    // Compares length and content together: the link object must carry exactly 102400 zero bytes.
    EXPECT_EQ(req.message.mediaObject->fileData, std::vector<std::uint8_t>(102400, 0));

    // The picture stays the same while the address changes, so it is the ending of the address
    // that decides the thumbnail's format: .png gives PNG, .jpg gives JPEG, and .gif gives no
    // thumbnail at all.
    post.thumbnailImageUrl = "http://img.test/t.jpg";
    CommonUtils::sharePostByWeChat(post, 0, "u", picture);
    EXPECT_EQ(platform::graphics::ImageIO::sniff(lastRequest().message.thumbData),
              platform::graphics::ImageFormat::JPEG);

    post.thumbnailImageUrl = "http://img.test/t.gif";
    CommonUtils::sharePostByWeChat(post, 0, "u", picture);
    EXPECT_TRUE(lastRequest().message.thumbData.empty());

    // A picture whose PNG is 30 KB or more goes without a thumbnail.
    std::vector<std::uint8_t> noise(200 * 200 * 4);
    // Random colour bytes hardly compress: 200 × 200 pixels with three random channels are 120000
    // bytes, far above the limit even as PNG. Every fourth byte is alpha and stays 255, so the
    // picture is opaque. The fixed seed gives the same picture on each run.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = i % 4 == 3 ? 255 : std::uint8_t(random());
    ImagePtr big = Image::fromRGBA(200, 200, noise.data());
    post.thumbnailImageUrl = "http://img.test/t.png";
    CommonUtils::sharePostByWeChat(post, 0, "u", big);
    EXPECT_TRUE(lastRequest().message.thumbData.empty());

    // No title of its own: the post's text names it.
    post.title.clear();
    // The picture may be null as well. The 40 letters of text used as the title stay whole, though
    // the same text as a description would be cut at 32.
    CommonUtils::sharePostByWeChat(post, 0, "u", nullptr);
    EXPECT_EQ(lastRequest().message.title, std::string(40, 'c'));
}

// A picture as a phone camera leaves it, a JPEG: a sky that darkens upwards, a sunlit field
// with grain, a tree line; every pixel differs a little from its neighbours, as in a photo.
ImagePtr photoLikeJpeg(int width, int height, int grain) {
    // Four bytes per pixel. The width is widened before the multiplication so that the product is
    // worked out in size_t and not in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // The standard fixes the output of mt19937 for a given seed, so the grain is the same on every
    // run and the thumbnail sizes expected below stay comparable.
    std::mt19937 random(20261218);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The horizon waves between 34% and 56% of the height (0.45 ± 0.08 ± 0.03), for 600
            // rows between 204 and 336. It therefore never reaches 0 or the full height, and
            // neither division below can divide by zero.
            const double horizon = height * (0.45 + 0.08 * std::sin(x * 0.013) +
                                             0.03 * std::sin(x * 0.071 + 1.3));
            double r, g, b;
            if (y < horizon) {
                // t runs from 0 at the top edge to almost 1 at the horizon, so red climbs from 70
                // towards 160 and blue from 200 towards 240.
                const double t = y / horizon;
                r = 70 + 90 * t, g = 120 + 80 * t, b = 200 + 40 * t;
            } else {
                const double t = (y - horizon) / (height - horizon);
                const double leaves = 30 * std::sin(x * 0.21) * std::sin(y * 0.17);
                r = 60 + 60 * t + leaves, g = 110 + 50 * t + leaves, b = 40 + 20 * t;
            }
            // Gives a whole number from -grain to +grain: with grain 16 the remainder is 0 to 32,
            // less 16. The cast to int comes before the subtraction, because the generator's
            // result is unsigned and would wrap below zero. One value serves all three channels,
            // so the grain changes brightness more than hue.
            const int noise = static_cast<int>(random() % (2 * grain + 1)) - grain;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // Converting a double outside the byte's range is undefined, so the value is clamped
            // first. With grain 16, blue close to the horizon can pass 255, as in 239.9 + 16.
            p[0] = static_cast<std::uint8_t>(std::clamp(r + noise, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + noise, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(b + noise, 0.0, 255.0));
            p[3] = 255;
        }
    }
    ImagePtr raw = Image::fromRGBA(width, height, rgba.data());
    auto camera = platform::graphics::ImageIO::encodeJPEG(*raw, 0.9);
    // Either step can fail, in which case the caller gets a null picture and has to check for it.
    return camera ? platform::graphics::ImageIO::decode(*camera) : nullptr;
}

// A post's photo shared as a link: its JPEG thumbnail goes with the link, within the chat app's
// limit, even where this codec's quality 0.1 alone would make it too big.
TEST_F(AppShareTest, APhotosJpegThumbnailGoesWithThePostWithinItsLimit) {
    // Photos whose thumbnails at quality 0.1 come to some 28 to 33 KB; the last two are over
    // the limit at 0.1 alone.
    struct Case {
        int width, height, grain;
        // Whether quality 0.1 alone reaches the thumbnail limit, which tells which of the two
        // paths the case is meant to cover.
        bool overAtTenth;
    } cases[] = {{800, 600, 16, false}, {1024, 768, 10, true}, {960, 720, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " grain " +
                     std::to_string(c.grain));
        ImagePtr photo = photoLikeJpeg(c.width, c.height, c.grain);
        ASSERT_TRUE(photo);
        const auto atTenth = platform::graphics::ImageIO::encodeJPEG(*photo, 0.1);
        ASSERT_TRUE(atTenth);
        // Checks the test data itself before the share. If the codec began to give other sizes,
        // the cases might all take the same path, and this line would show it instead of letting
        // the test pass for nothing.
        ASSERT_EQ(atTenth->size() >= CommonUtils::kPostThumbLimit, c.overAtTenth)
            << atTenth->size();
        CommonUtils::SharedPost post{"出售仓储设备", "九成新，可议价", "http://img.test/p/9.jpg"};
        EXPECT_TRUE(CommonUtils::sharePostByWeChat(post, 0, "http://post.test/p/9", photo));
        const platform::SendMessageToWXReq req = lastRequest();
        ASSERT_FALSE(req.message.thumbData.empty()) << "quality 0.1 gave " << atTenth->size();
        // The thumbnail must stay strictly below the limit; a size equal to it already counts as
        // too big, in line with the >= used above.
        EXPECT_LT(req.message.thumbData.size(), CommonUtils::kPostThumbLimit);
        // Quality 0.1 where it fits; lower only where it does not.
        if (!c.overAtTenth) {
            // Where 0.1 fits, the bytes must be identical to the test's own encoding, which rules
            // out a needless drop to a lower quality.
            EXPECT_EQ(req.message.thumbData, *atTenth);
        }
        ImagePtr thumb = platform::graphics::ImageIO::decode(req.message.thumbData);
        ASSERT_TRUE(thumb);
        // The full size in pixels is kept, so the thumbnail gets under the limit through its
        // quality and not by being scaled down.
        EXPECT_EQ(thumb->pixelWidth(), c.width);
        EXPECT_EQ(thumb->pixelHeight(), c.height);
    }
}

TEST_F(AppCommonUtilsTest, PasswordRuleAllowsOnlyLettersAndDigits) {
    // Empty and missing text pass the rule, so callers that need a password have to check for that
    // themselves. "密码1" fails although its characters are letters in a wider sense: only the Latin
    // ones and digits count here.
    struct Case {
        std::optional<std::string> text;
        bool valid;
    } cases[] = {{std::string("Abc123xyZ"), true},
                 {std::string(""), true},
                 {std::nullopt, true},
                 {std::string("abc_1"), false},
                 {std::string("ab c"), false},
                 {std::string("密码1"), false},
                 {std::string("x!"), false}};
    std::size_t alerts = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(CommonUtils::passwordFormatIsValidated(c.text), c.valid)
            << c.text.value_or("nil");
        // Alerts stay visible as nobody dismisses them, so the count builds up: each of the four
        // rejected texts must add exactly one, and an accepted text none.
        auto visible = platform::ui::UIAlertView::visibleAlerts();
        if (!c.valid) ++alerts;
        ASSERT_EQ(visible.size(), alerts) << c.text.value_or("nil");
    }
    auto alert = platform::ui::UIAlertView::visibleAlerts().back();
    EXPECT_FALSE(alert->title());
    EXPECT_EQ(alert->message(), tpvlib::TpvTextPool::textForKey("pwdFormatIncorrectMsg"));
    // The literal text is checked next to the pool lookup, since two equally wrong or empty
    // lookups would otherwise agree with each other.
    EXPECT_EQ(alert->message(), std::optional<std::string>("密码只能由字母和数字组成。"));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
}

TEST_F(AppCommonUtilsTest, ChineseRelativeTimeRoundsToTheNearestUnit) {
    platform::Clock::setManual(kNow);
    // The unit is picked from the unrounded distance, then the number is rounded. 86399 seconds
    // are still under a day, so 23.9997 hours give "24小时前", and one second more gives "1天前". 90
    // seconds are 1.5 minutes and round up to 2; 29 seconds round to 0 but keep "前". A distance of
    // exactly 0 counts as the future, "后".
    struct Case {
        double offsetSeconds;  // the moment relative to now
        const char* expected;
    } cases[] = {
        {+2 * 3600, "2小时后"},     {-86399, "24小时前"},
        {-86400, "1天前"},          {-90, "2分钟前"},
        {-29, "0分钟前"},           {+600, "10分钟后"},
        {+3 * 86400, "3天后"},      {0, "0分钟后"},
        {-5 * 3600 - 1, "5小时前"}, {+(23 * 3600 + 59 * 60), "24小时后"},
    };
    for (const Case& c : cases) {
        // The method takes milliseconds since the epoch, while the clock and the offsets are in
        // seconds.
        double ms = (kNow + c.offsetSeconds) * 1000;
        EXPECT_EQ(CommonUtils::getQuantumTimeWithDateFormat(Value(ms)), c.expected)
            << c.offsetSeconds;
        // The same moment given as text must read the same, because the value may arrive as a
        // number or as a string of digits.
        EXPECT_EQ(CommonUtils::getQuantumTimeWithDateFormat(
                      Value(std::to_string(static_cast<long long>(ms)))),
                  c.expected)
            << "as text " << c.offsetSeconds;
    }
}

TEST_F(AppCommonUtilsTest, ElapsedTimeAndDayCounts) {
    platform::Clock::setManual(kNow);
    auto text = [](const char* key) { return tpvlib::TpvTextPool::textForKey(key); };
    // The text key changes with the count: 1 takes the singular "minAgoTitle" or "secAgoTitle",
    // while 3 hours and 7 seconds take the plural keys.
    EXPECT_EQ(CommonUtils::getElapsedTime(Date{kNow - 60}), "1 " + text("minAgoTitle"));
    EXPECT_EQ(CommonUtils::getElapsedTime(Date{kNow - 3 * 3600}), "3 " + text("hoursAgoTitle"));
    EXPECT_EQ(CommonUtils::getElapsedTime(Date{kNow - 7}), "7 " + text("secsAgoTitle"));
    // Two days back is no longer told as elapsed time but as a month and day, in local time.
    EXPECT_EQ(CommonUtils::getElapsedTime(Date{kNow - 2 * 86400}), "12/06");
    // A moment in the future doesn't give a negative count; it reads as one second ago.
    EXPECT_EQ(CommonUtils::getElapsedTime(Date{kNow + 500}), "1 " + text("secAgoTitle"));

    // Day counts are signed and drop the fraction towards zero: three days and five seconds ago is
    // -3, where rounding down would give -4, and five hours ahead is 0.
    EXPECT_EQ(CommonUtils::getElapsedDayCount(Date{kNow + 2 * 86400 + 5}), 2);
    EXPECT_EQ(CommonUtils::getElapsedDayCount(Date{kNow - 3 * 86400 - 5}), -3);
    EXPECT_EQ(CommonUtils::getElapsedDayCount(Date{kNow + 5 * 3600}), 0);

    EXPECT_EQ(CommonUtils::simpleFormatDate(Date{kNow}, true), "12/08 09:41");
    EXPECT_EQ(CommonUtils::simpleFormatDate(Date{kNow}, false), "12/08");
    EXPECT_EQ(CommonUtils::simpleFormatDateWithYear(Date{kNow}, true), "2013-12-08 09:41");
    EXPECT_EQ(CommonUtils::simpleFormatDateWithYear(Date{kNow}, false), "2013-12-08");
    EXPECT_EQ(CommonUtils::datetimeWithFormat("EEEE", Date{kNow}), "星期日");
    EXPECT_EQ(CommonUtils::currentLanguage(), 2);
}

// The least a delegate needs for the size questions: it shares ownership of one window and hands
// it out. Putting another instance in place changes the screen that the utilities see.
class WindowOwner : public platform::ui::UIApplicationDelegate {
  public:
    explicit WindowOwner(std::shared_ptr<platform::ui::UIWindow> w) : window_(std::move(w)) {}
    std::shared_ptr<platform::ui::UIWindow> window() const override { return window_; }

  private:
    std::shared_ptr<platform::ui::UIWindow> window_;
};

TEST_F(AppCommonUtilsTest, ScreenQuestionsReadTheMainWindow) {
    auto& app = platform::ui::UIApplication::sharedApplication();
    // Before a window exists the width is 0, yet the 4-inch question answers true, so layout code
    // that asks too early gets the tall variant.
    EXPECT_TRUE(CommonUtils::screenHeightIs4Inch()) << "no window yet";
    EXPECT_EQ(CommonUtils::screenWidth(), 0);

    app.setDelegate(std::make_shared<WindowOwner>(
        platform::ui::UIWindow::create(platform::graphics::Rect(0, 0, 320, 480))));
    EXPECT_FALSE(CommonUtils::screenHeightIs4Inch());
    EXPECT_EQ(CommonUtils::screenWidth(), 320);
    EXPECT_EQ(CommonUtils::screenHeight(), 480);
    // Only the status bar turns; the window keeps its 320 × 480 rectangle. Width and height are
    // swapped by the utilities, giving 480 × 320.
    app.setStatusBarOrientation(platform::ui::UIInterfaceOrientation::LandscapeLeft);
    EXPECT_TRUE(CommonUtils::currentOrientationIsLandscape());
    EXPECT_EQ(CommonUtils::currentOrientation(), 4);
    EXPECT_EQ(CommonUtils::screenWidth(), 480);
    EXPECT_EQ(CommonUtils::screenHeight(), 320);

    // The status bar isn't turned back before this step, and the window that is 568 high must
    // still be recognised as 4-inch.
    app.setDelegate(std::make_shared<WindowOwner>(
        platform::ui::UIWindow::create(platform::graphics::Rect(0, 0, 320, 568))));
    EXPECT_TRUE(CommonUtils::screenHeightIs4Inch());
}

TEST_F(AppCommonUtilsTest, GroupAvatarTilesUpToNinePictures) {
    // Each picture is one flat colour, so enlarging it to a tile leaves the colour unchanged and a
    // pixel tells which picture landed where. The tenth serves only to go over the limit of nine.
    const Rgba8 colours[] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
                             {128, 0, 0, 255},   {0, 128, 0, 255},   {0, 0, 128, 255},
                             {9, 9, 9, 255}};
    std::vector<CommonUtils::ImageRef> pictures;
    for (const Rgba8& c : colours)
        pictures.push_back(Image::filled(Color(c.r / 255.0, c.g / 255.0, c.b / 255.0, 1), 10, 10));

    // The edges of the allowed range: a single picture comes back itself, not drawn onto a canvas,
    // while none and more than nine both give null.
    EXPECT_EQ(CommonUtils::combineImage({pictures[0]}), pictures[0]);
    EXPECT_EQ(CommonUtils::combineImage({}), nullptr);
    EXPECT_EQ(CommonUtils::combineImage(pictures), nullptr) << "ten pictures";

    struct Case {
        std::size_t count;
        double side;
        // The top left corner of each tile, in the order of the pictures. With side 13 the columns
        // start at 3, 19 and 35, a step of 16 that leaves a gap of 3. A row that isn't full comes
        // first and is centred: five pictures make a row of two starting at 11 and 27, then a row
        // of three.
        std::vector<std::pair<int, int>> corners;
    } cases[] = {
        {2, 18, {{5, 17}, {28, 17}}},
        {3, 18, {{17, 5}, {5, 28}, {28, 28}}},
        {5, 13, {{11, 11}, {27, 11}, {3, 27}, {19, 27}, {35, 27}}},
        {8, 13, {{11, 3}, {27, 3}, {3, 19}, {19, 19}, {35, 19}, {3, 35}, {19, 35}, {35, 35}}},
        {9,
         13,
         {{3, 3}, {19, 3}, {35, 3}, {3, 19}, {19, 19}, {35, 19}, {3, 35}, {19, 35}, {35, 35}}},
    };
    for (const Case& c : cases) {
        std::vector<CommonUtils::ImageRef> some(pictures.begin(), pictures.begin() + c.count);
        CommonUtils::ImageRef avatar = CommonUtils::combineImage(some);
        ASSERT_TRUE(avatar) << c.count;
        EXPECT_EQ(avatar->pixelWidth(), 52);
        EXPECT_EQ(avatar->pixelHeight(), 52);
        for (std::size_t i = 0; i < c.count; ++i) {
            auto [x, y] = c.corners[i];
            // Samples one pixel inside the near corner and, below, one inside the far corner. For
            // side 18 at 5 the tile covers 5 to 22, and the samples sit at 6 and 21. Both must
            // match, so a tile of the wrong size or place is noticed.
            EXPECT_EQ(avatar->pixel(x + 1, y + 1), colours[i]) << c.count << " tile " << i;
            EXPECT_EQ(avatar->pixel(x + int(c.side) - 2, y + int(c.side) - 2), colours[i]);
        }
        EXPECT_EQ(avatar->pixel(0, 0).a, 0) << "background stays transparent";
        EXPECT_EQ(avatar->pixel(51, 51).a, 0);
    }
}

}  // namespace

namespace {

// Records only that the connection ended, however it ended. Failure and cancelling set the flag as
// well, so the wait below stops in those cases too, and the checks on the server then tell whether
// the post arrived.
class Outcome : public tpvlib::TpvConnectorDelegate {
  public:
    void connectStarted(const std::string&, std::int32_t) override {}
    void connectDone(const platform::Bytes&, const std::string&, std::int32_t) override {
        ended = true;
    }
    void connectCancelled(const std::string&, std::int32_t) override { ended = true; }
    void connectFailed(const std::optional<platform::URLError>&, const std::string&,
                       std::int32_t) override {
        ended = true;
    }
    bool ended = false;
};

TEST_F(AppCommonUtilsTest, LaunchedAppPostsThePostServiceEnvelopeAndSharesUnderItsAppId) {
    // The server has to keep its requests, as the body and the header are read after the
    // connection has ended.
    testing::HttpStandInServer server{testing::HttpStandInServer::kKeepRequests};
    server.route("POST", "/PostService/submitPost", testing::HttpStandInServer::Reply::json("{}"));
    platform::Reachability::simulateStatus(platform::Reachability::Status::ViaWiFi);
    // Clears any registration, so the app id found after the launch can only come from the launch
    // itself.
    WXApi::reset();
    auto& app = platform::ui::UIApplication::sharedApplication();
    auto delegate = std::make_shared<application::BaseAppDelegate>();
    app.setDelegate(delegate);
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
    bool launched = app.launch();
    // The echo is turned on again before the launch result is asserted, because a failed ASSERT
    // leaves the test at once and would leave the log silent.
    tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
    ASSERT_TRUE(launched);
    platform::Reachability::useSystemStatus();
    // Set after the launch and still expected in the post, so the envelope must read the user id
    // when it is built and not when the app starts.
    application::AppManager::instance().setUserId(std::string("1024"));

    EXPECT_EQ(WXApi::registeredAppId(), platform::Settings::instance().string("weChatAppId"));
    // The address scheme is the registered app id itself, which is how the chat app returns to
    // this one; an address with another scheme must be refused.
    EXPECT_TRUE(app.deliverOpenURL(WXApi::registeredAppId() + "://platformId=wechat"));
    EXPECT_FALSE(app.deliverOpenURL("other://x"));

    auto outcome = std::make_shared<Outcome>();
    auto facade = tpvlib::TpvAsyncConnectorFacade::create(outcome, 27);
    Value special = Value::dictionary({{"content", "求购"}, {"groupId", 3}});
    // Only the special part is handed over. The common part, with its eight members, has to be
    // added on the way to the server.
    facade->postCommonInfoDic(special, server.url("/PostService/submitPost"));
    // The main run loop has to be driven by hand here, or the delegate's callbacks wouldn't be
    // delivered and the flag would stay false.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome->ended; }));

    ASSERT_EQ(server.requestCount(), 1u);
    // In a POST the envelope is the plain JSON body, so it is parsed directly, without the percent
    // decoding that the address form needs.
    Value env = envelopeOf(server.requests()[0].body);
    EXPECT_EQ(env["special"], special);
    EXPECT_EQ(env["common"]["userId"], Value("1024"));
    EXPECT_EQ(env["common"]["version"], Value("1.1.9"));
    EXPECT_EQ(env["common"].size(), 8u);
    EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/json");
    // The activation's log upload ends inside this test's app home.
    delegate->waitForLogUploads();
    // The database of this app home closes with the app.
    app.terminate();
    platform::ui::UIApplication::resetForTesting();
}

}  // namespace
