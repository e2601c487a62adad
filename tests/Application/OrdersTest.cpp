// The orders against the stand-in order service: the consumer screen's two tabs, the order
// request's query, the rows (amounts, member level badge, name width), the offline copy, the
// older page's cursor, and the reloads a new-order push and the app's return to the
// foreground bring; refused replies and failed requests.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/VipListViewController.h"
#include "Application/Project/Controller/Consumer/ConsumerViewController.h"
#include "Application/Project/Controller/Consumer/OrderListCell.h"
#include "Application/Project/Controller/Consumer/OrderListViewController.h"
#include "Application/Project/Utils/AppManager.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "Application/Project/Utils/PushListener.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Entity/OrderList.h"
#include "DrawnInk.h"
#include "TapBackButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using namespace platform::ui;
using namespace application;
using platform::Value;
using Reply = testing::HttpStandInServer::Reply;
using Request = testing::HttpStandInServer::Request;

namespace {

Value order(const std::string& id, const std::string& date, double amount, int level,
            const std::string& name, const std::string& timestamp) {
    // The quantity is 3 for every order and the code is the id behind "NO-", so order "2" can be
    // looked for on screen as "NO-2".
    return Value::dictionary({{"orderId", id},
                              {"orderCode", "NO-" + id},
                              {"orderDate", date},
                              {"status", "1"},
                              {"statusDesc", "待发货"},
                              {"totalAmount", amount},
                              {"totalQty", 3},
                              {"username", name},
                              {"vipLevel", level},
                              {"timestamp", timestamp}});
}

class OrdersTest : public AppScreenTest {
  protected:
    // The base SetUp runs first because the later steps use its server and home screen. A fatal
    // assertion here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        // Drops any connection still open, so that prepareBizDB() starts from none.
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("orderServiceURL", server.url("/Pad/data.aspx"));
        AppManager::instance().setCustomerID("c42");
        CommonMethod::getInstance().setNavigationRootViewController(home);
        // The push listener is one shared instance, so listeners left in it would otherwise hear
        // this test's pushes too.
        PushListener::defaultListener().setListeners({});
        PushListener::defaultListener().addObserver();
        // The handler looks at the page but not at the dataType, so the service tab's message
        // request gets the same kind of reply as an order request.
        server.route("GET", "/Pad/data.aspx", [this](const Request& r) {
            Value list = Value::array();
            // Only page 1 carries orders; a request for any other page gets an empty list, which
            // is how the service says there is nothing older.
            if (r.queryValue("page").value_or("") == "1")
                for (const auto& o : orders) list.append(o);
            Value reply = Value::dictionary({{"code", code}});
            reply.set("content", Value::dictionary({{"orderList", list}}));
            return Reply::json(reply.toJSON());
        });
        // The later order date comes second on purpose to the checks: a list that kept the reply's
        // order would show order 1 first and fail.
        orders = {order("1", "2026-12-01 10:00", 0.5, 3, "Li", "1796000000000"),
                  order("2", "2026-12-03 09:00", 250.75, 1, "Zhang", "1796100000000")};
    }
    // Undoes SetUp on the shared objects while the base fixture is still up. The observer goes
    // first, so no push is handled during the rest.
    void TearDown() override {
        PushListener::defaultListener().removeObserver();
        PushListener::defaultListener().setListeners({});
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // Picks requests by path alone, so message list requests count as well as order requests.
    // Tests compare the size before and after a step, or read back() for the newest.
    std::vector<Request> orderRequests() const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.path == "/Pad/data.aspx") out.push_back(r);
        return out;
    }
    // Waits until the screen has no request under way, then lays out so that text checks see the
    // new rows. Call it after the load has been triggered: with nothing started, connDic is
    // already empty and there is nothing to wait for.
    void settle(const std::shared_ptr<tpvlib::TpvRootViewController>& screen) {
        ASSERT_TRUE(loop().runUntil([&] { return screen->connDic.empty(); }));
        ui.layout();
    }
    // Pushing the screen starts the first load, and settling the first tab's list here means tests
    // begin with page 1 already handled.
    std::shared_ptr<OrderListViewController> openConsumer() {
        consumer = std::make_shared<ConsumerViewController>(moc);
        push(consumer);
        auto list = std::dynamic_pointer_cast<OrderListViewController>(
            consumer->tabBarItems.at(0).viewController);
        settle(list);
        return list;
    }
    // The qualified call matters: a plain push() in this body would call itself.
    void push(const std::shared_ptr<UIViewController>& screen) { AppScreenTest::push(screen); }
    // Posts to the notification center instead of calling the listener, so it has an effect only
    // while the observer added in SetUp is registered. The alert text sits under "aps", and it
    // alone tells one push from another.
    static void pushNotification(const std::string& alert) {
        platform::NotificationCenter::defaultCenter().post(
            PushListener::kRemoteNotificationName, nullptr,
            Value::dictionary({{"aps", Value::dictionary({{"alert", alert}})}}));
    }

    std::vector<Value> orders;
    std::string code = "200";
    std::shared_ptr<ConsumerViewController> consumer;
};

