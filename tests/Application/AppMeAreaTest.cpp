// The me area driven as a user would: the me screen's header from the offline database and its
// rows (personal card, clear cache, version update), the version reply codes against the
// stand-in server, the update link only ever handed to the opener, the header rebuilt after a
// profile change, the logouts of both screens; the more screen's rows, red dot, footer and
// where each row leads; the contact page; the feedback edit screen and its kept values.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/Widgets/CircleMarkegingApplyWindow.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Controller/Me/ContactUsViewController.h"
#include "Application/Project/Controller/Me/EditViewController.h"
#include "Application/Project/Controller/Me/FeedEdit.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Controller/Me/MoreViewController.h"
#include "Application/Project/Controller/Me/OmtPersonalInfoCell.h"
#include "Application/Project/Controller/Training/DownloadManageViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Device.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using tpvlib::TpvDBConnection;

namespace {

constexpr const char* kUpdateLink =
    "itms-services://?action=download-manifest&url=https://apps.example.com/pelmar.plist";

// The home container as the me area sees it.
class RecordingMeHost : public tpvlib::TpvRootViewController, public MeAreaHost {
  public:
    using TpvRootViewController::TpvRootViewController;
    void selectHomepage() override { calls.push_back("selectHomepage"); }
    void showHomeView() override { calls.push_back("showHomeView"); }
    void clearAllViewController() override { calls.push_back("clearAllViewController"); }
    std::vector<std::string> calls;
};

class LogoutDelegate : public BaseAppDelegate {
  public:
    std::shared_ptr<UIWindow> window() const override { return window_; }
    void logout() override { ++logouts; }
    std::shared_ptr<UIWindow> window_;
    int logouts = 0;
};

// A screen a row leads to, named by what made it.
class Opened : public tpvlib::TpvRootViewController {
  public:
    Opened(std::string what, Context moc)
        : TpvRootViewController(std::move(moc)), what(std::move(what)) {}
    std::string what;
    std::weak_ptr<tpvlib::TpvRootViewController> parent;
    int height = -1;
};

class AppMeAreaTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        delegate = std::make_shared<LogoutDelegate>();
        delegate->window_ = window();
        UIApplication::sharedApplication().setDelegate(delegate);
        host = std::make_shared<RecordingMeHost>(moc);
        CommonMethod::getInstance().setNavigationRootViewController(home);
        CommonMethod::setUpdateOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        MeAreaScreens::personalCard() = [](auto moc, auto parent, int height) {
            auto s = std::make_shared<Opened>("personal card", moc);
            s->parent = parent;
            s->height = height;
            return s;
        };
        MeAreaScreens::downloadManager() = [](auto moc) {
            return std::make_shared<Opened>("download manager", moc);
        };
        MeAreaScreens::feedback() = [] { return std::make_shared<Opened>("feedback", nullptr); };
        datastore::UserBaseInfo member;
        member.userID = 1042;
        member.chName = "王伟";
        member.company = "Pelmar Trading";
        datastore::PelmarDBManager::instance().upinsertUserIntoDB(member, 1);
        AppManager::instance().setUserId("1042");
        AppManager::instance().setUpdateURL(std::nullopt);
        AppManager::instance().setCommon(Value::dictionary({{"userId", "1042"}}));
    }
    void TearDown() override {
        MeAreaScreens::reset();
        CommonMethod::setUpdateOpener({});
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    std::string topOpened() const {
        auto s = std::dynamic_pointer_cast<Opened>(nav->topViewController());
        return s ? s->what : "";
    }
    void backToList(const std::shared_ptr<UIViewController>& list) {
        nav->popToViewController(list, false);
        ui.settle(1);
    }
    // The title and message of the screen's prompt, when it shows on screen as a message popup
    // (never a system alert) with its tag.
    template <class Screen>
    std::string promptText(const Screen& screen, std::int64_t tag) {
        EXPECT_EQ(ui.topAlert(), nullptr);
        const auto& w = screen->promptWindow;
        if (!w) return "";
        EXPECT_EQ(w->type(), CircleMarkegingApplyWindow::kMessageType);
        EXPECT_EQ(w->tag(), tag);
        const std::string title = w->messageLabel()->text();
        const std::string message = w->contentLabel()->text();
        EXPECT_TRUE(ui.isTextVisible(title)) << title;
        EXPECT_TRUE(ui.isTextVisible(message)) << message;
        return title + "|" + message;
    }
    // Taps the prompt's OK ("确定") or Cancel button; the popup lets go and leaves the screen.
    template <class Screen>
    bool answerPrompt(const Screen& screen, const std::string& button) {
        auto w = screen->promptWindow;
        if (!w) return false;
        auto target = button == "确定" ? w->okButton() : w->cancelButton();
        if (target->titleForState(UIControlStateNormal) != button) return false;
        if (ui.tap(target) != target) return false;
        EXPECT_EQ(screen->promptWindow, nullptr);
        ui.settle(CircleMarkegingApplyWindow::kAnimationDuration + 0.05);
        EXPECT_FALSE(ui.isTextVisible(w->contentLabel()->text()));
        return true;
    }
    static int rows(const std::string& table) {
        const std::string sql = "select count(*) from " + table;
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        if (!statement || statement->step() != tpvlib::TpvStatement::kRow) return -1;
        return statement->getInt32(0);
    }

    std::shared_ptr<LogoutDelegate> delegate;
    std::shared_ptr<RecordingMeHost> host;
    std::vector<std::string> opened;
};

