// The customer-service list and conversation driven as a member would, against the message
// service's stand-in (the sandbox's /Pad/data.aspx on the fixture's server, or replies a case
// sets), the image upload page, a real SQLite store and real picture files: what the screens
// show, what the service received and what the store holds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Block/FrameworkElements/Widgets/BadgeView.h"
#include "Application/Project/Controller/Communication/ChatListCell.h"
#include "Application/Project/Controller/Communication/CommunicatScrollViewController.h"
#include "Application/Project/Controller/Communication/VipChatViewController.h"
#include "Application/Project/Controller/Communication/VipListCell.h"
#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Model/MessageObject.h"
#include "DataStore/Model/QMessageObject.h"
#include "DrawnInk.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/TemporaryFolder.h"
#include "testing/UnreadablePictures.h"
#include "testing/sandbox/SandboxService.h"
#include "tpvlib/Controllers/TpvNavigationController.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::ChatListCell;
using application::CommonMethod;
using application::PushListener;
using application::VipChatViewController;
using application::VipListCell;
using application::VipListViewController;
using platform::Value;
using testing::HttpStandInServer;
using testing::ServiceSamples;

namespace {

constexpr const char* kPicturePath = "/pictures/sample.png";

std::string pngOf(int width, int height) {
    auto image = platform::graphics::Image::filled(platform::graphics::Color::fromRGB8(200, 40, 40),
                                                   width, height);
    auto bytes = platform::graphics::ImageIO::encodePNG(*image);
    return std::string(bytes->begin(), bytes->end());
}

Value serviceEntry(const std::string& id, const std::string& vipId, const std::string& name,
                   const std::string& text, const std::string& image, std::int64_t timeMs,
                   const std::string& voice = "") {
    return Value::dictionary({{"MessageId", id},         {"VipId", vipId},
                              {"VipName", name},         {"HeadImgUrl", ""},
                              {"OpenId", ""},            {"WeiXinId", ""},
                              {"Text", text},            {"ImageUrl", image},
                              {"VideoUrl", ""},          {"VoiceUrl", voice},
                              {"OriUrl", ""},            {"CreateTime", ""},
                              {"LastUpdateTime", ""},    {"timestamp", timeMs},
                              {"MaterialTypeId", 1}});
}

HttpStandInServer::Reply serviceListReply(const std::vector<Value>& entries,
                                          const char* code = "200") {
    Value list = Value::array();
    for (const auto& e : entries) list.append(e);
    return HttpStandInServer::Reply::json(
        Value::dictionary({{"code", code},
                           {"description", ""},
                           {"timestamp", 1797250000000},
                           {"content", Value::dictionary({{"msgList", list}})}})
            .toJSON());
}

class CustomerServiceTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        std::filesystem::create_directories(CommonMethod::getLocalImageFolder());
        auto& settings = platform::Settings::instance();
        settings.set("orderServiceURL", server.url("/Pad/data.aspx"));
        settings.set("imageUploadURL", server.url("/UploadImage.aspx"));
        auto& manager = application::AppManager::instance();
        manager.setUserId(std::string("10001"));
        manager.setCustomerID("C9");
        manager.setVipID(std::string(ServiceSamples::kVipID));
        CommonMethod::getInstance().setNavigationRootViewController(home);
        ChatListCell::resetDownloadAttempts();
        platform::Clock::setManual(1797250000);
        server.route("GET", kPicturePath, HttpStandInServer::Reply::text(pngOf(8, 8), 200,
                                                                         "image/png"));
        PushListener::defaultListener().setListeners({});
        PushListener::defaultListener().addObserver();
    }
    void TearDown() override {
        // No exchange of these screens may outlive the test and report into the next one.
        loop().runUntil(
            [&] {
                for (const auto& screen : nav->viewControllers())
                    if (auto root = std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(screen))
                        if (!root->connDic.empty()) return false;
                return true;
            },
            10);
        // Leaving the screens lets go of them (the chat bridge holds a visible chat screen).
        nav->popToRootViewControllerAnimated(false);
        ui.layout();
        application::iChatInstance::resetForTesting();
        PushListener::defaultListener().removeObserver();
        PushListener::defaultListener().setListeners({});
        nav.reset();
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    void useSandboxService() { testing::addOrderServicePage(server, server.url(kPicturePath)); }

    bool waitFor(const std::function<bool()>& condition) {
        return loop().runUntil(
            [&] {
                ui.layout();
                return condition();
            },
            10);
    }

    std::vector<HttpStandInServer::Request> requestsTo(const std::string& dataType) const {
        std::vector<HttpStandInServer::Request> found;
        for (const auto& r : server.requests())
            if (r.path == "/Pad/data.aspx" && r.queryValue("dataType") == dataType)
                found.push_back(r);
        return found;
    }

    std::shared_ptr<VipListViewController> openList() {
        auto list = std::make_shared<VipListViewController>(moc, home);
        push(list);
        return list;
    }

    std::shared_ptr<VipChatViewController> openChat(const std::string& vipId,
                                                    const std::string& name) {
        datastore::VipObject vip;
        vip.vipId = vipId;
        vip.vipName = name;
        auto chat = VipChatViewController::create(moc, vip, 10001);
        push(chat);
        return chat;
    }

    // The texts of the conversation's bubbles, top down.
    std::vector<std::string> bubbleTexts(VipChatViewController& chat) {
        std::vector<std::string> texts;
        auto table = chat.msgListView();
        for (int row = 0; row < chat.tableViewNumberOfRowsInSection(*table, 0); ++row) {
            auto cell = std::dynamic_pointer_cast<ChatListCell>(chat.tableViewCellForRowAtIndexPath(
                *table, platform::ui::NSIndexPath::indexPathForRow(row, 0)));
            texts.push_back(cell && cell->bubbleLabel()->superview() ? cell->bubbleLabel()->text()
                                                                     : std::string("<no text>"));
        }
        return texts;
    }

    void storeServiceMessages(const std::vector<Value>& entries) {
        server.route("GET", "/Pad/data.aspx", serviceListReply(entries));
        fillStore();
    }
    // The list's request, its answer stored; then back.
    void fillStore() {
        auto list = openList();
        ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() > 0; }));
        nav->popViewControllerAnimated(false);
        ui.layout();
    }

    void pushAlert(const char* alert) {
        platform::NotificationCenter::defaultCenter().post(
            PushListener::kRemoteNotificationName, nullptr,
            Value::dictionary({{"aps", Value::dictionary({{"alert", alert}})}}));
    }

    std::string sentFailedText() const { return tpvlib::TpvTextPool::textForKey("发送失败"); }
};