TEST_F(OrdersTest, TheOrdersTabAsksTheFirstPageAndShowsStoresAndPagesTheOrders) {
    auto list = openConsumer();
    EXPECT_EQ(consumer->tabBar->buttons().size(), 2u);
    EXPECT_TRUE(ui.isTextVisible("订单"));
    EXPECT_TRUE(ui.isTextVisible("客服"));
    const auto requests = orderRequests();
    ASSERT_FALSE(requests.empty());
    // Compares everything from the '?' on as one string, so the order of the parameters is checked
    // along with their values.
    EXPECT_EQ(requests.front().target.substr(requests.front().target.find('?')),
              "?dataType=getOrderList&customerId=c42&page=1&pageSize=10&timestamp=0&status=0");

    // Newest order date first, and the footer row last.
    ASSERT_EQ(list->orderCount(), 2u);
    // Two orders and the footer make three rows.
    EXPECT_EQ(list->tableViewNumberOfRowsInSection(*list->tableView, 0), 3);
    EXPECT_EQ(list->orderAt(0)->orderID(), "2");
    EXPECT_TRUE(ui.isTextVisible("Zhang"));
    // 250.75 is cut to 250, not rounded to 251.
    EXPECT_TRUE(ui.isTextVisible("250元"));
    EXPECT_TRUE(ui.isTextVisible("VIP 1"));
    EXPECT_TRUE(ui.isTextVisible("NO-2"));
    EXPECT_EQ(datastore::PelmarDBManager::instance().getLatestOrderListTimestamp(), 1796100000000);

    // Older orders: page 2 from the newest stored time, however often asked.
    for (int i = 0; i < 2; ++i) {
        // Passing false asks for older orders. The second round shows that an empty page 2 moves
        // neither the page number nor the timestamp.
        list->loadListData(0, false);
        settle(list);
        const Request older = orderRequests().back();
        EXPECT_EQ(older.queryValue("page"), "2");
        EXPECT_EQ(older.queryValue("timestamp"), "1796100000000");
    }
    EXPECT_EQ(list->orderCount(), 2u);

    // The service tab: the customer-service list below the bar, the orders' view gone. Coming
    // into view it asks for the customers' messages and hears pushes; the order list still does.
    auto service =
        std::dynamic_pointer_cast<VipListViewController>(consumer->tabBarItems.at(1).viewController);
    ASSERT_TRUE(service);
    const auto asked = orderRequests().size();
    ui.tap(std::static_pointer_cast<UIView>(consumer->tabBar->buttons().at(1)));
    EXPECT_EQ(consumer->currentIndex, 1);
    auto shown = consumer->view()->viewWithTag(ConsumerViewController::kTabPageTag);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown, service->view());
    EXPECT_EQ(shown->frame().origin.y, 40);
    settle(service);
    ASSERT_EQ(orderRequests().size(), asked + 1);
    EXPECT_EQ(orderRequests().back().queryValue("dataType"), "GetUserMessageList");
    // Compares by pointer, so it finds this very screen and not just one of the same type.
    const auto registered = [](const std::shared_ptr<PushListener::Listener>& screen) {
        const auto all = PushListener::defaultListener().listeners();
        return std::find(all.begin(), all.end(), screen) != all.end();
    };
    EXPECT_TRUE(registered(service));
    EXPECT_TRUE(registered(list));
    // Tapping the shown tab again asks nothing.
    ui.tap(std::static_pointer_cast<UIView>(consumer->tabBar->buttons().at(1)));
    // No request is expected, so the loop is run until idle; a stray one would then show up in the
    // count below.
    loop().runUntilIdle();
    EXPECT_EQ(orderRequests().size(), asked + 1);

    // Leaving the consumer screen takes both tabs off the push listener.
    ASSERT_TRUE(tapBackButton(ui));
    ui.settle(0.5);
    EXPECT_FALSE(registered(service));
    EXPECT_FALSE(registered(list));
}

