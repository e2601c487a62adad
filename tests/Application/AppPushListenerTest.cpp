// The push listener end to end: payloads sent through the platform's push stand-in reach the
// application delegate, which re-posts them, and the listener routes them: to the first
// registered screen of the matching kind, to nobody when none matches, to a banner when no
// screen is registered; registration once per screen; a payload sent before launch arriving
// right after it (and named in the launch options), one sent while the app runs at once.

#include <string>
#include <thread>
#include <vector>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/BaseAppDelegate.h"
#include "Application/Project/Utils/PushListener.h"
#include "platform/services/PushService.h"

using namespace platform::ui;
using application::PushListener;
using platform::PushService;
using platform::Value;

namespace {

// The app delegate's own push handling, without the rest of the launch.
class PushOnlyDelegate : public application::BaseAppDelegate {
  public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value& options) override {
        launchOptions = options;
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override {}
    std::shared_ptr<UIWindow> window() const override { return window_; }

    std::shared_ptr<UIWindow> window_;
    Value launchOptions;
};

std::vector<std::string>* toldLog = nullptr;

class ServiceChat : public PushListener::ServiceScreen {
  public:
    explicit ServiceChat(std::string name) : name_(std::move(name)) {}
    void hasNewMessage() override { toldLog->push_back(name_ + " message"); }
    std::string name_;
};
class ServiceList : public ServiceChat {
  public:
    using ServiceChat::ServiceChat;
};
class Orders : public PushListener::OrderScreen {
  public:
    explicit Orders(std::string name) : name_(std::move(name)) {}
    void hasNewOrder() override { toldLog->push_back(name_ + " order"); }
    std::string name_;
};

Value payload(const char* alert) {
    return Value::dictionary({{"aps", Value::dictionary({{"alert", alert}, {"badge", 1}})}});
}

class AppPushListenerTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        toldLog = &told;
        PushService::reset();
        delegate = std::make_shared<PushOnlyDelegate>();
        delegate->window_ = window();
        UIApplication::sharedApplication().setDelegate(delegate);
        listener().setListeners({});
        listener().addObserver();
    }
    void TearDown() override {
        listener().removeObserver();
        listener().setListeners({});
        PushService::reset();
        toldLog = nullptr;
        AppScreenTest::TearDown();
    }
    static PushListener& listener() { return PushListener::defaultListener(); }
    void sendAndDeliver(const Value& p) {
        PushService::send(p);
        loop().runUntilIdle();
    }

    std::shared_ptr<PushOnlyDelegate> delegate;
    std::vector<std::string> told;
};

TEST_F(AppPushListenerTest, RoutesByAlertToTheFirstScreenOfTheMatchingKind) {
    UIApplication::sharedApplication().launch();
    auto chat = std::make_shared<ServiceChat>("chat");
    auto list = std::make_shared<ServiceList>("list");
    auto orders = std::make_shared<Orders>("orders");
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<PushListener::Listener>> registered;
        Value payload;
        std::vector<std::string> told;
        std::string banner;
    } cases[] = {
        {"message to the first service screen",
         {orders, list, chat},
         payload(PushListener::kNewServiceMessageAlert),
         {"list message"},
         ""},
        {"order to the order list",
         {chat, orders},
         payload(PushListener::kNewOrderAlert),
         {"orders order"},
         ""},
        {"order with only service screens",
         {chat, list},
         payload(PushListener::kNewOrderAlert),
         {},
         ""},
        {"other alert with screens", {chat, orders}, payload("Meeting at 3"), {}, ""},
        {"any alert without screens", {}, payload("Meeting at 3"), {}, "Meeting at 3"},
        {"no alert without screens", {}, Value::dictionary({{"aps", Value::dictionary()}}), {}, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        tpvlib::TpvUIUtils::resetForTesting();
        told.clear();
        listener().setListeners({});
        for (const auto& s : c.registered) listener().registerListener(s);
        sendAndDeliver(c.payload);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(bannerText(), c.banner);
    }
}

TEST_F(AppPushListenerTest, RegistersEachScreenOnceAndStopsWhenNotObserving) {
    UIApplication::sharedApplication().launch();
    auto chat = std::make_shared<ServiceChat>("chat");
    auto orders = std::make_shared<Orders>("orders");
    listener().registerListener(chat);
    listener().registerListener(chat);
    listener().unRegisterListener(orders);
    ASSERT_EQ(listener().listeners().size(), 1u);
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_EQ(told, (std::vector<std::string>{"chat message"}));

    listener().unRegisterListener(chat);
    EXPECT_TRUE(listener().listeners().empty());

    listener().registerListener(chat);
    listener().removeObserver();
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_EQ(told.size(), 1u);
}

// Each start of observing adds an observation of its own (the app starts once per launch and
// stops at termination): started twice, a payload is routed twice; one stop ends both.
TEST_F(AppPushListenerTest, EachStartOfObservingRoutesThePayloadOnceMore) {
    UIApplication::sharedApplication().launch();
    auto chat = std::make_shared<ServiceChat>("chat");
    listener().registerListener(chat);
    listener().addObserver();  // the fixture started it once already
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_EQ(told, (std::vector<std::string>{"chat message", "chat message"}));

    told.clear();
    listener().removeObserver();
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_TRUE(told.empty());
}

// A screen told of news may leave the list while it is told, even when the list held it last:
// it is told once, and the next payload finds nobody registered.
TEST_F(AppPushListenerTest, AScreenMayLeaveTheListWhileItIsTold) {
    class LeavingChat : public PushListener::ServiceScreen {
      public:
        void hasNewMessage() override {
            toldLog->push_back("leaving message");
            auto self = weakSelf.lock();
            ASSERT_TRUE(self);
            PushListener::defaultListener().unRegisterListener(self);
            toldLog->push_back(name + " still here");
        }
        std::weak_ptr<LeavingChat> weakSelf;
        std::string name = "leaving";
    };
    UIApplication::sharedApplication().launch();
    {
        auto chat = std::make_shared<LeavingChat>();
        chat->weakSelf = chat;
        listener().registerListener(chat);
    }
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_EQ(told, (std::vector<std::string>{"leaving message", "leaving still here"}));
    EXPECT_TRUE(listener().listeners().empty());
    sendAndDeliver(payload(PushListener::kNewServiceMessageAlert));
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(bannerText(), PushListener::kNewServiceMessageAlert);
}

TEST_F(AppPushListenerTest, APayloadSentBeforeLaunchArrivesRightAfterIt) {
    auto orders = std::make_shared<Orders>("orders");
    listener().registerListener(orders);
    sendAndDeliver(payload(PushListener::kNewOrderAlert));
    // Not launched: nobody is told yet, and the launch options name the payload.
    EXPECT_TRUE(told.empty());
    const Value options = PushService::launchOptions();
    EXPECT_EQ(
        options[UIApplicationLaunchOptionsRemoteNotificationKey]["aps"]["alert"].stringValue(),
        PushListener::kNewOrderAlert);

    UIApplication::sharedApplication().launch(options);
    EXPECT_EQ(delegate->launchOptions, options);
    loop().runUntilIdle();
    EXPECT_EQ(told, (std::vector<std::string>{"orders order"}));
    EXPECT_EQ(PushService::launchOptions(), Value::dictionary());

    // Once running, a payload from another thread arrives on the main loop.
    std::thread sender([] { PushService::send(payload(PushListener::kNewOrderAlert)); });
    sender.join();
    loop().runUntilIdle();
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(PushService::sentPayloads().size(), 2u);
}

}  // namespace