TEST_F(AppMeAreaTest, MeScreenShowsTheMemberAndItsRowsLeadWhereTheySay) {
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    for (const char* text :
         {"王伟", "Pelmar Trading", "清空缓存", "版本更新", "退出登录", "版本 V1.1.9"})
        EXPECT_TRUE(ui.isTextVisible(text)) << text;
    EXPECT_EQ(me->tableView->alpha(), 1);
    EXPECT_EQ(me->emptyMessageView, nullptr);
    EXPECT_EQ(me->tableView->rectForRowAtIndexPath({0, 0}).size.height, 110);
    EXPECT_EQ(me->tableView->rectForRowAtIndexPath({1, 1}).size.height, 48);

    ASSERT_TRUE(ui.selectRow(me->tableView, {0, 0}));
    ui.settle(1);
    EXPECT_EQ(topOpened(), "personal card");
    EXPECT_EQ(me->lastSelectedIndexPath, std::optional(NSIndexPath{0, 0}));
    backToList(me);

    // Clear cache, after the question: the folders emptied, the content tables emptied, the
    // member's own tables kept.
    const auto docs = platform::AppHome::documents();
    std::filesystem::create_directories(docs / "image");
    std::filesystem::create_directories(docs / "download" / "course");
    std::ofstream(docs / "image" / "a.jpg") << "jpeg";
    std::ofstream(docs / "download" / "course" / "b.zip") << "zip";
    auto insert = TpvDBConnection::statementWithQuery("insert into infoList default values");
    ASSERT_EQ(insert->step(), tpvlib::TpvStatement::kDone);
    ASSERT_TRUE(ui.selectRow(me->tableView, {1, 0}));
    EXPECT_EQ(promptText(me, 1), "温馨提示|您确定要清空所有缓存吗？");
    EXPECT_FALSE(std::filesystem::is_empty(docs / "image")) << "nothing cleared before OK";
    ASSERT_TRUE(answerPrompt(me, "确定"));
    EXPECT_TRUE(std::filesystem::is_empty(docs / "image"));
    EXPECT_TRUE(std::filesystem::is_empty(docs / "download"));
    EXPECT_EQ(rows("infoList"), 0);
    EXPECT_EQ(rows("user"), 1);
    // Cancelling the question clears nothing.
    std::ofstream(docs / "image" / "c.jpg") << "jpeg";
    ASSERT_TRUE(ui.selectRow(me->tableView, {1, 0}));
    ASSERT_TRUE(answerPrompt(me, "取消"));
    EXPECT_FALSE(std::filesystem::is_empty(docs / "image"));
}