TEST_F(OrdersTest, ANewOrderPushAndBecomingActiveReloadTheFirstPage) {
    auto list = openConsumer();
    const auto before = orderRequests().size();
    // The handler reads `orders` when a request comes in, so the new order stays unseen until
    // something makes the list reload.
    orders.push_back(order("3", "2026-12-09 08:00", 1.01, 2, "Wang", "1796200000000"));

    // Neither text is the new-order alert, so the list must not send a request for them.
    pushNotification("你有一条新客服消息");
    pushNotification("hello");
    loop().runUntilIdle();
    EXPECT_EQ(orderRequests().size(), before);

    pushNotification(PushListener::kNewOrderAlert);
    settle(list);
    ASSERT_EQ(orderRequests().size(), before + 1);
    EXPECT_EQ(orderRequests().back().queryValue("page"), "1");
    // The reply repeats the two known orders beside the new one; a count of 3 and not 5 shows they
    // are not added twice.
    EXPECT_EQ(list->orderCount(), 3u);
    EXPECT_TRUE(ui.isTextVisible("Wang"));
    EXPECT_TRUE(ui.isTextVisible("1元"));

    // Becoming active reloads the first page, on screen or not, as long as the list exists.
    ASSERT_TRUE(tapBackButton(ui));
    ui.settle(0.5);
    ASSERT_EQ(nav->topViewController(), home);
    const auto gone = orderRequests().size();
    platform::NotificationCenter::defaultCenter().post(UIApplicationDidBecomeActiveNotification);
    // The local `list` pointer keeps the popped screen alive, which is why it can still hear the
    // notification and load.
    settle(list);
    EXPECT_EQ(orderRequests().size(), gone + 1);

    // Off screen the list is no longer registered: a new-order push does not reach it.
    pushNotification(PushListener::kNewOrderAlert);
    loop().runUntilIdle();
    EXPECT_EQ(orderRequests().size(), gone + 1);
    // The banner carries the alert text, so the push did arrive and the unchanged count is not due
    // to a lost notification.
    EXPECT_EQ(bannerText(), PushListener::kNewOrderAlert);
}

TEST_F(OrdersTest, RefusedRepliesAndFailedRequestsKeepTheListAndSaySo) {
    auto list = openConsumer();
    ASSERT_EQ(list->orderCount(), 2u);
    // An error reply brings no orders but parses; the list stays as it was, unannounced.
    code = "500";
    // With `orders` empty the reply holds an empty list, so this also shows that such a reply does
    // not clear the rows.
    orders.clear();
    list->loadListData(0, true);
    settle(list);
    EXPECT_EQ(list->orderCount(), 2u);
    EXPECT_EQ(bannerText(), "");

    // A reply the store cannot keep is refused: an information banner says so.
    orders = {order("5", "2026-12-11 08:00", 9, 1, "Zhao", "1796400000000")};
    // Back to a good code, so that the failed save is the only reason left for refusing the reply.
    code = "200";
    moc->setSaveFailure(platform::ManagedObjectContext::Error{"NSCocoaErrorDomain", 1570, "no"});
    list->loadListData(0, true);
    settle(list);
    // The failure is lifted as soon as the load has ended, so it cannot affect later saves.
    moc->setSaveFailure(std::nullopt);
    EXPECT_EQ(list->orderCount(), 2u);
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("actionFaildMsg"));
    // The information banner's plain stay: still shown after two seconds, gone before five.
    ui.settle(2);
    EXPECT_TRUE(tpvlib::TpvUIUtils::showingNotification());
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("actionFaildMsg"));
    // Adds to the two seconds above, five in all.
    ui.settle(3);
    EXPECT_FALSE(tpvlib::TpvUIUtils::showingNotification());
    // Clears the banner state, so that the text checked at the end can only come from the failed
    // request.
    tpvlib::TpvUIUtils::resetForTesting();

    // Takes the place of the fixture's handler: the connection is closed without a reply, and the
    // load ends as a failure.
    server.route("GET", "/Pad/data.aspx", Reply::closed());
    list->loadListData(0, true);
    settle(list);
    EXPECT_EQ(list->orderCount(), 2u);
    EXPECT_NE(bannerText(), "");
}