TEST_F(CustomerServiceTest, TheListAsksForTheNewestPageAndShowsTheCustomersFromTheStore) {
    useSandboxService();
    auto list = openList();
    // Nothing is shown before the answer, whatever the store holds.
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(*list->tableView, 0), 0);
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 2; }));

    auto asked = requestsTo("GetUserMessageList");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query,
              "dataType=GetUserMessageList&customerId=C9&unitId=&userId=10001&timestamp=0&"
              "pageSize=20&displayIndexLast=0");

    EXPECT_TRUE(ui.isTextVisible(ServiceSamples::kFirstCustomerName));
    EXPECT_TRUE(ui.isTextVisible(ServiceSamples::kSecondCustomerName));
    EXPECT_TRUE(ui.isTextVisible("积分可以兑换哪些礼品？"));
    EXPECT_TRUE(ui.isTextVisible("这是我的订单截图，请帮忙查一下。"));
    // Both customers' two messages are unread.
    for (auto& cell : ui.findAll<VipListCell>()) {
        EXPECT_FALSE(cell->badge()->isHidden()) << cell->vipId();
        EXPECT_EQ(cell->badge()->numberLabel()->text(), "2");
    }

    // Coming into view again asks again, with time 0.
    nav->pushViewController(std::make_shared<tpvlib::TpvRootViewController>(moc), false);
    ui.layout();
    nav->popViewControllerAnimated(false);
    ui.layout();
    ASSERT_TRUE(waitFor([&] { return requestsTo("GetUserMessageList").size() == 2; }));
    EXPECT_EQ(requestsTo("GetUserMessageList")[1].queryValue("timestamp"), "0");
}

TEST_F(CustomerServiceTest, AFailedListAnswerShowsTheBannerAndKeepsTheRows) {
    server.route("GET", "/Pad/data.aspx",
                 serviceListReply({serviceEntry("m1", "V7", "赵先生", "在吗", "", 1797240000000)}));
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 1; }));
    server.route("GET", "/Pad/data.aspx", serviceListReply({}, "500"));
    list->hasNewMessage();
    ASSERT_TRUE(waitFor([&] { return requestsTo("GetUserMessageList").size() == 2 && !bannerText().empty(); }));
    loop().runUntilIdle();
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("actionFaildMsg"));
    EXPECT_EQ(list->vipArrays().size(), 1u);
    EXPECT_TRUE(ui.isTextVisible("赵先生"));
}

TEST_F(CustomerServiceTest, ARowPreviewsTheLastMessageByItsContent) {
    server.route(
        "GET", "/Pad/data.aspx",
        serviceListReply(
            {serviceEntry("t", "V1", "文字客户", "最近一条文字", "", 1797240000000),
             serviceEntry("p", "V2", "图片客户", "", "http://127.0.0.1:1/p.png", 1797240000000),
             serviceEntry("v", "V3", "语音客户", "", "", 1797240000000, "http://x/v.amr")}));
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 3; }));
    struct Case {
        const char* name;
        const char* preview;
    } cases[] = {{"文字客户", "最近一条文字"}, {"图片客户", "[图片]"}, {"语音客户", "[语音]"}};
    auto cells = ui.findAll<VipListCell>();
    for (const Case& c : cases) {
        auto cell = std::find_if(cells.begin(), cells.end(), [&](const auto& cell) {
            return cell->titleLabel()->text() == c.name;
        });
        ASSERT_NE(cell, cells.end()) << c.name;
        EXPECT_EQ((*cell)->lastSpeakMemberNameLabel()->text(), c.preview) << c.name;
        EXPECT_FALSE((*cell)->dateLabel()->text().empty()) << c.name;
    }
}

// A row's time stands wholly inside the row, on the name's line (the row's own place for it
// begins above the row's top, where the row cuts it off), and the screen shows it whole.
TEST_F(CustomerServiceTest, EachRowsTimeIsDrawnWhollyInsideTheRow) {
    server.route("GET", "/Pad/data.aspx",
                 serviceListReply({serviceEntry("a", "V1", "文字客户", "在吗", "", 1797240000000),
                                   serviceEntry("b", "V2", "老客户", "谢谢", "", 1390000000000)}));
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 2; }));
    ui.layout();
    const auto shot = platform::ui::UIViewRenderer::renderScreen(2);
    ASSERT_TRUE(shot);
    auto cells = ui.findAll<VipListCell>();
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell->titleLabel()->text());
        auto date = cell->dateLabel();
        ASSERT_FALSE(date->text().empty());
        const auto ink = drawnInkBox(*date);
        ASSERT_TRUE(ink);
        EXPECT_GE(ink->minY(), 0);
        EXPECT_LE(ink->maxY(), cell->bounds().size.height);
        // Level with the name: the time's ink lies within the name's line.
        const auto name = cell->titleLabel()->frame();
        EXPECT_GE(ink->minY(), name.minY());
        EXPECT_LE(ink->maxY(), name.maxY());
        // The screen shows the time's topmost ink, in its own grey.
        const platform::ui::Rect onScreen = cell->convertRectToView(*ink, nullptr);
        int grey = 0;
        for (double x = onScreen.minX(); x < onScreen.maxX(); x += 0.5)
            for (double y = onScreen.minY(); y < onScreen.minY() + 2; y += 0.5) {
                const auto p = testing::pixelAtPoint(*shot, {x, y});
                grey += p.r < 215 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8;
            }
        EXPECT_GT(grey, 0);
    }
}

TEST_F(CustomerServiceTest, TheBadgeShowsTheUnreadCount) {
    auto cell = VipListCell::create("communication_cell_0");
    struct Case {
        int count;
        bool hidden;
        const char* shown;
    } cases[] = {{0, true, ""}, {5, false, "5"}, {120, false, "..."}};
    for (const Case& c : cases) {
        cell->updateMessageCount(c.count);
        EXPECT_EQ(cell->badge()->isHidden(), c.hidden) << c.count;
        if (!c.hidden) {
            EXPECT_EQ(cell->badge()->numberLabel()->text(), c.shown) << c.count;
        }
    }
}