TEST_F(AppMeAreaTest, HeaderRowsDisclosureIndicatorStandsOnBlue) {
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    auto rowOnScreen = [&](NSIndexPath path) {
        return me->tableView->convertRectToView(me->tableView->rectForRowAtIndexPath(path),
                                                nullptr);
    };
    const platform::graphics::Rgba8 blue{54, 120, 181, 255};
    // The strip right of the header's content, above and below its grey chevron.
    const Rect header = rowOnScreen({0, 0});
    for (double y : {header.minY() + 10, header.maxY() - 10, header.midY() - 20}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {header.maxX() - 5, y}), blue, 0));
        EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {header.maxX() - 28, y}), blue, 0));
    }
    // The other rows' indicators stand on the row's own background.
    const Rect row = rowOnScreen({1, 0});
    EXPECT_FALSE(
        testing::near(testing::pixelAtPoint(*shot, {row.maxX() - 5, row.minY() + 5}), blue, 40));
}

// The header row is the member page's header: the default portrait in a 4-point white frame
// with a light shadow under it, the name in system 19 of its dark brown beside it, and the thin
// light line that closes the header; the company under the name in the cell's subtitle grey.
TEST_F(AppMeAreaTest, HeaderRowIsTheMemberPagesFramedHeader) {
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    testing::ScreenShots::captureIfRequested("MeTab_Header");
    auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
    ASSERT_TRUE(shot);
    const Rect row =
        me->tableView->convertRectToView(me->tableView->rectForRowAtIndexPath({0, 0}), nullptr);
    auto at = [&](double x, double y) {
        return testing::pixelAtPoint(*shot, {row.minX() + x, row.minY() + y});
    };
    using platform::graphics::Rgba8;
    const Rgba8 white{255, 255, 255, 255};

    // The frame: each side of the 70-point square at (15, 18) is white.
    for (auto [x, y] : {std::pair{16.5, 53.0}, {83.5, 53.0}, {50.0, 19.5}, {50.0, 86.5}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(testing::near(at(x, y), white, 0));
    }
    // Inside it, the default portrait.
    EXPECT_GT(testing::shownShareOfPicture(*shot, *imageNamed("chat_person_cell_default.png"),
                                           Rect(row.minX() + 15, row.minY() + 18, 70, 70)),
              0.7);
    // The shadow: the line under the frame is darker than the page a little further down.
    const Rgba8 page = at(50, 97);
    const Rgba8 under = at(50, 88.5);
    EXPECT_LT(under.r + 8, page.r) << int(under.r) << " " << int(page.r);

    // The name: its glyphs in the dark brown, none black, in the label's place right of the
    // portrait.
    int brown = 0, black = 0, leftOfName = 0;
    for (double y = 18; y < 43; y += 1) {
        for (double x = 95; x < 200; x += 1) {
            const Rgba8 p = at(x, y);
            if (testing::near(p, Rgba8{0x37, 0x33, 0x2F, 255}, 12)) ++brown;
            if (p.r + p.g + p.b < 3 * 30) ++black;
        }
        for (double x = 88; x < 94; x += 1)
            if (at(x, y).r < 150) ++leftOfName;
    }
    EXPECT_GT(brown, 20);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(leftOfName, 0);
    // The company in the subtitle's grey on the line under the name, and nothing further down
    // to the closing line.
    int company = 0, farther = 0;
    for (double y = 48; y < 68; y += 1)
        for (double x = 95; x < 280; x += 1)
            if (testing::near(at(x, y), Rgba8{0x7D, 0x78, 0x71, 255}, 16)) ++company;
    for (double y = 70; y < 105; y += 1)
        for (double x = 95; x < 280; x += 1)
            if (at(x, y).r < 190) ++farther;
    EXPECT_GT(company, 10);
    EXPECT_EQ(farther, 0);

    // The closing line at y 109, white 0.95, from x 1 across the row; its lower half lies under
    // the cell's half-point bottom line (seen at the scale of 2).
    auto fine = platform::ui::UIViewRenderer::renderScreen(2.0);
    ASSERT_TRUE(fine);
    for (double x : {2.0, 150.0, 280.0}) {
        SCOPED_TRACE(x);
        const Rgba8 line = testing::pixelAtPoint(*fine, {row.minX() + x, row.minY() + 109.25});
        EXPECT_TRUE(testing::near(line, Rgba8{242, 242, 242, 255}, 2))
            << int(line.r) << "," << int(line.g) << "," << int(line.b);
    }
    EXPECT_FALSE(
        testing::near(testing::pixelAtPoint(*fine, {row.minX() + 150, row.minY() + 108.25}),
                      Rgba8{242, 242, 242, 255}, 2));
}

TEST_F(AppMeAreaTest, VersionReplies) {
    struct Case {
        const char* reply;
        const char* prompt;
        std::vector<std::string> openedOnOK;
    } cases[] = {
        {R"({"code":"200","content":{}})", "更新提示|目前已是最新版本!!", {}},
        {R"({"code":"220","content":{"updateUrl":"itms-services://?action=download-manifest&url=https://apps.example.com/pelmar.plist"}})",
         "温馨提示|有新版本发布， 需要更新吗？",
         {kUpdateLink}},
        {R"({"code":"220","content":{}})", "温馨提示|有新版本发布， 需要更新吗？", {}},
        {R"({"code":"500","content":{}})", "", {}},
    };
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        AppManager::instance().setUpdateURL(std::nullopt);
        opened.clear();
        server.clearRequests();
        server.route("GET", "/CommonService/version", Reply::json(c.reply));
        ASSERT_TRUE(ui.selectRow(me->tableView, {1, 1}));
        ASSERT_TRUE(
            loop().runUntil([&] { return server.requestCount() == 1 && me->connDic.empty(); }));
        const auto request = server.requests()[0];
        const Value envelope =
            Value::fromJSON(request.queryValue("ReqContent").value_or("")).value_or(Value());
        EXPECT_TRUE(envelope["special"].isDictionary()) << request.target;
        EXPECT_EQ(envelope["common"]["userId"].stringValue(), "1042");
        EXPECT_EQ(promptText(me, 2), c.prompt);
        if (me->promptWindow) {
            ASSERT_TRUE(answerPrompt(me, "确定"));
        }
        EXPECT_EQ(opened, c.openedOnOK);
        ui.settle(1);
    }
    // With a link from the login reply, the row opens it without asking the server.
    AppManager::instance().setUpdateURL(kUpdateLink);
    opened.clear();
    server.clearRequests();
    ASSERT_TRUE(ui.selectRow(me->tableView, {1, 1}));
    loop().runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{kUpdateLink});
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AppMeAreaTest, HeaderRebuiltAfterAProfileChangeAndLogout) {
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    ASSERT_TRUE(ui.isTextVisible("王伟"));
    datastore::UserBaseInfo member;
    member.userID = 1042;
    member.chName = "王小伟";
    member.company = "Pelmar Trading";
    datastore::PelmarDBManager::instance().upinsertUserIntoDB(member, 2);
    // Hidden behind another screen when the profile changes.
    auto other = std::make_shared<Opened>("other", moc);
    push(other);
    platform::NotificationCenter::defaultCenter().post(MeViewController::kChangeUserNotify);
    EXPECT_TRUE(me->needReLoad);
    backToList(me);
    EXPECT_TRUE(ui.isTextVisible("王小伟"));
    EXPECT_FALSE(me->needReLoad);

    auto& app = AppManager::instance();
    app.setUsername("wangwei");
    app.setPasswd("secret");
    app.setOAUser("ww");
    app.setOAPswd("oa-secret");
    ASSERT_TRUE(ui.tapText("退出登录"));
    EXPECT_EQ(app.passwd(), std::nullopt);
    EXPECT_EQ(app.username(), std::optional<std::string>("wangwei"));
    EXPECT_EQ(app.OAUser(), std::optional<std::string>(""));
    EXPECT_EQ(app.OAPswd(), std::optional<std::string>(""));
    EXPECT_EQ(delegate->logouts, 1);
    EXPECT_EQ(host->calls, (std::vector<std::string>{"showHomeView", "clearAllViewController"}));
}

