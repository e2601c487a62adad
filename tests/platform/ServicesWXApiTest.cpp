// The chat-sharing SDK stand-in: registration, the installed question, the SDK's limits on a
// request, and the open-URL callback.

#include <gtest/gtest.h>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/services/WXApi.h"

using platform::SendMessageToWXReq;
using platform::WXApi;

namespace {

class ServicesWXApiTest : public ::testing::Test {
  protected:
    void SetUp() override { WXApi::reset(); }
    void TearDown() override { WXApi::reset(); }

    static SendMessageToWXReq linkShare() {
        SendMessageToWXReq r;
        r.message.title = "title";
        r.message.description = "description";
        r.message.mediaObject = platform::WXAppExtendObject{"http://x.test/", "", {}};
        return r;
    }
};

TEST_F(ServicesWXApiTest, NothingHereReceivesAShareSoEveryShareIsRefused) {
    // Registered or not, the chat app is absent and no request is accepted.
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_FALSE(WXApi::isWXAppSupportApi());
    EXPECT_FALSE(WXApi::sendReq(linkShare()));
    EXPECT_TRUE(WXApi::registerApp("wxabc"));
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_FALSE(WXApi::sendReq(linkShare()));
    auto sent = WXApi::sentRequests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].accepted);
    EXPECT_FALSE(sent[1].accepted);
}

TEST_F(ServicesWXApiTest, RequestsNeedARegisteredAppAndAnInstalledChatApp) {
    WXApi::setInstalled(true);
    EXPECT_FALSE(WXApi::sendReq(linkShare())) << "not registered";
    EXPECT_FALSE(WXApi::registerApp(""));
    EXPECT_TRUE(WXApi::registerApp("wxabc"));
    EXPECT_EQ(WXApi::registeredAppId(), "wxabc");
    EXPECT_TRUE(WXApi::sendReq(linkShare()));
    WXApi::setInstalled(false);
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_FALSE(WXApi::sendReq(linkShare()));

    auto sent = WXApi::sentRequests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sent[0].accepted);
    EXPECT_TRUE(sent[1].accepted);
    EXPECT_FALSE(sent[2].accepted);
    EXPECT_EQ(sent[1].request.message.title, "title");

    // A reset forgets the declared receiver too.
    WXApi::setInstalled(true);
    WXApi::reset();
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    EXPECT_TRUE(WXApi::sentRequests().empty());
}

TEST_F(ServicesWXApiTest, RequestsBeyondTheLimitsAreRefused) {
    WXApi::registerApp("wxabc");
    WXApi::setInstalled(true);
    struct Case {
        const char* name;
        void (*change)(SendMessageToWXReq&);
        bool accepted;
    } cases[] = {
        {"plain", [](SendMessageToWXReq&) {}, true},
        {"title 512", [](SendMessageToWXReq& r) { r.message.title.assign(512, 't'); }, true},
        {"title 513", [](SendMessageToWXReq& r) { r.message.title.assign(513, 't'); }, false},
        {"description", [](SendMessageToWXReq& r) { r.message.description.assign(1025, 'd'); },
         false},
        {"thumb 32K", [](SendMessageToWXReq& r) { r.message.thumbData.assign(32 * 1024, 1); },
         true},
        {"thumb over", [](SendMessageToWXReq& r) { r.message.thumbData.assign(32 * 1024 + 1, 1); },
         false},
        {"no media", [](SendMessageToWXReq& r) { r.message.mediaObject.reset(); }, false},
        {"empty text", [](SendMessageToWXReq& r) { r.bText = true; }, false},
        {"text",
         [](SendMessageToWXReq& r) {
             r.bText = true;
             r.text = "hi";
         },
         true},
    };
    for (const Case& c : cases) {
        SendMessageToWXReq r = linkShare();
        c.change(r);
        EXPECT_EQ(WXApi::sendReq(r), c.accepted) << c.name;
    }
}

TEST_F(ServicesWXApiTest, ThumbnailsAreEncodedPicturesAndCallbacksNeedTheAppScheme) {
    platform::WXMediaMessage m;
    EXPECT_FALSE(m.setThumbImage(nullptr));
    ASSERT_TRUE(m.setThumbImage(
        platform::graphics::Image::filled(platform::graphics::Color(1, 0, 0, 1), 8, 6)));
    auto back = platform::graphics::ImageIO::decode(m.thumbData);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 8);

    EXPECT_FALSE(WXApi::handleOpenURL("wxabc://pay")) << "nothing registered";
    WXApi::registerApp("wxabc");
    EXPECT_TRUE(WXApi::handleOpenURL("wxabc://platformId=wechat"));
    EXPECT_FALSE(WXApi::handleOpenURL("http://wxabc://"));
    EXPECT_EQ(WXApi::handledURLs(), std::vector<std::string>{"wxabc://platformId=wechat"});
}

}  // namespace