TEST_F(CustomerServiceTest, ARowOpensTheConversationWhichIsMarkedReadOnLeaving) {
    useSandboxService();
    auto list = openList();
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 2; }));
    ASSERT_TRUE(ui.tapText(ServiceSamples::kFirstCustomerName));
    ui.settle(1);
    auto chat = std::dynamic_pointer_cast<VipChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), ServiceSamples::kFirstCustomerName);
    // Opening asks nothing of the service: it shows what the store holds.
    EXPECT_EQ(requestsTo("GetUserMessageList").size(), 1u);
    EXPECT_EQ(bubbleTexts(*chat), (std::vector<std::string>{"您好，我想咨询一下会员积分的兑换规则。",
                                                            "积分可以兑换哪些礼品？"}));
    EXPECT_TRUE(ui.isTextVisible(ServiceSamples::kFirstCustomerName));
    // The mode switch is greyed and does not react.
    ASSERT_TRUE(chat->modeSwitchButton());
    EXPECT_DOUBLE_EQ(chat->modeSwitchButton()->alpha(), 0.5);
    EXPECT_FALSE(chat->modeSwitchButton()->isEnabled());

    auto& db = datastore::PelmarDBManager::instance();
    EXPECT_EQ(db.newMessageCountOfMessageByVip(ServiceSamples::kFirstCustomer), 2);
    nav->popViewControllerAnimated(false);
    ui.layout();
    EXPECT_EQ(db.newMessageCountOfMessageByVip(ServiceSamples::kFirstCustomer), 0);
    EXPECT_EQ(db.newMessageCountOfMessageByVip(ServiceSamples::kSecondCustomer), 2);
}

TEST_F(CustomerServiceTest, ATextIsPostedStoredAndTheCustomersAnswerArrivesWithThePush) {
    useSandboxService();
    fillStore();
    auto chat = openChat(ServiceSamples::kFirstCustomer, ServiceSamples::kFirstCustomerName);
    server.clearRequests();

    ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "可以兑换礼品卡"));
    ASSERT_TRUE(ui.pressReturn());
    // The post's result is known when the return key has been handled.
    EXPECT_EQ(chat->chatContentTextField()->text(), "");
    auto posts = requestsTo("SetUserMessageData");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].query, "dataType=SetUserMessageData&customerId=C9&unitId=&userId=10001&");
    EXPECT_EQ(posts[0].header("Content-Type"), "text/json");
    const Value msg = (*Value::fromJSON(posts[0].body))["msg"];
    EXPECT_EQ(msg.dictionaryEntries()->keys(),
              (std::vector<std::string>{"MessageId", "VipId", "Text", "ImageUrl", "VoiceUrl",
                                        "VideoUrl", "Title", "OriUrl", "ParentMessageId",
                                        "CreateBy", "CreateTime", "LastUpdateBy",
                                        "LastUpdateTime"}));
    EXPECT_EQ(msg["Text"].stringValue(), "可以兑换礼品卡");
    EXPECT_EQ(msg["VipId"].stringValue(), ServiceSamples::kVipID);
    EXPECT_EQ(msg["CreateBy"].stringValue(), ServiceSamples::kVipID);
    EXPECT_EQ(msg["ParentMessageId"].stringValue(), "sample-a-2");
    EXPECT_EQ(msg["MessageId"].stringValue().size(), 32u);
    EXPECT_EQ(msg["ImageUrl"].stringValue(), "");

    // Shown at the bottom as the member's own, stored as a text of the member's.
    auto texts = bubbleTexts(*chat);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "可以兑换礼品卡");
    auto row = tpvlib::TpvDBConnection::statementWithQuery(
        "select materialTypeId, isMyMessage, senderId, receiverId, vipId from message "
        "where messageId = ?");
    row->bindString(msg["MessageId"].stringValue(), 1);
    ASSERT_EQ(row->step(), tpvlib::TpvStatement::kRow);
    EXPECT_EQ(row->getInt32(0), 1);
    EXPECT_EQ(row->getInt32(1), 1);
    EXPECT_EQ(row->getString(2), "10001");
    EXPECT_EQ(row->getString(3), ServiceSamples::kFirstCustomer);
    EXPECT_EQ(row->getString(4), "10001");

    // The service's push: one list request, and the customer's answer shows.
    pushAlert(PushListener::kNewServiceMessageAlert);
    ASSERT_TRUE(waitFor([&] { return bubbleTexts(*chat).size() == 4; }));
    EXPECT_EQ(requestsTo("GetUserMessageList").size(), 1u);
    EXPECT_EQ(requestsTo("GetUserMessageList")[0].queryValue("timestamp"), "0");
    EXPECT_EQ(bubbleTexts(*chat).back(), "收到：可以兑换礼品卡");
}

// The member's own text in the customer service chat is drawn dark grey on the own bubble (the
// picture ordinary chats draw white text on), and reads there: 3:1 or better between the text's
// drawn pixels and the bubble's.
TEST_F(CustomerServiceTest, AnOwnTextReadsOnItsBubble) {
    useSandboxService();
    fillStore();
    auto chat = openChat(ServiceSamples::kFirstCustomer, ServiceSamples::kFirstCustomerName);
    ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "可以兑换礼品卡"));
    ASSERT_TRUE(ui.pressReturn());
    ui.settle(1);
    std::shared_ptr<ChatListCell> own;
    for (const auto& cell : ui.findAll<ChatListCell>(chat->msgListView()))
        if (cell->bubbleLabel()->text() == "可以兑换礼品卡" && ui.isOnScreen(*cell->bubbleLabel()))
            own = cell;
    ASSERT_TRUE(own);
    const auto& label = own->bubbleLabel();
    const auto area = label->convertRectToView(label->bounds(), nullptr);
    auto shot = platform::ui::UIViewRenderer::renderScreen(2);
    ASSERT_TRUE(shot);
    // The bubble's blue where the text lies, and the text's core (its darkest pixel there).
    std::map<std::tuple<int, int, int>, int> blues;
    platform::graphics::Rgba8 darkest{255, 255, 255, 255};
    auto luma = [](const platform::graphics::Rgba8& p) { return p.r * 2 + p.g * 7 + p.b; };
    for (double y = area.minY(); y < area.maxY(); y += 0.5)
        for (double x = area.minX(); x < area.maxX(); x += 0.5) {
            const auto p = testing::pixelAtPoint(*shot, {x, y});
            if (p.b > p.r + 60) ++blues[{p.r, p.g, p.b}];
            if (luma(p) < luma(darkest)) darkest = p;
        }
    ASSERT_FALSE(blues.empty()) << "no bubble under the text";
    const auto ground = std::max_element(blues.begin(), blues.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    const platform::graphics::Rgba8 bubble{static_cast<std::uint8_t>(std::get<0>(ground)),
                                           static_cast<std::uint8_t>(std::get<1>(ground)),
                                           static_cast<std::uint8_t>(std::get<2>(ground)), 255};
    EXPECT_TRUE(std::abs(darkest.r - darkest.b) < 16) << "the text is grey";
    EXPECT_GE(testing::contrastRatio(bubble, darkest), 3.0)
        << int(bubble.r) << "," << int(bubble.g) << "," << int(bubble.b) << " vs "
        << int(darkest.r) << "," << int(darkest.g) << "," << int(darkest.b);
}