TEST_F(AppMeAreaTest, MoreScreenRowsDotFooterAndWhereEachLeads) {
    AppManager::instance().setUpdateURL(kUpdateLink);
    auto more = std::make_shared<MoreViewController>(moc, host, 411);
    push(more);
    const std::vector<std::pair<NSIndexPath, std::string>> rows = {{{0, 0}, "个人资料"},
                                                                   {{0, 1}, "下载管理"},
                                                                   {{1, 0}, "清空缓存"},
                                                                   {{1, 1}, "问题反馈"},
                                                                   {{1, 2}, "版本更新"}};
    for (const auto& [path, title] : rows) {
        auto cell = more->moreTable->cellForRowAtIndexPath(path);
        ASSERT_NE(cell, nullptr) << title;
        EXPECT_EQ(cell->textLabel()->text(), title);
        EXPECT_EQ(cell->frame().size.height, 48);
        // Only the update row shows the red dot.
        int dots = 0;
        for (const auto& v : cell->subviews())
            if (auto image = std::dynamic_pointer_cast<UIImageView>(v);
                image && image->frame() == Rect(118, 0, 20, 20))
                ++dots;
        EXPECT_EQ(dots, title == "版本更新" ? 1 : 0) << title;
    }
    EXPECT_FALSE(ui.isTextVisible("联系我们"));
    EXPECT_EQ(more->moreTable->frame().origin.x, 10);
    EXPECT_EQ(more->moreTable->style(), UITableViewStyle::Grouped);
    more->moreTable->scrollToRowAtIndexPath({1, 2}, UITableViewScrollPosition::Top, false);
    ui.layout();
    EXPECT_TRUE(ui.isTextVisible("退出登录"));
    EXPECT_TRUE(ui.isTextVisible("version:1.1.9"));
    more->moreTable->setContentOffset({0, 0});

    ASSERT_TRUE(ui.selectRow(more->moreTable, {0, 0}));
    ui.settle(1);
    EXPECT_EQ(topOpened(), "personal card");
    auto card = std::dynamic_pointer_cast<Opened>(nav->topViewController());
    EXPECT_EQ(card->parent.lock(), host);
    EXPECT_EQ(card->height, 411);
    backToList(more);
    ASSERT_TRUE(ui.selectRow(more->moreTable, {0, 1}));
    ui.settle(1);
    EXPECT_EQ(topOpened(), "download manager");
    backToList(more);
    ASSERT_TRUE(ui.selectRow(more->moreTable, {1, 0}));
    EXPECT_EQ(promptText(more, 1), "温馨提示|您确定要清空所有缓存吗？");
    ASSERT_TRUE(answerPrompt(more, "取消"));
    const auto images = platform::AppHome::documents() / "image";
    std::filesystem::create_directories(images);
    std::ofstream(images / "d.jpg") << "jpeg";
    ASSERT_TRUE(ui.selectRow(more->moreTable, {1, 0}));
    ASSERT_TRUE(answerPrompt(more, "确定"));
    EXPECT_TRUE(std::filesystem::is_empty(images));
    ASSERT_TRUE(ui.selectRow(more->moreTable, {1, 1}));
    ui.settle(1);
    EXPECT_EQ(topOpened(), "feedback");
    backToList(more);
    ASSERT_TRUE(ui.selectRow(more->moreTable, {1, 2}));
    loop().runUntilIdle();
    EXPECT_EQ(opened, std::vector<std::string>{kUpdateLink});
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(more->moreTable->indexPathForSelectedRow());

    // Logout: the password forgotten, the office login kept, the information home shown, and
    // the messaging service logged out by the screen itself.
    auto& app = AppManager::instance();
    app.setPasswd("secret");
    app.setOAUser("ww");
    auto chat = application::iChatInstance::instance();
    chat->setIsInChat(true);
    more->moreTable->scrollToRowAtIndexPath({1, 2}, UITableViewScrollPosition::Top, false);
    ASSERT_TRUE(ui.tapText("退出登录"));
    EXPECT_EQ(app.passwd(), std::nullopt);
    EXPECT_EQ(app.OAUser(), std::optional<std::string>("ww"));
    EXPECT_EQ(delegate->logouts, 1);
    EXPECT_EQ(host->calls, std::vector<std::string>{"selectHomepage"});
    EXPECT_FALSE(chat->isInChat());
}

