// The change-password screen, typed into and tapped as a user would: each local rule's message
// (and nothing sent), the request the stand-in server receives (the MD5 digests of the old and
// new passwords in the envelope's special part, with the common part), each reply code's
// outcome, a failed request keeping the texts, and the passwords and their digests never
// reaching the debug log.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Me/ChangePWDViewController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UITextField.h"
#include "testing/DebugLogEntries.h"

using namespace platform::ui;
using application::ChangePWDViewController;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;

namespace {

// RFC 1321's test digests.
constexpr const char* kMD5abc = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kMD5digest = "f96b697d7cb7938d525a2f31aaf161d0";  // "message digest"

class AppChangePasswordTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        application::AppManager::instance().setCommon(
            Value::dictionary({{"userId", "1042"}, {"clientID", "c-7"}}));
        screen = std::make_shared<ChangePWDViewController>(moc);
        push(screen);
    }
    void fill(const std::string& oldText, const std::string& newText, const std::string& repeat) {
        const std::string texts[3] = {oldText, newText, repeat};
        for (int i = 0; i < 3; ++i) {
            ui.clearText(screen->textFields[i]);
            if (!texts[i].empty()) {
                ASSERT_TRUE(ui.typeText(screen->textFields[i], texts[i]));
            }
        }
    }
    std::string alertMessage() const {
        auto alert = ui.topAlert();
        return alert ? alert->message().value_or("") : "";
    }
    bool submitAndWait() {
        ui.tapText("Confirm change");
        return loop().runUntil(
            [&] { return server.requestCount() >= 1 && screen->connDic.empty(); });
    }

    std::shared_ptr<ChangePWDViewController> screen;
};

TEST_F(AppChangePasswordTest, LayoutOfTheForm) {
    EXPECT_EQ(screen->title(), "Change password");
    ASSERT_EQ(screen->textFields.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& f = *screen->textFields[i];
        EXPECT_EQ(f.tag(), i);
        EXPECT_TRUE(f.isSecureTextEntry());
        EXPECT_EQ(f.placeholder(), "Please enter");
        EXPECT_EQ(f.frame().origin, (Point{140, 25 + 45.0 * i}));
    }
    for (const char* label : {"原始密码：", "新密码：", "再次输入密码："})
        EXPECT_TRUE(ui.isTextVisible(label)) << label;
    EXPECT_EQ(screen->commitButton->frame(), Rect(83.5, 185, 153, 48));
}

// "再次输入密码：" is wider than its 120-point column at the titles' 18 points: it is drawn whole,
// in a smaller size, as a title of its size drawn in full at that place would be, not cut.
TEST_F(AppChangePasswordTest, TheLongestTitleIsDrawnWholeInItsColumn) {
    const std::string title = "再次输入密码：";
    std::shared_ptr<UILabel> label;
    for (const auto& v : screen->view()->subviews())
        if (auto l = std::dynamic_pointer_cast<UILabel>(v); l && l->text() == title) label = l;
    ASSERT_TRUE(label);
    const Rect column = label->bounds();
    auto measurer = platform::graphics::TextMeasurer::current();
    const auto font = label->font();
    ASSERT_GT(measurer->measureLine(title, font).width, column.size.width);
    double size = font.pointSize();
    while (measurer->measureLine(title, font.withSize(size)).width > column.size.width) size -= 0.5;
    EXPECT_GE(size, font.pointSize() * 0.8);

    // The same title, whole, at the size that fits, where the column starts.
    auto whole = std::make_shared<UILabel>(column);
    whole->setText(title);
    whole->setFont(font.withSize(size));
    whole->setTextColor(label->textColor());
    whole->setBackgroundColor(UIColor::clear());
    whole->setTextAlignment(TextAlignment::Left);
    auto shown = UIViewRenderer::renderToImage(*label, 2);
    auto expected = UIViewRenderer::renderToImage(*whole, 2);
    ASSERT_TRUE(shown && expected);
    ASSERT_EQ(shown->pixelWidth(), expected->pixelWidth());
    ASSERT_EQ(shown->pixelHeight(), expected->pixelHeight());
    // Where each picture puts its line within the column may differ by a point or so: the
    // pictures are compared at the shift that matches them best.
    const int w = shown->pixelWidth(), h = shown->pixelHeight();
    int inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (expected->pixel(x, y).a > 60) ++inked;
    ASSERT_GT(inked, 100);
    int differing = inked;
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            int count = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int sx = x + dx, sy = y + dy;
                    const int a = sx >= 0 && sx < w && sy >= 0 && sy < h ? shown->pixel(sx, sy).a : 0;
                    if (std::abs(a - int(expected->pixel(x, y).a)) > 60) ++count;
                }
            }
            differing = std::min(differing, count);
        }
    }
    EXPECT_LT(differing, inked / 20) << "of " << inked << " inked pixels";
}