TEST_F(CustomerServiceTest, APostThatIsNotAcceptedShowsOneBannerAndStoresNothing) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "在吗", "", 1797240000000)});
    struct Case {
        const char* name;
        std::optional<HttpStandInServer::Reply> reply;  // none: no VIP id of the member's
        bool posted;
    } cases[] = {
        {"refused", HttpStandInServer::Reply::json("{\"Code\":\"500\"}"), true},
        {"lower-case code", HttpStandInServer::Reply::json("{\"code\":\"200\"}"), true},
        {"not JSON", HttpStandInServer::Reply::text("OK"), true},
        {"server error", HttpStandInServer::Reply::empty(503), true},
        {"no VIP id", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tpvlib::TpvUIUtils::resetForTesting();
        application::AppManager::instance().setVipID(
            c.reply ? std::optional<std::string>(ServiceSamples::kVipID) : std::nullopt);
        if (c.reply) server.route("POST", "/Pad/data.aspx", *c.reply);
        server.clearRequests();
        auto chat = openChat("V7", "赵先生");
        ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "稍等"));
        ui.pressReturn();
        EXPECT_EQ(requestsTo("SetUserMessageData").size(), c.posted ? 1u : 0u);
        EXPECT_EQ(chat->chatContentTextField()->text(), "稍等");
        EXPECT_EQ(bannerText(), sentFailedText());
        EXPECT_EQ(bubbleTexts(*chat), std::vector<std::string>{"在吗"});
        EXPECT_FALSE(chat->isPosting());
        nav->popViewControllerAnimated(false);
        ui.layout();
    }
}

TEST_F(CustomerServiceTest, APickedPictureIsUploadedThenPostedAndShownFromTheImageFolder) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "请发一张照片", "", 1797240000000)});
    server.route("POST", "/Pad/data.aspx", HttpStandInServer::Reply::json("{\"Code\":\"200\"}"));
    const std::string original = server.url("/uploads/original.jpg");
    server.route(
        "POST", "/UploadImage.aspx",
        HttpStandInServer::Reply::json(
            Value::dictionary(
                {{"code", "200"},
                 {"thumbnailImage", Value::dictionary({{"imageUrl", server.url("/t.jpg")},
                                                       {"width", 70},
                                                       {"height", 25}})},
                 {"middleImage", Value::dictionary({{"imageUrl", server.url("/m.jpg")},
                                                    {"width", 140},
                                                    {"height", 50}})},
                 {"originalImage", Value::dictionary({{"imageUrl", original},
                                                      {"width", 280},
                                                      {"height", 100}})}})
                .toJSON()));
    auto chat = openChat("V7", "赵先生");
    auto picker = platform::ui::UIImagePickerController::create();
    picker->setDelegate(chat->imagePickerDelegate());
    chat->presentModalViewController(picker, false);
    ui.layout();
    auto photo = platform::graphics::Image::filled(platform::graphics::Color::fromRGB8(10, 90, 200),
                                                   280, 100);
    picker->pick(photo, "assets-library://asset/asset.JPG?id=1&ext=JPG");
    ui.settle(1);  // the picker slides away
    ASSERT_TRUE(waitFor([&] { return requestsTo("SetUserMessageData").size() == 1; }));

    auto uploads = server.requests();
    auto upload = std::find_if(uploads.begin(), uploads.end(),
                               [](const auto& r) { return r.path == "/UploadImage.aspx"; });
    ASSERT_NE(upload, uploads.end());
    EXPECT_NE(upload->body.find("name=\"appId\"\r\n\r\nOSTRA_LEAGUE"), std::string::npos);
    EXPECT_NE(upload->body.find("name=\"moduleId\"\r\n\r\nUSER_MOD_ID"), std::string::npos);
    const Value msg = (*Value::fromJSON(requestsTo("SetUserMessageData")[0].body))["msg"];
    EXPECT_EQ(msg["ImageUrl"].stringValue(), original);
    EXPECT_EQ(msg["Text"].stringValue(), "");

    // Stored as the member's picture under its local name, and written into the image folder.
    const std::string name = chat->imageName;
    EXPECT_EQ(name, "asset_JPG?id=1&ext=JPG_10001");
    auto row = tpvlib::TpvDBConnection::statementWithQuery(
        "select materialTypeId, imageUrl from message where isMyMessage = 1");
    ASSERT_EQ(row->step(), tpvlib::TpvStatement::kRow);
    EXPECT_EQ(row->getInt32(0), 2);
    EXPECT_EQ(row->getString(1), name);
    const std::string file = CommonMethod::getLocalImageFolder() + "/" + name;
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file); }));

    // The row shows the picture 70 by 25 (a 280 x 100 picture), the row 61 + 25 high.
    ASSERT_TRUE(waitFor([&] {
        auto cell = std::dynamic_pointer_cast<ChatListCell>(chat->tableViewCellForRowAtIndexPath(
            *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(1, 0)));
        return cell && cell->image();
    }));
    chat->refreshMsgList(true);
    ui.layout();
    auto cell = std::dynamic_pointer_cast<ChatListCell>(
        chat->msgListView()->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->pictureView()->frame(), platform::ui::Rect(10, 19, 70, 25));
    EXPECT_EQ(chat->tableViewHeightForRowAtIndexPath(
                  *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(1, 0)),
              86.0);

    // Tapping the picture opens the picture viewer.
    ui.tap(cell->bubbleImageBtn());
    ui.settle(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<application::CommunicatScrollViewController>(
        nav->topViewController()));
}

