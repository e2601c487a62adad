// The customer-service screens against the whole sandbox: the consumer screen (which no control
// of the app opens) pushed over the information home, whose "客服" tab lists the sample
// customers; a conversation opens from it, a text is posted with the member's configured VIP id
// and the customer's answer arrives with the service's push.
#include <memory>
#include <string>

#include "Application/Project/Controller/Communication/ChatListCell.h"
#include "Application/Project/Controller/Communication/VipChatViewController.h"
#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Controller/Consumer/ConsumerViewController.h"
#include "Application/Project/Controller/Consumer/OrderListViewController.h"
#include "Application/Project/Utils/PushListener.h"
#include "InformationHomeSandboxFixture.h"
#include "TapBackButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "testing/HttpStandInServer.h"
#include "testing/ScreenShots.h"
#include "testing/sandbox/SandboxService.h"

using application::ConsumerViewController;
using application::PushListener;
using application::VipChatViewController;
using application::VipListViewController;
using testing::ServiceSamples;

namespace {

class CustomerServiceSandboxTest : public InformationHomeSandboxTest {
  protected:
    std::size_t requestsOf(const std::string& dataType) const {
        std::size_t n = 0;
        for (const auto& r : sandbox_->appServer().requests())
            if (r.queryValue("dataType") == dataType) ++n;
        return n;
    }
    std::vector<std::string> postedVipIds() const {
        std::vector<std::string> out;
        for (const auto& r : sandbox_->appServer().requests()) {
            if (r.queryValue("dataType") != "SetUserMessageData") continue;
            const auto body = platform::Value::fromJSON(r.body);
            out.push_back(body ? (*body)["msg"]["VipId"].stringValue() : "");
        }
        return out;
    }
};

TEST_F(CustomerServiceSandboxTest,
       TheConsumerScreensServiceTabLeadsToTheCustomersAndAConversation) {
    auto consumer = pushOverHome(std::make_shared<ConsumerViewController>(screen->MOC));
    ASSERT_NE(consumer, nullptr);
    auto list = std::dynamic_pointer_cast<VipListViewController>(
        consumer->tabBarItems.at(1).viewController);
    ASSERT_NE(list, nullptr);
    // The orders and the customer messages share the service's page; each gets its own answer.
    auto orders = std::dynamic_pointer_cast<application::OrderListViewController>(
        consumer->tabBarItems.at(0).viewController);
    ASSERT_TRUE(waitFor([&] { return orders->connDic.empty() && orders->orderCount() == 3; }));
    EXPECT_EQ(requestsOf("GetUserMessageList"), 0u);

    // The service tab comes into view and asks for the customers' messages.
    tap(consumer->tabBar->buttons().at(1));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return list->connDic.empty() && list->vipArrays().size() == 2;
    }));
    EXPECT_EQ(requestsOf("GetUserMessageList"), 1u);
    EXPECT_TRUE(driver_.isTextVisible(ServiceSamples::kFirstCustomerName));
    EXPECT_TRUE(driver_.isTextVisible("积分可以兑换哪些礼品？"));
    EXPECT_TRUE(driver_.isTextVisible("这是我的订单截图，请帮忙查一下。"));
    // The shown tab hears new customer-service messages from now on.
    EXPECT_TRUE([&] {
        for (const auto& l : PushListener::defaultListener().listeners())
            if (l == std::static_pointer_cast<PushListener::Listener>(list)) return true;
        return false;
    }());
    testing::ScreenShots::captureIfRequested("CustomerService_List");

    ASSERT_TRUE(driver_.tapText(ServiceSamples::kSecondCustomerName));
    driver_.settle(1);
    auto chat = std::dynamic_pointer_cast<VipChatViewController>(nav->topViewController());
    ASSERT_NE(chat, nullptr);
    // The customer's picture comes from the sandbox and shows once downloaded.
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        chat->refreshMsgList(false);
        auto cell = std::dynamic_pointer_cast<application::ChatListCell>(
            chat->msgListView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(0, 0)));
        return cell && cell->image();
    }));

    ASSERT_TRUE(driver_.typeText(chat->chatContentTextField(), "已为您查询，订单已发货。"));
    ASSERT_TRUE(driver_.pressReturn());
    EXPECT_EQ(postedVipIds(), std::vector<std::string>{ServiceSamples::kVipID});
    driver_.layout();
    EXPECT_TRUE(driver_.isTextVisible("已为您查询，订单已发货。"));
    platform::NotificationCenter::defaultCenter().post(
        PushListener::kRemoteNotificationName, nullptr,
        platform::Value::dictionary(
            {{"aps",
              platform::Value::dictionary({{"alert", PushListener::kNewServiceMessageAlert}})}}));
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return driver_.isTextVisible("收到：已为您查询，订单已发货。");
    }));
    driver_.dismissKeyboard();
    driver_.settle(1);
    testing::ScreenShots::captureIfRequested("CustomerService_Chat");

    // Back on the consumer screen the list asks again and shows the answer as the last message.
    const std::size_t asked = requestsOf("GetUserMessageList");
    ASSERT_TRUE(tapBackButton(driver_));
    driver_.settle(0.5);
    ASSERT_EQ(nav->topViewController(), consumer);
    ASSERT_TRUE(waitFor([&] {
        driver_.layout();
        return list->connDic.empty() && driver_.isTextVisible("收到：已为您查询，订单已发货。");
    }));
    EXPECT_EQ(requestsOf("GetUserMessageList"), asked + 1);
}

}  // namespace