TEST_F(AppChangePasswordTest, LocalRulesAnswerBeforeAnythingIsSent) {
    struct Case {
        const char *oldText, *newText, *repeat, *message;
    } cases[] = {
        {"", "new1", "new2", "您两次输入的密码不一致，请重新输入"},
        {"old", "new1", "new2", "您两次输入的密码不一致，请重新输入"},
        {"", "new1", "new1", "请输入您的原始密码"},
        {"old", "", "new1", "请输入您的新密码"},
        {"same", "same", "", "您输入的新密码和原始密码相同，请重新输入"},
        {"old", "new1", "", "请再次输入您的新密码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldText) + "/" + c.newText + "/" + c.repeat);
        fill(c.oldText, c.newText, c.repeat);
        ui.tapText("Confirm change");
        auto alert = ui.topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), std::optional<std::string>("温馨提示"));
        EXPECT_EQ(alert->message(), std::optional<std::string>(c.message));
        ASSERT_TRUE(ui.pressAlertButton("确定"));
        ui.settle(0.5);
    }
    loop().runUntilIdle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppChangePasswordTest, EachReplyCode) {
    struct Case {
        const char* reply;
        const char* banner;
        const char* alert;
        bool goesBack;
    } cases[] = {
        {R"({"code":"200","content":{}})", "修改成功！", "", true},
        {R"({"code":"425","content":{}})", "", "原始密码不正确", false},
        {R"({"code":"500","content":{}})", "修改失败！", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        tpvlib::TpvUIUtils::resetForTesting();
        server.clearRequests();
        if (nav->topViewController() != screen) push(screen);
        server.route("POST", "/UserService/password", Reply::json(c.reply));
        // The same new password as the old one, repeated, is sent.
        fill("abc", "message digest", "message digest");
        ASSERT_TRUE(submitAndWait());

        const auto request = server.requests().at(0);
        const Value body = Value::fromJSON(request.body).value_or(Value());
        EXPECT_EQ(body["special"]["oldPassword"].stringValue(), kMD5abc);
        EXPECT_EQ(body["special"]["newPassword"].stringValue(), kMD5digest);
        EXPECT_EQ(body["common"]["userId"].stringValue(), "1042");

        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_EQ(alertMessage(), c.alert);
        if (ui.topAlert()) ui.pressAlertButton("确定");
        ui.settle(5);
        EXPECT_EQ(nav->topViewController() != screen, c.goesBack);
        EXPECT_EQ(screen->textFields[0]->text(), "abc");
    }
}

TEST_F(AppChangePasswordTest, SameOldAndNewRepeatedIsSentAndAFailureKeepsTheTexts) {
    server.route("POST", "/UserService/password", Reply::text("busy", 503));
    fill("abc", "abc", "abc");
    ASSERT_TRUE(submitAndWait());
    EXPECT_EQ(bannerText(), "The operation failed. Please try again.");
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(screen->textFields[0]->text(), "abc");
    EXPECT_EQ(screen->textFields[2]->text(), "abc");

    // The failed POST's body went to the debug log, with the digests masked.
    const auto entries = testing::debugLogEntries();
    std::string all;
    for (const auto& e : entries) all += e + "\n";
    EXPECT_NE(all.find("POST method param"), std::string::npos) << all;
    EXPECT_NE(all.find("***"), std::string::npos) << all;
    EXPECT_EQ(all.find(kMD5abc), std::string::npos) << all;
    EXPECT_EQ(all.find("\"abc\""), std::string::npos) << all;
}

}  // namespace