// A chosen file that holds no picture that can be read is told with the failure banner; nothing
// is uploaded, posted or stored.
TEST_F(CustomerServiceTest, AnUnreadableFileChosenShowsTheFailureBannerAndPostsNothing) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "请发一张照片", "", 1797240000000)});
    testing_support::TemporaryFolder album;
    const auto files = testing::writeUnreadablePictures(album.path());
    ASSERT_EQ(files.size(), 3u);
    auto chat = openChat("V7", "赵先生");
    const std::size_t requests = server.requestCount();
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        auto picker = platform::ui::UIImagePickerController::create();
        picker->setDelegate(chat->imagePickerDelegate());
        chat->presentModalViewController(picker, false);
        ui.layout();
        testing::chooseFile(picker, file.path);
        ui.settle(1);  // the picker slides away
        EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("loadImageFailedMsg"));
        EXPECT_FALSE(chat->presentedViewController());
        EXPECT_EQ(server.requestCount(), requests) << "nothing uploaded or posted";
        EXPECT_FALSE(chat->isPosting());
        auto mine = tpvlib::TpvDBConnection::statementWithQuery(
            "select count(*) from message where isMyMessage = 1");
        ASSERT_EQ(mine->step(), tpvlib::TpvStatement::kRow);
        EXPECT_EQ(mine->getInt32(0), 0);
        ui.settle(10);  // the banner goes
    }
}

TEST_F(CustomerServiceTest, OnlyWebAddressesAndTheMembersOwnPlainNamesLeadToPictures) {
    const std::string folder = CommonMethod::getLocalImageFolder();
    {
        std::ofstream(folder + "/secret.png", std::ios::binary) << pngOf(4, 4);
        std::ofstream(folder + "/mine.jpg", std::ios::binary) << pngOf(4, 4);
    }
    auto message = [](const std::string& sender, const std::string& url) {
        auto m = std::make_shared<datastore::QMessageObject>();
        m->setType(vocen::VocenMessage::kTypeBigImage);
        m->setImageUrl(url);
        m->setSenderID(sender);
        return m;
    };
    const std::string web = "http://127.0.0.1:1/a/b.png";
    const std::string local = *CommonMethod::getLocalDownloadFileName(Value(web), "");
    struct Case {
        const char* sender;
        std::string url;
        std::optional<std::string> path;
        bool remote;
    } cases[] = {
        {"V7", web, local, true},
        {"V7", "https://127.0.0.1:1/c.png",
         CommonMethod::getLocalDownloadFileName(Value("https://127.0.0.1:1/c.png"), ""), true},
        {"V7", "secret.png", std::nullopt, false},
        {"V7", "../../etc/passwd", std::nullopt, false},
        {"V7", "file:///etc/passwd", std::nullopt, false},
        {"10001", "mine.jpg", folder + "/mine.jpg", false},
        {"10001", "../secret.png", std::nullopt, false},
        {"10001", "sub/mine.jpg", std::nullopt, false},
        {"10001", "sub\\mine.jpg", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " " + c.url);
        auto source = ChatListCell::pictureSourceOf(*message(c.sender, c.url));
        ASSERT_EQ(source.has_value(), c.path.has_value());
        if (!source) continue;
        EXPECT_EQ(source->localPath, *c.path);
        EXPECT_EQ(source->remoteURL.has_value(), c.remote);
        EXPECT_EQ(std::filesystem::path(source->localPath).parent_path(), folder);
    }

    // A customer's message naming a local file shows no picture and fetches nothing.
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "", "secret.png", 1797240000000),
                          serviceEntry("m2", "V7", "赵先生", "", "../secret.png", 1797240060000)});
    server.clearRequests();
    auto chat = openChat("V7", "赵先生");
    for (int row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<ChatListCell>(chat->tableViewCellForRowAtIndexPath(
            *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->image());
        EXPECT_EQ(chat->tableViewHeightForRowAtIndexPath(
                      *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(row, 0)),
                  85.0);
    }
    loop().runUntilIdle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(CustomerServiceTest, AReceivedPictureIsDownloadedOnceAndShownAtTheNextLayout) {
    const std::string url = server.url(kPicturePath);
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "", url, 1797240000000)});
    server.clearRequests();
    auto chat = openChat("V7", "赵先生");
    auto cellAt0 = [&] {
        return std::dynamic_pointer_cast<ChatListCell>(chat->tableViewCellForRowAtIndexPath(
            *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(0, 0)));
    };
    // Laid out again and again while the download runs: one download.
    for (int i = 0; i < 4; ++i) chat->refreshMsgList(false);
    const std::string file = *CommonMethod::getLocalDownloadFileName(Value(url), "");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(file); }));
    EXPECT_EQ(server.requestCount(), 1u);
    chat->refreshMsgList(false);
    auto cell = cellAt0();
    ASSERT_TRUE(cell->image());
    // Re-layout piles nothing up.
    const auto views = cell->popView()->subviews().size();
    for (int i = 0; i < 3; ++i) chat->refreshMsgList(false);
    EXPECT_EQ(cellAt0()->popView()->subviews().size(), views);
    EXPECT_EQ(cellAt0()->contentView()->subviews().size(), cell->contentView()->subviews().size());
}