// The more screen's rows in each system's face, as drawn. Below 7 the table runs to the screen's
// edges and each section is a rounded white card inset from them: left of the card the screen's
// own grey shows, and the row's picture stands well inside the card. From 7 on the table keeps
// its margin and each row is white across the table's whole width.
TEST_F(AppMeAreaTest, MoreScreenRowsAreCardsWithTheirContentInsideInTheOlderFace) {
    struct RestoreProfile {
        ~RestoreProfile() { platform::Device::setProfile(Value()); }
    } restore;
    const platform::graphics::Rgba8 ground{225, 229, 231, 255};
    for (const char* version : {"6.1", "7.0"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        auto more = std::make_shared<MoreViewController>(moc, host, 411);
        push(more);
        ui.settle(1);
        const auto shot = UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        for (const NSIndexPath& path : {NSIndexPath{0, 0}, NSIndexPath{0, 1}, NSIndexPath{1, 1}}) {
            SCOPED_TRACE(path.section * 10 + path.row);
            auto cell = more->moreTable->cellForRowAtIndexPath(path);
            ASSERT_NE(cell, nullptr);
            // The table's row, across the table's width (below 7 the cell is its card).
            const Rect row = more->moreTable->convertRectToView(
                more->moreTable->rectForRowAtIndexPath(path), nullptr);
            // The row's middle band (the first section's top edge can lie under the bar).
            const auto across =
                testing::rowAcross(*shot, Rect(row.minX(), row.midY() - 10, row.size.width, 20));
            ASSERT_GE(across.faceFrom, 0);
            ASSERT_GE(across.inkFrom, 0);
            if (seven) {
                EXPECT_EQ(row.minX(), 10);
                EXPECT_LE(across.faceFrom - row.minX(), 1);
            } else {
                EXPECT_EQ(row.minX(), 0);
                EXPECT_TRUE(testing::near(testing::pixelAtPoint(*shot, {3, row.midY()}), ground, 3));
                EXPECT_GE(across.faceFrom - row.minX(), 8);
                EXPECT_LE(across.faceFrom - row.minX(), 11);
                // The picture stands some 10 points inside the card.
                EXPECT_GE(across.inkFrom - across.faceFrom, 8);
                EXPECT_LE(across.inkFrom - across.faceFrom, 16);
            }
        }
        nav->popViewControllerAnimated(false);
        ui.settle(1);
    }
}

// A notice shown on the more screen's behalf stays up until its OK, then the screen lets go of
// it and it is gone; a notice the screen does not hold is left to its holder.
TEST_F(AppMeAreaTest, MoreScreenLetsGoOfItsNoticeOnOk) {
    auto more = std::make_shared<MoreViewController>(moc, host, 411);
    push(more);
    more->notice = CommonMethod::showAlert(more, "温馨提示", "缓存已清空");
    std::weak_ptr<CustomeAlertView> shown = more->notice;
    ASSERT_TRUE(ui.isTextVisible("缓存已清空"));
    auto ok = more->notice->okButton();
    ASSERT_EQ(ui.tap(ok), ok);
    EXPECT_EQ(more->notice, nullptr);
    EXPECT_TRUE(shown.expired());
    EXPECT_FALSE(ui.isTextVisible("缓存已清空"));

    more->notice = CommonMethod::showAlert(more, "温馨提示", "第三条");
    auto kept = more->notice;
    auto elsewhere = CommonMethod::showAlert(more, "温馨提示", "另一条");
    ASSERT_EQ(ui.tap(elsewhere->okButton()), elsewhere->okButton());
    EXPECT_EQ(more->notice, kept);
    elsewhere.reset();
    ASSERT_EQ(ui.tap(kept->okButton()), kept->okButton());
    EXPECT_EQ(more->notice, nullptr);
    ui.settle(1);
}

// With the launch's makers, the more screen's row "下载管理" opens the download management
// screen itself, on the screen's own context, with its two tabs.
TEST_F(AppMeAreaTest, DownloadRowOpensTheBuiltDownloadManager) {
    MeAreaScreens::reset();
    MeAreaScreens::registerBuiltScreens();
    auto more = std::make_shared<MoreViewController>(moc, host, 411);
    push(more);
    ASSERT_TRUE(ui.selectRow(more->moreTable, {0, 1}));
    ui.settle(1);
    auto downloads =
        std::dynamic_pointer_cast<training::DownloadManageViewController>(nav->topViewController());
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(downloads->MOC, moc);
    EXPECT_EQ(downloads->title(), "下载管理");
    EXPECT_TRUE(ui.isTextVisible("下载中"));
    EXPECT_TRUE(ui.isTextVisible("已下载"));
}

TEST_F(AppMeAreaTest, ContactPageShowsTheClientsTextsOneBelowAnother) {
    platform::Settings::instance().set("contactAddress", "上海市浦东新区世纪大道100号");
    auto contact = std::make_shared<ContactUsViewController>();
    push(contact);
    EXPECT_EQ(contact->title(), "联系我们");
    std::vector<std::shared_ptr<UIView>> labels;
    for (const char* key :
         {"contactName", "contactPhone", "contactAddress", "contactPostcode", "contactSupport"}) {
        auto label = ui.findByText(platform::Settings::instance().string(key));
        ASSERT_NE(label, nullptr) << key;
        labels.push_back(label);
    }
    auto addressTitle = ui.findByText("地址:");
    ASSERT_NE(addressTitle, nullptr);
    auto bottom = [](const std::shared_ptr<UIView>& v) {
        return v->frame().origin.y + v->frame().size.height;
    };
    EXPECT_EQ(labels[1]->frame().origin.y, bottom(labels[0]) + 5);
    EXPECT_EQ(addressTitle->frame().origin.y, bottom(labels[1]) + 5);
    // The address sits beside its title, the postcode below the address, the note 25 lower.
    EXPECT_EQ(labels[2]->frame().origin.x,
              addressTitle->frame().origin.x + addressTitle->frame().size.width);
    EXPECT_EQ(labels[3]->frame().origin.y, bottom(labels[2]) + 5);
    EXPECT_EQ(labels[4]->frame().origin.y, bottom(labels[3]) + 25);
}

TEST_F(AppMeAreaTest, EditScreenKeepsTheValueForTheWholeRun) {
    FeedEdit::shared().setPhone(std::nullopt);
    FeedEdit::shared().setEmail(std::nullopt);
    struct Case {
        bool isPhone;
        const char* title;
        std::string typed;
        bool store;
    } cases[] = {
        {true, "电话编辑", "13800000000", true},
        {false, "邮箱编辑", "ww@example.com", true},
        {true, "电话编辑", "139", false},  // back without storing
        {false, "邮箱编辑", "", true},     // an empty edit stores the empty text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto edit = std::make_shared<EditViewController>();
        edit->setIsPhone(c.isPhone);
        push(edit);
        EXPECT_EQ(edit->title(), c.title);
        EXPECT_EQ(edit->tf->placeholder(), "请输入");
        if (!c.typed.empty()) {
            ASSERT_TRUE(ui.typeText(edit->tf, c.typed));
        }
        if (c.store) {
            ASSERT_TRUE(ui.tapText("OK"));
        } else {
            ASSERT_TRUE(ui.tap(edit->navigationItem()->leftBarButtonItem()->customView()));
        }
        ui.settle(1);
        EXPECT_NE(nav->topViewController(), edit);
    }
    EXPECT_EQ(FeedEdit::shared().phone(), std::optional<std::string>("13800000000"));
    EXPECT_EQ(FeedEdit::shared().email(), std::optional<std::string>(""));
}

TEST_F(AppMeAreaTest, SharingOnWeChatWhereThereIsNoneExplainsAndSendsNothing) {
    platform::WXApi::reset();
    platform::WXApi::registerApp("wx0123456789abcdef");
    auto me = std::make_shared<MeViewController>(moc, host);
    push(me);
    me->shareAndInvite();
    auto sheet = ui.topSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(ui.pressSheetButton("Share on WeChat"));
    auto alert = ui.topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title().value_or("") + "|" + alert->message().value_or(""),
              "|你的iPhone上还没有安装微信,"
              "无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。");
    // Its second button only closes it, as the first does.
    ASSERT_TRUE(ui.pressAlertButton("免费下载微信"));
    ui.settle(1);
    EXPECT_FALSE(ui.topAlert());
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(platform::WXApi::sentRequests().empty());
    EXPECT_EQ(nav->topViewController(), me);
    platform::WXApi::reset();
}

}  // namespace
