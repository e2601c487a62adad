// The customer-service screens against the whole sandbox, with the settings the sandbox hands
// the app: the me screen's row leads to the list of the sample customers, a conversation
// opens from it, a text is posted with the member's configured VIP id and the customer's
// answer arrives with the service's push.
#include <memory>
#include "DataStore/Model/QMessageObject.h"
#include <string>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/ChatListCell.h"
#include "Application/Project/Controller/Communication/VipChatViewController.h"
#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Controller/Me/MeAreaHost.h"
#include "Application/Project/Controller/Me/MeViewController.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/PushListener.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "testing/HttpStandInServer.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/SandboxService.h"

using application::PushListener;
using application::VipChatViewController;
using application::VipListViewController;
using testing::ServiceSamples;

namespace {

class CustomerServiceSandboxTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        application::MeAreaScreens::registerBuiltScreens();
        application::CommonMethod::getInstance().setNavigationRootViewController(home);
        std::filesystem::create_directories(application::CommonMethod::getLocalImageFolder());
        PushListener::defaultListener().setListeners({});
        PushListener::defaultListener().addObserver();
    }
    void TearDown() override {
        PushListener::defaultListener().removeObserver();
        PushListener::defaultListener().setListeners({});
        application::MeAreaScreens::reset();
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppSandboxChatTest::TearDown();
    }
    std::size_t posts() const {
        std::size_t n = 0;
        for (const auto& r : sandbox->appServer().requests())
            if (r.queryValue("dataType") == "SetUserMessageData") ++n;
        return n;
    }
};

TEST_F(CustomerServiceSandboxTest, TheMeScreenLeadsToTheSampleCustomersAndAConversation) {
    auto me = std::make_shared<application::MeViewController>(moc, home);
    push(me);
    ASSERT_TRUE(ui.tapText("客服"));
    ui.settle(1);
    auto list = std::dynamic_pointer_cast<VipListViewController>(nav->topViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->vipArrays().size() == 2; }));
    EXPECT_TRUE(ui.isTextVisible(ServiceSamples::kFirstCustomerName));
    EXPECT_TRUE(ui.isTextVisible("[图片]") || ui.isTextVisible("这是我的订单截图，请帮忙查一下。"));
    testing::ScreenShots::captureIfRequested("CustomerService_List");

    ASSERT_TRUE(ui.tapText(ServiceSamples::kSecondCustomerName));
    ui.settle(1);
    auto chat = std::dynamic_pointer_cast<VipChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    // The customer's picture comes from the sandbox and shows once downloaded.
    ASSERT_TRUE(waitFor([&] {
        chat->refreshMsgList(false);
        auto cell = std::dynamic_pointer_cast<application::ChatListCell>(
            chat->msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(0, 0)));
        return cell && cell->image();
    }));

    ASSERT_TRUE(ui.typeText(chat->chatContentTextField(), "已为您查询，订单已发货。"));
    ASSERT_TRUE(ui.pressReturn());
    EXPECT_EQ(posts(), 1u);
    EXPECT_TRUE(ui.isTextVisible("已为您查询，订单已发货。"));
    platform::NotificationCenter::defaultCenter().post(
        PushListener::kRemoteNotificationName, nullptr,
        platform::Value::dictionary(
            {{"aps", platform::Value::dictionary({{"alert", PushListener::kNewServiceMessageAlert}})}}));
    ASSERT_TRUE(waitFor([&] { return ui.isTextVisible("收到：已为您查询，订单已发货。"); }));
    ui.dismissKeyboard();
    ui.settle(1);
    testing::ScreenShots::captureIfRequested("CustomerService_Chat");
}

}  // namespace