TEST_F(CustomerServiceTest, AMissingPictureIsTriedAFewTimesAtMost) {
    server.route("GET", "/gone.png", HttpStandInServer::Reply::empty(404));
    const std::string url = server.url("/gone.png");
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "", url, 1797240000000)});
    server.clearRequests();
    auto chat = openChat("V7", "赵先生");
    // The list is drawn again and again while the attempts fail, until three have failed.
    ASSERT_TRUE(waitFor([&] {
        chat->refreshMsgList(false);
        return server.requestCount() >= 3 && !ChatListCell::isDownloadingPicture(url);
    }));
    // No drawing starts a fourth.
    for (int i = 0; i < 4; ++i) {
        chat->refreshMsgList(false);
        EXPECT_FALSE(ChatListCell::isDownloadingPicture(url));
        loop().runUntilIdle();
    }
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(CustomerServiceTest, TimeHeadersFollowTenMinuteGapsInListOrder) {
    const std::int64_t t = 1797240000000;
    storeServiceMessages({serviceEntry("m0", "V7", "赵先生", "一", "", t),
                          serviceEntry("m1", "V7", "赵先生", "二", "", t + 5 * 60000),
                          serviceEntry("m2", "V7", "赵先生", "三", "", t + 9 * 60000),
                          serviceEntry("m3", "V7", "赵先生", "四", "", t + 20 * 60000)});
    auto chat = openChat("V7", "赵先生");
    const std::vector<bool> expected{true, true, false, true};
    for (int pass = 0; pass < 2; ++pass) {
        // Asked bottom up the second time: the headers stay.
        for (int i = 0; i < 4; ++i) {
            const int row = pass == 0 ? i : 3 - i;
            auto cell = std::dynamic_pointer_cast<ChatListCell>(chat->tableViewCellForRowAtIndexPath(
                *chat->msgListView(), platform::ui::NSIndexPath::indexPathForRow(row, 0)));
            EXPECT_EQ(cell->dateLabel()->superview() != nullptr, expected[row]) << row;
        }
    }
}

TEST_F(CustomerServiceTest, ARefreshForgetsThePlayingRowAndAnEmptyConversationSaysSo) {
    // A customer with nothing stored: the list's empty message, not a blank screen.
    openChat("V404", "无消息客户");
    ui.settle(0.5);
    EXPECT_TRUE(ui.find<application::EmptyMessageView>());
    nav->popViewControllerAnimated(false);
    ui.layout();

    const std::int64_t t = 1797240000000;
    const std::string voiceURL = "http://127.0.0.1:1/v.amr";
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "", "", t, voiceURL),
                          serviceEntry("m2", "V7", "赵先生", "", "", t + 60000, voiceURL)});
    auto chat = openChat("V7", "赵先生");
    ui.settle(0.5);
    EXPECT_FALSE(ui.find<application::EmptyMessageView>());
    EXPECT_DOUBLE_EQ(chat->msgListView()->alpha(), 1.0);
    ASSERT_EQ(chat->tableViewNumberOfRowsInSection(*chat->msgListView(), 0), 2);
    auto rowAt = [&](int r) {
        return std::dynamic_pointer_cast<application::IChatListViewCell>(
            chat->msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    };

    // The kit reports that the voice of the second row plays: that row animates.
    chat->currentClickIndex = 1;
    chat->onPlayStart();
    ASSERT_EQ(chat->playingIndex, 1);
    auto playing = rowAt(1);
    ASSERT_TRUE(playing && playing->voiceIconTimer());

    // The service's push brings an earlier message: the rows move down by one, and the
    // refresh forgets the playing row, so what the playback reports next lands on no row.
    server.route(
        "GET", "/Pad/data.aspx",
        serviceListReply({serviceEntry("m0", "V7", "赵先生", "更早的一条", "", t - 60000),
                          serviceEntry("m1", "V7", "赵先生", "", "", t, voiceURL),
                          serviceEntry("m2", "V7", "赵先生", "", "", t + 60000, voiceURL)}));
    pushAlert("你有一条新客服消息");
    ASSERT_TRUE(waitFor(
        [&] { return chat->tableViewNumberOfRowsInSection(*chat->msgListView(), 0) == 3; }));
    EXPECT_EQ(chat->playingIndex, -1);
    EXPECT_EQ(chat->currentClickIndex, -2);
    EXPECT_TRUE(chat->downloadingCell.empty());
    EXPECT_FALSE(playing->voiceIconTimer()) << "the animation stops with the refresh";
    chat->onPlaying(5000);
    ui.layout();
    // (The screen writes the length through the bubble row's label of its base class.)
    for (int r = 0; r < 3; ++r) {
        auto cell = rowAt(r);
        ASSERT_TRUE(cell);
        EXPECT_NE(cell->secbubbleLabel()->text(), "5''") << r;
    }
}

