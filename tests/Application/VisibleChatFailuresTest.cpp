// A request of a chat screen that the server answers with HTTP 500 and no body carries no text
// of its own: every chat screen then shows the generic failure text on its error banner below
// the navigation bar, and otherwise reacts to the failure as it always does. One case per
// screen, each driven the way a member reaches the request, against the sandbox's services with
// only that one address failing.
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListPropertyViewCell.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatGroupPropertyInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicationFriendListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationGroupHeaderViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationMessageListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/VipChatViewController.h"
#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/MessageObject.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DataStore/Model/VipObject.h"
#include "StoredProfileProperty.h"
#include "platform/services/Device.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/sandbox/SandboxService.h"
#include "tpvlib/Utilities/TpvTextPool.h"
#include "tpvlib/UIElements/TpvGradientView.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

using application::CommunicatChatViewController;
using application::CommunicatGroupMemberListViewController;
using platform::Value;
using platform::ui::Rect;
using RootScreen = std::shared_ptr<tpvlib::TpvRootViewController>;

namespace {

// The generic failure text of the English texts the screen tests run with.
constexpr const char* kFailedRequestText = "The operation failed. Please try again.";
// A line of an earlier conversation with a customer.
constexpr const char* kEarlierLine = "订单今天能发货吗？";

class FailedRequestTest;

struct FailureCase {
    const char* name;
    bool onChatGroupService;  // else the application server (uploads, customer service)
    const char* method;
    const char* path;
    // Opens the screen and does what sends the request; returns the screen that sent it.
    std::function<RootScreen(FailedRequestTest&)> act;
    // What else the screen shows or keeps after the failure (may be empty).
    std::function<void(FailedRequestTest&, const RootScreen&)> afterwards;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailedRequestTest : public AppSandboxChatTest,
                          public ::testing::WithParamInterface<FailureCase> {
  public:
    // The cases drive the screens through these.
    using AppScreenTest::home;
    using AppScreenTest::moc;
    using AppScreenTest::nav;
    using AppScreenTest::push;
    using AppScreenTest::ui;

    void SetUp() override {
        AppSandboxChatTest::SetUp();
        // A 3.5-inch phone, the size of the test window.
        platform::Device::setProfile(Value::dictionary({{"screenHeight", 480}}));
        auto& manager = application::AppManager::instance();
        manager.setCommon(Value::dictionary({{"userId", "10001"}}));
        manager.setCheckInterval(120);
        manager.setCustomerID("C9");
        manager.setVipID(std::string(testing::ServiceSamples::kVipID));
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        for (const auto& m : testing::Sandbox::sampleMembers()) {
            datastore::UserBaseInfo info;
            info.userID = m.userID;
            info.chName = m.chName;
            datastore::PelmarDBManager::instance().upinsertUserIntoDB(info, 1);
        }
    }

    void TearDown() override {
        // Nothing still out may report into the next test once this sandbox is gone.
        for (const auto& vc : nav->viewControllers())
            if (auto screen = std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(vc))
                screen->cancelConnection();
        nav->popToRootViewControllerAnimated(false);
        ui.layout();
        application::PushListener::defaultListener().setListeners({});
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        platform::ui::UIImagePickerController::setCameraAvailable(false);
        platform::Device::setProfile(platform::Device::defaultProfile());
        AppSandboxChatTest::TearDown();
    }

    testing::HttpStandInServer& serverOf(const FailureCase& c) {
        return c.onChatGroupService ? sandbox->chatGroupServer() : sandbox->appServer();
    }

    std::size_t requestsTo(const FailureCase& c) {
        std::size_t n = 0;
        for (const auto& r : serverOf(c).requests())
            if (r.method == c.method && r.path == c.path) ++n;
        return n;
    }

    std::shared_ptr<datastore::ChatGroupDataModal> group(int id, int userStatus, int canChat = 1,
                                                         int canViewLog = 1) {
        auto g = moc->insert<datastore::ChatGroupDataModal>(
            datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(id == 501 ? "佩尔玛会员群" : "闭门群");
        g->setUserStatus(userStatus);
        g->setCanChat(canChat);
        g->setCanViewLog(canViewLog);
        g->setCanQuit(1);
        g->setGroupType(1);
        g->setGroupDescription(std::string("会员交流"));
        return g;
    }

    // The information page of group 501 for its administrator, its members shown.
    std::shared_ptr<CommunicatGroupMemberListViewController> openGroupPage() {
        auto page = CommunicatGroupMemberListViewController::create(moc, nullptr, group(501, 3));
        push(page);
        if (!waitFor([&] { return !page->gridTiles().empty() && page->infoView(); }))
            return nullptr;
        ui.settle(0.5);
        return page;
    }

    // A property row of the page tapped, as the member taps it; the screen it opens.
    RootScreen openFromRow(CommunicatGroupMemberListViewController& page, int section, int row) {
        auto scroll = page.itemBaseScrollView;
        ui.scrollTo(scroll,
                    {0, scroll->contentSize().height - ui.visibleRect(*scroll).size.height});
        ui.settle(0.5);
        auto cell = std::dynamic_pointer_cast<application::CommunicatGroupMemberListPropertyViewCell>(
            page.propertyTableView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(row, section)));
        if (!cell || !ui.tap(cell->rowButton())) return nullptr;
        ui.settle(0.5);
        return std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(nav->topViewController());
    }

    // The failure banner as the member sees it: the bar's label holds the failure text and its
    // ink is drawn below the navigation bar. (The drawing is read rather than the views: the
    // bar's going-away is already set on them while it still shows.)
    ::testing::AssertionResult failureBannerDrawn() {
        auto banner = tpvlib::TpvUIUtils::bannerView();
        auto label = tpvlib::TpvUIUtils::messageLabel();
        if (!banner || !label || label->superview().get() != banner.get() ||
            banner->superview().get() != window().get())
            return ::testing::AssertionFailure() << "no banner in the window";
        if (label->text() != kFailedRequestText)
            return ::testing::AssertionFailure() << "the banner reads \"" << label->text() << "\"";
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        if (!shot) return ::testing::AssertionFailure() << "the screen could not be drawn";
        // The bar's top stays while it goes; it is at least 42 points high. Its text is drawn in
        // the banners' orange.
        const double top = banner->frame().origin.y;
        int ink = 0;
        for (double y = top; y < top + 42; y += 1)
            for (double x = 0; x < 320; x += 1) {
                const auto p = testing::pixelAtPoint(*shot, {x, y});
                if (p.r > 200 && p.g > 60 && p.g < 130 && p.b < 80) ++ink;
            }
        if (ink < 50) return ::testing::AssertionFailure() << "no text drawn on the bar";
        return ::testing::AssertionSuccess();
    }
};

TEST_P(FailedRequestTest, AnEmptyServerErrorShowsTheFailureBanner) {
    const FailureCase& c = GetParam();
    serverOf(c).route(c.method, c.path, testing::HttpStandInServer::Reply::empty(500));
    const RootScreen screen = c.act(*this);
    ASSERT_TRUE(screen);
    // The request went out and its failure has been handled.
    ASSERT_TRUE(waitFor([&] {
        return requestsTo(c) > 0 && screen->connDic.empty() && !screen->connFacade;
    }));
    ui.settle(0.4);  // the banner has come down
    EXPECT_TRUE(failureBannerDrawn());
    EXPECT_FALSE(ui.isTextVisible(tpvlib::TpvTextPool::textForKey("loadingTitle")));
    if (c.afterwards) c.afterwards(*this, screen);
}

const std::vector<FailureCase> kFailedRequestCases = {
    {"ChatGroupList", true, "GET", "/chatgroupService/GetChatGroup",
     [](FailedRequestTest& t) -> RootScreen {
         auto list = application::CommunicationListViewController::create(t.moc, t.home);
         t.push(list);
         return list;
     },
     [](FailedRequestTest&, const RootScreen&) {
         // The chat tab says it is not connected.
         EXPECT_EQ(application::AppManager::instance().connectionStatus(), 0);
     }},
    {"ChatScreenJoin", true, "POST", "/chatgroupService/JoinChatGroup",
     [](FailedRequestTest& t) -> RootScreen {
         auto chat = CommunicatChatViewController::createForGroup(
             t.group(503, 1, 0, 0), application::ChatTypeGroup, t.moc);
         t.push(chat);
         t.ui.settle(0.5);
         if (!chat->addGroupButton() || !t.ui.tap(chat->addGroupButton())) return nullptr;
         return chat;
     },
     [](FailedRequestTest&, const RootScreen& screen) {
         // The join bar stays for another try.
         auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(screen);
         EXPECT_TRUE(chat->addGroupButton()->superview());
     }},
    {"GroupInformationPage", true, "GET", "/chatgroupService/GetChatGroupUser",
     [](FailedRequestTest& t) -> RootScreen {
         auto page = CommunicatGroupMemberListViewController::create(t.moc, nullptr,
                                                                     t.group(501, 3));
         t.push(page);
         return page;
     },
     [](FailedRequestTest&, const RootScreen& screen) {
         auto page = std::dynamic_pointer_cast<CommunicatGroupMemberListViewController>(screen);
         EXPECT_TRUE(page->gridTiles().empty());
     }},
    {"GroupPropertyEditor", true, "POST", "/chatgroupService/UpdateChatGroup",
     [](FailedRequestTest& t) -> RootScreen {
         auto page = t.openGroupPage();
         if (!page) return nullptr;
         auto editor = std::dynamic_pointer_cast<application::CommunicatGroupPropertyInfoViewController>(
             t.openFromRow(*page, 0, 0));
         if (!editor || !t.ui.typeText(editor->contentTextView(), "新")) return nullptr;
         if (!t.ui.tap(t.ui.findByText("保存"))) return nullptr;
         return editor;
     },
     [](FailedRequestTest& t, const RootScreen& screen) {
         // The editor stays open with the text.
         EXPECT_EQ(t.nav->topViewController(), screen);
         auto editor =
             std::dynamic_pointer_cast<application::CommunicatGroupPropertyInfoViewController>(
                 screen);
         EXPECT_NE(editor->contentTextView()->text().find("新"), std::string::npos);
     }},
    {"GroupIconEditor", false, "POST", "/UploadImage.aspx",
     [](FailedRequestTest& t) -> RootScreen {
         auto page = t.openGroupPage();
         if (!page) return nullptr;
         auto editor = std::dynamic_pointer_cast<application::CommunicationGroupHeaderViewController>(
             t.openFromRow(*page, 0, 1));
         if (!editor) return nullptr;
         t.ui.tap(editor->imageView());
         if (!t.ui.pressSheetButton("照片库")) return nullptr;
         t.ui.settle(1);
         auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
             editor->presentedViewController());
         if (!picker) return nullptr;
         picker->pick(application::CommonMethod::createImageWithColor(
             platform::graphics::Color(0, 0, 1, 1), platform::graphics::Rect(0, 0, 40, 40)));
         t.ui.settle(1);
         if (!t.ui.tapText("选取")) return nullptr;
         t.ui.settle(1);
         if (!t.ui.tapText("保存")) return nullptr;
         return editor;
     },
     [](FailedRequestTest& t, const RootScreen& screen) {
         // The picked picture stays, ready for another 保存.
         EXPECT_EQ(t.nav->topViewController(), screen);
         auto editor =
             std::dynamic_pointer_cast<application::CommunicationGroupHeaderViewController>(screen);
         EXPECT_TRUE(editor->selectedPhoto());
     }},
    {"MemberPage", true, "POST", "/chatgroupService/SubmitPrivateLetter",
     [](FailedRequestTest& t) -> RootScreen {
         testing::storeProfileProperty(10002, 1, 1, "头像", "");
         auto page = std::make_shared<application::CommunicationPersonalInfoViewController>(
             t.moc, nullptr, 10002,
             std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{},
             false);
         t.push(page);
         // The friend button is never shown; its action is what a press would send.
         page->friendButton()->sendActionsForControlEvents(
             platform::ui::UIControlEventTouchUpInside);
         return page;
     },
     [](FailedRequestTest&, const RootScreen& screen) {
         auto page =
             std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
                 screen);
         EXPECT_FALSE(page->isFriend());
         EXPECT_EQ(page->friendButton()->currentTitle(), "加为好友");
     }},
    {"FriendList", true, "GET", "/chatgroupService/GetPrivateLetterUserList",
     [](FailedRequestTest& t) -> RootScreen {
         auto friends = application::CommunicationFriendListViewController::create(t.moc, t.home);
         t.push(friends);
         return friends;
     },
     nullptr},
    {"PrivateLetterList", true, "GET", "/chatgroupService/GetPrivateLetterUserList",
     [](FailedRequestTest& t) -> RootScreen {
         auto letters = application::CommunicationMessageListViewController::create(t.moc, t.home);
         t.push(letters);
         return letters;
     },
     nullptr},
    {"CustomerServiceList", false, "GET", "/Pad/data.aspx",
     [](FailedRequestTest& t) -> RootScreen {
         auto list = std::make_shared<application::VipListViewController>(t.moc, t.home);
         t.push(list);
         return list;
     },
     [](FailedRequestTest&, const RootScreen& screen) {
         auto list = std::dynamic_pointer_cast<application::VipListViewController>(screen);
         EXPECT_TRUE(list->vipArrays().empty());
     }},
    {"CustomerServiceChat", false, "GET", "/Pad/data.aspx",
     [](FailedRequestTest& t) -> RootScreen {
         // What the member wrote to this customer before: the conversation's own line.
         const std::string me = application::AppManager::instance().userId().value_or("");
         datastore::MessageObject earlier;
         earlier.messageId = "earlier-1";
         earlier.vipId = me;
         earlier.senderId = me;
         earlier.receiverId = std::string("V7");
         earlier.materialTypeId = 1;
         earlier.text = std::string(kEarlierLine);
         earlier.imageUrl = earlier.voiceUrl = earlier.videoUrl = earlier.oriUrl = std::string();
         earlier.createTime = earlier.lastUpdateTime = std::string("2013-12-08 10:00:00");
         earlier.timestamp = 1386468000;
         datastore::PelmarDBManager::instance().upinsertMyMessage(earlier);
         datastore::VipObject vip;
         vip.vipId = "V7";
         vip.vipName = "赵先生";
         auto chat = application::VipChatViewController::create(t.moc, vip, 10001);
         t.push(chat);
         t.ui.settle(0.5);
         // Back from another app: the chat asks for new messages.
         auto& app = platform::ui::UIApplication::sharedApplication();
         app.resignActive();
         app.becomeActive();
         return chat;
     },
     [](FailedRequestTest& t, const RootScreen& screen) {
         // The failure is the customer-service chat's: its conversation stays on the screen,
         // with no empty-conversation notice over it.
         auto chat = std::dynamic_pointer_cast<application::VipChatViewController>(screen);
         ASSERT_TRUE(chat);
         EXPECT_EQ(t.nav->topViewController(), screen);
         EXPECT_TRUE(t.ui.isTextVisible(kEarlierLine));
         EXPECT_FALSE(t.ui.isTextVisible(tpvlib::TpvTextPool::textForKey("emptyListMsg")));
     }},
};

INSTANTIATE_TEST_SUITE_P(ChatScreens, FailedRequestTest, ::testing::ValuesIn(kFailedRequestCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