TEST_F(OrdersTest, RowsShowAmountsAsTheServiceMembersKnowThemAndKeepTheBadgeAndNameInShape) {
    struct Case {
        double amount;
        const char* shown;
    };
    // Amounts up to 1 keep two decimals, while anything above 1 loses its fraction: 1 gives
    // "1.00元" but 1.01 gives "1元".
    for (const Case& c : {Case{0.5, "0.50元"}, Case{1, "1.00元"}, Case{1.01, "1元"},
                          Case{250.75, "250元"}, Case{0, "0.00元"}})
        EXPECT_EQ(OrderListCell::amountText(c.amount), c.shown) << c.amount;

    auto cell = BaseTextBoardCell::make<OrderListCell>("customer_cell");
    EXPECT_EQ(cell->vipLevelLabel1->frame().size.width, OrderListCell::kBadgeMinWidth);
    // The entry is made directly in the object context and filled from an order value, so no
    // request or screen is involved.
    auto entry = moc->insert<datastore::OrderList>(datastore::OrderList::kEntityName);
    ASSERT_TRUE(entry);
    entry->updateData(
        order("9", "2026-12-01 10:00", 12, 3, "A member name much wider than eighty points", "1"));
    cell->drawOrderListCell(*entry);
    EXPECT_EQ(cell->vipLevelLabel1->text(), "VIP 3");
    EXPECT_GE(cell->vipLevelLabel1->frame().size.width, OrderListCell::kBadgeMinWidth);
    // The mask must follow the badge, whose width can grow with its text, so width and origin are
    // compared after drawing.
    EXPECT_EQ(cell->maskLabel->frame().size.width, cell->vipLevelLabel1->frame().size.width);
    EXPECT_DOUBLE_EQ(cell->maskLabel->frame().origin.x, cell->vipLevelLabel1->frame().origin.x);
    EXPECT_DOUBLE_EQ(cell->maskLabel->frame().origin.y, cell->vipLevelLabel1->frame().origin.y);
    EXPECT_EQ(cell->vipNameLabel1->frame().size.width, OrderListCell::kNameWidth);
    // The name starts exactly where its caption ends, and its fixed width holds even for this long
    // text.
    EXPECT_EQ(cell->vipNameLabel1->frame().origin.x, cell->vipNameLabel->frame().maxX());
    EXPECT_EQ(cell->orderAmountLabel1->text(), "12元");
    EXPECT_EQ(cell->countLabel1->text(), "3");
    cell->resetViews();
    EXPECT_EQ(cell->orderStatusLabel1->text(), "");
}

// The order time and the order number end before the captions beside them (订单金额, 数量):
// texts that fit keep their own width and type; longer ones are drawn smaller, and cut when
// even that is too wide.
TEST_F(OrdersTest, TheTimeAndTheNumberEndBeforeTheCaptionsBesideThem) {
    platform::graphics::TextMeasurer::setCurrent(nullptr);  // real fonts: the row is drawn
    struct Case {
        const char* date;
        const char* code;
        // True only if both the time and the number fit. The other rows are checked for the gap
        // and the shared line alone.
        bool fit;
    } cases[] = {{"2026-12-01", "NO-1", true},
                 {"2013-12-08 10:20:31", "PL2026100300012345", false},
                 {"2026-12-01 10:00", "PL20261003", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        auto cell = BaseTextBoardCell::make<OrderListCell>("customer_cell");
        auto entry = moc->insert<datastore::OrderList>(datastore::OrderList::kEntityName);
        Value o = order("9", c.date, 12, 3, "Li", "1");
        // Replaces the "NO-9" that order() made from the id.
        o.set("orderCode", c.code);
        entry->updateData(o);
        cell->drawOrderListCell(*entry);
        struct Line {
            OrderListCell::LabelPtr value, beside;
        } lines[] = {{cell->orderTimeLabel1, cell->orderAmountLabel},
                     {cell->orderNumberLabel1, cell->countLabel}};
        for (const Line& line : lines) {
            SCOPED_TRACE(line.value->text());
            // Measures the drawn pixels, not the frames, since a label's frame may be wider than
            // its text. An empty result means nothing was drawn and stops the test.
            const auto value = drawnInkBox(*line.value);
            const auto caption = drawnInkBox(*line.beside);
            ASSERT_TRUE(value && caption);
            EXPECT_LT(value->maxX(), caption->minX()) << "the value runs into the caption";
            EXPECT_LT(std::abs(value->midY() - caption->midY()), 4) << "on one line";
        }
        if (c.fit) {
            for (const Line& line : lines) {
                // Text that fits must not be set to shrink, and its label must be exactly as wide
                // as the text asks for.
                EXPECT_FALSE(line.value->adjustsFontSizeToFitWidth());
                EXPECT_DOUBLE_EQ(line.value->frame().size.width,
                                 line.value->sizeThatFits({}).width);
            }
        }
    }
}

}  // namespace