// Rows that the service's push moves down show their new message's own state: a picture row
// shown for another picture shows that picture (downloaded for it), and a row whose voice was
// played shows the unplayed mark for the unheard voice it now holds.
TEST_F(CustomerServiceTest, ARowShownForAnotherMessageShowsThatMessagesPictureAndPlayedState) {
    using platform::graphics::Color;
    auto png = [](Color colour) {
        auto bytes = platform::graphics::ImageIO::encodePNG(
            *platform::graphics::Image::filled(colour, 120, 80));
        return std::string(bytes->begin(), bytes->end());
    };
    server.route(
        "GET", "/pictures/red.png",
        HttpStandInServer::Reply::text(png(Color::fromRGB8(220, 30, 30)), 200, "image/png"));
    server.route(
        "GET", "/pictures/blue.png",
        HttpStandInServer::Reply::text(png(Color::fromRGB8(30, 30, 220)), 200, "image/png"));
    const std::string red = server.url("/pictures/red.png");
    const std::string blue = server.url("/pictures/blue.png");
    const std::string voiceURL = "http://127.0.0.1:1/v.amr";
    const std::int64_t t = 1797240000000;
    const std::vector<Value> later{
        serviceEntry("m2", "V7", "赵先生", "", red, t + 2 * 60000),
        serviceEntry("m3", "V7", "赵先生", "", "", t + 3 * 60000, voiceURL),
        serviceEntry("m4", "V7", "赵先生", "", "", t + 4 * 60000, voiceURL)};
    storeServiceMessages(later);
    auto chat = openChat("V7", "赵先生");
    auto rowAt = [&](int r) {
        return std::dynamic_pointer_cast<ChatListCell>(chat->msgListView()->cellForRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    };
    auto fileOf = [](const std::string& url) {
        return *CommonMethod::getLocalDownloadFileName(Value(url), "");
    };
    // The colour drawn in the middle of a row's picture.
    auto pictureColour = [&](ChatListCell& cell) {
        auto view = cell.pictureView();
        const auto r = view->convertRectToView(view->bounds(), nullptr);
        auto shot = platform::ui::UIViewRenderer::renderScreen(1.0);
        return shot->pixel(static_cast<int>(r.midX()), static_cast<int>(r.midY()));
    };
    auto isRed = [](platform::graphics::Rgba8 p) { return p.r > 180 && p.g < 80 && p.b < 80; };
    auto isBlue = [](platform::graphics::Rgba8 p) { return p.b > 180 && p.r < 80 && p.g < 80; };
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(fileOf(red)); }));
    chat->refreshMsgList(false);
    ui.settle(0.5);
    auto picture = rowAt(0);
    ASSERT_TRUE(picture && picture->image());
    EXPECT_TRUE(isRed(pictureColour(*picture)));
    // The member listens to the last voice: its row loses the mark.
    chat->currentClickIndex = 2;
    chat->onPlayStart();
    chat->onPlayStop();
    ui.layout();
    auto played = rowAt(2);
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->isPlayed());
    EXPECT_FALSE(played->isListenImage()->superview());
    EXPECT_TRUE(rowAt(1)->isListenImage()->superview());
    // Read again from the store, the same messages keep their rows' state.
    chat->refreshMsgList(false);
    ui.layout();
    EXPECT_FALSE(rowAt(2)->isListenImage()->superview());
    EXPECT_EQ(rowAt(0)->image(), picture->image());

    // The push brings an earlier picture: every row moves down by one.
    server.route("GET", "/Pad/data.aspx",
                 serviceListReply({serviceEntry("m1", "V7", "赵先生", "", blue, t + 60000),
                                   later[0], later[1], later[2]}));
    pushAlert("你有一条新客服消息");
    ASSERT_TRUE(waitFor(
        [&] { return chat->tableViewNumberOfRowsInSection(*chat->msgListView(), 0) == 4; }));
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(fileOf(blue)); }));
    chat->refreshMsgList(false);
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("CustomerService_RowsMovedDown");

    // The first row is the same row object, now with the blue picture.
    ASSERT_EQ(rowAt(0), picture);
    ASSERT_TRUE(picture->image());
    EXPECT_TRUE(isBlue(pictureColour(*picture)));
    // The second, which showed a voice, shows the red picture and no mark.
    ASSERT_TRUE(rowAt(1)->pictureView()->superview());
    EXPECT_TRUE(isRed(pictureColour(*rowAt(1))));
    EXPECT_FALSE(rowAt(1)->isListenImage()->superview());
    // The row of the played voice now holds the unheard one: the mark is back.
    ASSERT_EQ(rowAt(2), played);
    EXPECT_FALSE(played->isPlayed());
    EXPECT_EQ(played->isListenImage()->superview(), played->contentView());
    EXPECT_FALSE(played->pictureView()->superview());

    // Shown again for the same messages, the rows keep what they loaded.
    const auto loaded = picture->image();
    chat->refreshMsgList(false);
    ui.layout();
    EXPECT_EQ(rowAt(0)->image(), loaded);
}

// The conversation has no voice mode: its switch is greyed, and neither a tap nor a long press
// on it changes the bar or offers the voice changer.
TEST_F(CustomerServiceTest, TheGreyedModeSwitchDoesNothingALongPressIncluded) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "在吗", "", 1797240000000)});
    auto chat = openChat("V7", "赵先生");
    ui.settle(0.5);
    auto toggle = chat->changeModeButton();
    ASSERT_TRUE(toggle && toggle->superview());
    EXPECT_DOUBLE_EQ(toggle->alpha(), 0.5);
    EXPECT_FALSE(toggle->isEnabled());
    auto field = chat->chatContentTextField();
    ASSERT_TRUE(field && !field->isHidden());

    ui.tap(toggle);
    ui.settle(0.5);
    EXPECT_FALSE(field->isHidden());
    EXPECT_TRUE(!chat->voiceButton() || chat->voiceButton()->isHidden());
    ui.longPress(toggle, 1.0);
    ui.settle(0.5);
    EXPECT_FALSE(ui.topSheet()) << "no voice changer";
    EXPECT_FALSE(field->isHidden());
    EXPECT_TRUE(!chat->voiceButton() || chat->voiceButton()->isHidden());
    EXPECT_TRUE(ui.isTextVisible("在吗"));
}

// Rows that the service's push moves down show their new message's sender: the member's own
// text under the member's name and face, the customer's under the customer's.
TEST_F(CustomerServiceTest, ARowShownForAnotherMessageShowsThatMessagesSender) {
    datastore::UserBaseInfo member;
    member.userID = 10001;
    member.chName = std::string("王小明");
    datastore::PelmarDBManager::instance().upinsertUserIntoDB(member, 0);
    server.route("POST", "/Pad/data.aspx", HttpStandInServer::Reply::json("{\"Code\":\"200\"}"));
    // The customer's question comes after the member's text, which is sent now.
    const std::int64_t later = 1797260000000;
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "在吗", "", later)});
    auto chat = openChat("V7", "赵先生");
    ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "你好"));
    ASSERT_TRUE(ui.pressReturn());
    ui.settle(0.5);
    ASSERT_EQ(bubbleTexts(*chat), (std::vector<std::string>{"你好", "在吗"}));
    auto rowAt = [&](int r) {
        return std::dynamic_pointer_cast<ChatListCell>(chat->msgListView()->cellForRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(r, 0)));
    };
    // The name drawn under the row's avatar.
    auto nameOf = [&](int r) {
        auto cell = rowAt(r);
        if (!cell || cell->userNameLabel()->superview() != cell->contentView()) return std::string();
        return cell->userNameLabel()->text();
    };
    EXPECT_EQ(nameOf(0), "王小明");
    EXPECT_EQ(nameOf(1), "赵先生");

    // The push brings an earlier message of the customer: every row moves down by one.
    server.route("GET", "/Pad/data.aspx",
                 serviceListReply({serviceEntry("m0", "V7", "赵先生", "您好", "", 1797240000000),
                                   serviceEntry("m1", "V7", "赵先生", "在吗", "", later)}));
    pushAlert("你有一条新客服消息");
    ASSERT_TRUE(waitFor([&] { return bubbleTexts(*chat).size() == 3; }));
    ui.settle(0.5);
    testing::ScreenShots::captureIfRequested("CustomerService_SendersAfterThePush");
    ASSERT_EQ(bubbleTexts(*chat), (std::vector<std::string>{"您好", "你好", "在吗"}));
    EXPECT_EQ(nameOf(0), "赵先生");
    EXPECT_EQ(nameOf(1), "王小明") << "the member's own text under the member's name";
    EXPECT_EQ(nameOf(2), "赵先生");
    // Each row's avatar stands on its sender's side.
    EXPECT_EQ(rowAt(0)->targetImgView()->superview(), rowAt(0)->contentView());
    EXPECT_FALSE(rowAt(0)->selfImgView()->superview());
    EXPECT_EQ(rowAt(1)->selfImgView()->superview(), rowAt(1)->contentView());
    EXPECT_FALSE(rowAt(1)->targetImgView()->superview());
}

TEST_F(CustomerServiceTest, AvatarTapsAskForProfilesAsTheBubbleRowDoes) {
    struct Taps : application::ECClickableElementDelegate {
        std::vector<std::pair<std::string, std::optional<std::string>>> asked;
        void openProfile(const std::string& userId,
                         const std::optional<std::string>& userType) override {
            asked.emplace_back(userId, userType);
        }
    };
    auto taps = std::make_shared<Taps>();
    auto& manager = application::AppManager::instance();
    const std::string userType = manager.userType();
    manager.setUserType("2");
    for (const char* sender : {"10001", "V7"}) {
        auto text = std::make_shared<datastore::QMessageObject>();
        text->setType(vocen::VocenMessage::kTypeText);
        text->setText("好的");
        text->setSenderID(std::string(sender));
        auto cell = ChatListCell::create(text, "CellIdentifier_0", taps, "10001", 0, std::nullopt);
        cell->contentView()->setFrame(platform::ui::Rect(0, 0, 320, 85));
        cell->drawChat(text, 0, false);
        // The tap area lies on the avatar shown on the sender's side.
        const auto& avatar = cell->isSelf() ? cell->selfImgView() : cell->targetImgView();
        for (const auto& v : avatar->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::ui::UIButton>(v))
                button->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    }
    manager.setUserType(userType);
    using Asked = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(taps->asked, (std::vector<Asked>{{"10001", "2"}, {"V7", std::nullopt}}));
}

TEST_F(CustomerServiceTest, RowsAreLaidOutByTheirOwnRules) {
    auto text = std::make_shared<datastore::QMessageObject>();
    text->setType(vocen::VocenMessage::kTypeText);
    text->setText("好的");
    text->setSenderID(std::string("10001"));
    EXPECT_EQ(ChatListCell::calculateHeightForMsg(*text) + 25, 85);

    auto cell = ChatListCell::create(text, "CellIdentifier_0", {}, "10001", 0, std::nullopt);
    cell->setFrame(platform::ui::Rect(0, 0, 320, 85));
    cell->contentView()->setFrame(platform::ui::Rect(0, 0, 320, 85));
    cell->drawChat(text, 0, true);
    EXPECT_EQ(cell->selfImgView()->frame(), platform::ui::Rect(280, 19, 35, 35));
    EXPECT_EQ(cell->userNameLabel()->frame(), platform::ui::Rect(280, 52, 35, 24));
    EXPECT_EQ(cell->dateLabel()->frame().origin.y, 2);
    EXPECT_TRUE(cell->popViewBut()->superview());

    auto voice = std::make_shared<datastore::QMessageObject>();
    voice->setType(vocen::VocenMessage::kTypeVoice);
    voice->setVoiceUrl(std::string("http://127.0.0.1:1/v.amr"));
    voice->setSenderID(std::string("V7"));
    cell->drawChat(voice, 0, false);
    EXPECT_EQ(cell->secbubbleLabel()->text(), "1''");
    // While the voice downloads its label tells how far in whole per cent, then its length.
    for (auto [fraction, shown] : {std::pair<float, const char*>{0.f, "0%"},
                                   {0.5f, "50%"},
                                   {0.999f, "99%"},
                                   {1.f, "1''"}}) {
        cell->onProgressUpdate(voice, fraction);
        EXPECT_EQ(cell->secbubbleLabel()->text(), shown) << fraction;
    }
    EXPECT_FALSE(cell->dateLabel()->superview());
    EXPECT_FALSE(cell->popViewBut()->superview());
    EXPECT_TRUE(cell->bubbleBG()->superview());
    EXPECT_EQ(ChatListCell::calculateHeightForMsg(*voice), 60);
}

}  // namespace

namespace {

TEST_F(CustomerServiceTest, TheLoopRunsWhileAPostIsAwaitedAndASecondPostIsRefused) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "在吗", "", 1797240000000)});
    // The answer comes in pieces, some time after the request.
    server.route("POST", "/Pad/data.aspx",
                 HttpStandInServer::Reply::slow("{\"Code\":\"200\"}", 4,
                                                std::chrono::milliseconds(30)));
    auto chat = openChat("V7", "赵先生");
    bool ranMeanwhile = false;
    bool secondAccepted = true;
    bool wasPosting = false;
    loop().post([&] {
        ranMeanwhile = true;
        wasPosting = chat->isPosting();
        secondAccepted = chat->sendMessage("第二条");
    });
    EXPECT_TRUE(chat->sendMessage("第一条"));
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_TRUE(wasPosting);
    EXPECT_FALSE(secondAccepted);
    EXPECT_EQ(requestsTo("SetUserMessageData").size(), 1u);
    EXPECT_EQ(bubbleTexts(*chat), (std::vector<std::string>{"在吗", "第一条"}));
}

TEST_F(CustomerServiceTest, AnUploadWithoutAPictureRecordPostsNothing) {
    storeServiceMessages({serviceEntry("m1", "V7", "赵先生", "在吗", "", 1797240000000)});
    server.route("POST", "/UploadImage.aspx",
                 HttpStandInServer::Reply::json("{\"code\":\"500\",\"description\":\"too big\"}"));
    auto chat = openChat("V7", "赵先生");
    auto picker = platform::ui::UIImagePickerController::create();
    picker->setDelegate(chat->imagePickerDelegate());
    chat->presentModalViewController(picker, false);
    ui.layout();
    picker->pick(platform::graphics::Image::filled(platform::graphics::Color::fromRGB8(1, 2, 3), 8,
                                                   8),
                 "assets-library://asset/a.JPG");
    ASSERT_TRUE(waitFor([&] { return chat->connDic.empty() && server.requestCount() >= 2; }));
    EXPECT_EQ(requestsTo("SetUserMessageData").size(), 0u);
    EXPECT_FALSE(chat->imageObj);
    EXPECT_EQ(bubbleTexts(*chat), std::vector<std::string>{"在吗"});
}

}  // namespace
