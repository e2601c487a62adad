// The kit's event dispatcher against the stand-in login and user servers, through the real hub,
// session, login state machine and chat services: registered listeners hear logins, lost
// connections, received one-to-one and group messages and send results by target type; a
// listener that was removed, never registered or put in the wrong list is not called, and the
// lists keep their listeners alive until they are removed.

#include <memory>
#include <string>
#include <vector>

#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"
#include "Vocen/Dispatch/VocenSingleChatDelegate.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMGroup.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMSingleChat.h"
#include "Vocen/Network/VocenMSystemMsg.h"
#include "Vocen/VocenMessage.h"
#include "Vocen/VocenVoiceObject.h"
#include "VocenSessionFixture.h"
#include "testing/messaging/StandInPeerClient.h"

namespace vocentest {
namespace {

using vocen::VocenEventDispatcher;
using vocen::VocenMessage;
using vocen::VocenMLogin;
using vocen::VocenMWelcom;

// One event as a listener heard it.
struct Heard {
    // A short tag written by Recorder, such as "login" or "sent"; the tests compare whole
    // sequences of these tags.
    std::string what;
    // Its meaning depends on the event: the relogin flag or send result as 0 or 1, the failure
    // code, the logout reason, and 0 where the event has no number.
    int code = 0;
    // Stays null for events that carry no message, so a test must check it before dereferencing.
    std::shared_ptr<VocenMessage> message;
    int sessionPhase = -1;  // the session's server phase when told
};

// Hears everything; the same object may sit in the general and the chat lists.
class Recorder : public vocen::VocenGeneralDelegate, public vocen::VocenGroupDelegate {
  public:
    std::vector<Heard> heard;
    // Runs after the event is stored, while the dispatcher is still in its round of calls, so a
    // test can change the listener lists from inside a callback. It may be left empty.
    std::function<void()> onEvent;

    void onLoginSuccess(bool isRelogin) override { add("login", isRelogin); }
    void onLoginFailed(std::int32_t code) override { add("failed", code); }
    void onLoginCanceled() override { add("canceled", 0); }
    void onLogout(std::int32_t reason) override { add("logout", reason); }
    void onNewNotice() override { add("notice", 0); }
    // The result is stored as a number, so 1 is an accepted message and 0 a refused one.
    void onSendMessage(const std::shared_ptr<VocenMessage>& m, bool result) override {
        add("sent", result, m);
    }
    void onReceiveMessage(const std::shared_ptr<VocenMessage>& m) override {
        add("received", 0, m);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& h : heard) out.push_back(h.what);
        return out;
    }

  private:
    // Every callback ends up here. The session phase is read at this moment, not when the test
    // looks at it, so it shows what a listener would find inside the callback.
    void add(std::string what, int code, std::shared_ptr<VocenMessage> m = nullptr) {
        heard.push_back({std::move(what), code, std::move(m), VocenMWelcom::defaultWc()->server()});
        // Comes after the push_back, so a callback already finds its own event in heard.
        if (onEvent) onEvent();
    }
};

// A one-to-one listener only: the group list must skip it.
class OneToOneOnly : public vocen::VocenSingleChatDelegate {
  public:
    // Sent and received calls share this counter, so 0 means that neither callback ran.
    int calls = 0;
    void onSendMessage(const std::shared_ptr<VocenMessage>&, bool) override { ++calls; }
    void onReceiveMessage(const std::shared_ptr<VocenMessage>&) override { ++calls; }
};

// Only builds the message and leaves the sender unset; the test keeps the pointer, so it can later
// check that the same object comes back in the send result.
std::shared_ptr<VocenMessage> dispatchedText(const std::string& to, const std::string& text) {
    auto message = std::make_shared<VocenMessage>();
    message->setType(VocenMessage::kTypeText);
    message->setReceiverID(to);
    message->setText(text);
    return message;
}

// Gives each test a fresh dispatcher with one Recorder in all three lists, next to fresh chat,
// group and login services. Nothing is logged in yet; a test does that itself.
class VocenEventDispatcherTest : public VocenSessionFixture {
  protected:
    void SetUp() override {
        VocenSessionFixture::SetUp();
        drive = false;
        userID = kAlice;
        // The services are shared instances, so those left by an earlier test are dropped before
        // new ones are fetched below.
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMSystemMsg::resetDefault();
        vocen::VocenMGroup::resetDefault();
        VocenEventDispatcher::resetDefault();
        chat = vocen::VocenMSingleChat::defalutSc();
        vocen::VocenMSystemMsg::defaultSys();
        group = vocen::VocenMGroup::defaultGroup();
        login = VocenMLogin::sharedInstance();
        // Both users belong to the group, so Bob's group message can reach Alice and Alice can
        // send to the group herself.
        userServer.setGroupMembers(kGroup, {kAlice, kBob});
        dispatcher = VocenEventDispatcher::defaultDispatcher();
        // Has to come before addDelegate: a dispatcher that is not initialised has no lists and
        // keeps no listener, and a later initialize would empty them again.
        dispatcher->initialize();
        // One object sits in all three lists, so an event passed on through two of them would show
        // up as two entries.
        for (int type : {VocenEventDispatcher::kGeneral, VocenEventDispatcher::kSingleChat,
                         VocenEventDispatcher::kGroup})
            dispatcher->addDelegate(app, type);
    }

    void TearDown() override {
        // The dispatcher goes before the services it listens to, and the base fixture comes last.
        // Both the shared instance and the fixture's own pointer must be let go, or the object
        // would live on.
        VocenEventDispatcher::resetDefault();
        dispatcher.reset();
        VocenMLogin::resetDefault();
        login.reset();
        vocen::VocenMSingleChat::resetDefault();
        vocen::VocenMSystemMsg::resetDefault();
        vocen::VocenMGroup::resetDefault();
        vocen::VocenMTempData::resetDefault();
        VocenSessionFixture::TearDown();
    }

    // Waits for one new event of whatever kind, so a refused login also ends the wait, and the
    // state check then tells success from failure. It needs app in the general list; without that
    // the count never grows and the wait fails.
    bool logInAlice() {
        const std::size_t before = app->heard.size();
        login->loginWithUserID(kAlice);
        return pumpUntil([&] { return app->heard.size() > before; }) &&
               login->state() == VocenMLogin::kLoggedIn;
    }

    std::shared_ptr<VocenEventDispatcher> dispatcher;
    // Shared ownership, because the dispatcher's lists hold their listeners too.
    std::shared_ptr<Recorder> app = std::make_shared<Recorder>();
    std::shared_ptr<vocen::VocenMSingleChat> chat;
    std::shared_ptr<vocen::VocenMGroup> group;
    std::shared_ptr<VocenMLogin> login;
};

// Takes one listener through a login, a broken connection and a refused login with the real
// services, then posts the remaining notifications by hand.
TEST_F(VocenEventDispatcherTest, LoginsLostConnectionsAndRefusalsReachTheGeneralListener) {
    ASSERT_TRUE(logInAlice());
    ASSERT_EQ(app->heard.size(), 1u);
    EXPECT_EQ(app->heard[0].what, "login");
    EXPECT_EQ(app->heard[0].code, 0) << "not a relogin";

    // The connection breaks: the session is already cleared when the listener hears of it.
    userServer.drop(*userServer.connectionOf(kAlice));
    ASSERT_TRUE(pumpUntil([&] { return app->heard.size() == 2; }));
    EXPECT_EQ(app->heard[1].what, "logout");
    EXPECT_EQ(app->heard[1].code, VocenMLogin::kConnectionFailed);
    EXPECT_EQ(app->heard[1].sessionPhase, VocenMWelcom::kNone);
    // The state is read only after the queued work has run, since the listener may hear of the
    // loss before the login has settled. The next login below starts from this idle state.
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(login->state(), VocenMLogin::kIdle);

    // The login server refuses the next login.
    loginServer.setLoginResult(1);
    login->loginWithUserID(kAlice);
    ASSERT_TRUE(pumpUntil([&] { return app->heard.size() == 3; }));
    EXPECT_EQ(app->heard[2].what, "failed");
    EXPECT_EQ(app->heard[2].code, VocenMLogin::kRefused);

    // A cancel and a pushed notice, and the answer to our own logout (reason 0).
    platform::NotificationCenter::defaultCenter().post(VocenMLogin::kLoginCanceled);
    platform::NotificationCenter::defaultCenter().post(vocen::VocenMSystemMsg::kPushMessage);
    // Passed on by address, so it has to stay alive until post returns. Left at its defaults, it
    // yields reason 0.
    vocen::U2C_RESULT_T answer;
    platform::NotificationCenter::defaultCenter().post(
        "resp_u_logout", nullptr, vocen::VocenMFoundation::mwFdConvertParamter(&answer));
    // The two logouts differ only in their code: kConnectionFailed for the lost connection and 0
    // for the answered one.
    EXPECT_EQ(app->names(), (std::vector<std::string>{"login", "logout", "failed", "canceled",
                                                      "notice", "logout"}));
    EXPECT_EQ(app->heard[5].code, 0);
    for (const auto& h : app->heard) EXPECT_FALSE(h.message);
}

// Bob, a second client on the same user server, sends Alice a one-to-one text, a group voice
// message and an unknown content. Each send is followed by a wait, which fixes the order of the
// entries checked by index below.
TEST_F(VocenEventDispatcherTest, ReceivedMessagesArriveAsMessagesOfTheirKind) {
    ASSERT_TRUE(logInAlice());
    // Drops the login event, so the counts below are counts of messages.
    app->heard.clear();
    auto bystander = std::make_shared<OneToOneOnly>();
    // Deliberately put in the wrong list: the group message below passes through that list, and
    // this listener must not hear it.
    dispatcher->addDelegate(bystander, VocenEventDispatcher::kGroup);
    // The server has to know the key before Bob logs in with it.
    userServer.acceptUserKey(kBobKey, kBob);
    // A fixed time lets the date be compared exactly instead of against the clock.
    userServer.setDeliveryTime(1700004321);
    standin::StandInPeerClient bob(config);
    ASSERT_TRUE(bob.logIn(userServer.port(), kBobKey));

    ASSERT_TRUE(bob.sendShortMessage(kAlice, 0, standin::textContent("你好, Alice")));
    // The exact count matters: app is in every list, so a message told twice would give two
    // entries here.
    ASSERT_TRUE(pumpUntil([&] { return app->heard.size() == 1; }));
    ASSERT_TRUE(bob.sendGroupMessage(kGroup, 6, standin::voiceContent(50, "res-3")));
    ASSERT_TRUE(pumpUntil([&] { return app->heard.size() == 2; }));
    // A content the decoder does not know is still delivered, as a message of no content.
    ASSERT_TRUE(bob.sendShortMessage(kAlice, 200, {1, 2, 3}));
    ASSERT_TRUE(pumpUntil([&] { return app->heard.size() == 3; }));

    for (const auto& h : app->heard) {
        EXPECT_EQ(h.what, "received");
        // Stops the test here, as the lines below dereference the message.
        ASSERT_TRUE(h.message);
        EXPECT_EQ(h.message->senderID(), kBob);
        EXPECT_EQ(h.message->date(), 1700004321);
    }
    const VocenMessage& single = *app->heard[0].message;
    EXPECT_EQ(single.receiverID(), kAlice);
    EXPECT_EQ(single.type(), VocenMessage::kTypeText);
    EXPECT_EQ(single.text(), "你好, Alice");
    EXPECT_FALSE(single.isRoomMsg());

    // In a group message the receiver is the group, not Alice, while the sender is still Bob.
    // isRoomMsg tells the two kinds apart.
    const VocenMessage& inGroup = *app->heard[1].message;
    EXPECT_EQ(inGroup.receiverID(), kGroup);
    EXPECT_TRUE(inGroup.isRoomMsg());
    EXPECT_EQ(inGroup.type(), VocenMessage::kTypeVoice);
    ASSERT_TRUE(inGroup.voiceObject());
    EXPECT_EQ(inGroup.voiceObject()->resID(), "res-3");

    EXPECT_EQ(app->heard[2].message->type(), VocenMessage::kTypeNone);
    EXPECT_EQ(bystander->calls, 0) << "not a group listener";
}

// Separate recorders for the one-to-one and the group list show which list each send result
// reaches, first for a message refused without a connection and then for two accepted ones.
TEST_F(VocenEventDispatcherTest, SendResultsGoToTheListOfTheirTargetType) {
    auto oneToOne = std::make_shared<Recorder>();
    auto groups = std::make_shared<Recorder>();
    // Also takes out app, which must stay silent for the rest of the test.
    dispatcher->removeAllDelegates();
    dispatcher->addDelegate(oneToOne, VocenEventDispatcher::kSingleChat);
    dispatcher->addDelegate(groups, VocenEventDispatcher::kGroup);

    // Without a connection the chat fails the message before the call returns.
    auto early = dispatchedText(kBob, "too early");
    EXPECT_EQ(chat->sendMessage(early), -101);
    ASSERT_EQ(oneToOne->heard.size(), 1u);
    // Compares pointers, so the listener must get the very object that was sent, not a copy.
    EXPECT_EQ(oneToOne->heard[0].message, early);
    EXPECT_EQ(oneToOne->heard[0].code, 0) << "refused";
    advance(25);  // past the wait for that message's answer

    // logInAlice would not work here, because it waits for an event on app, which is in no list
    // any more. The login state is watched instead.
    login->loginWithUserID(kAlice);
    ASSERT_TRUE(pumpUntil([&] { return login->state() == VocenMLogin::kLoggedIn; }));
    auto toBob = dispatchedText(kBob, "hello");
    auto toGroup = dispatchedText(kGroup, "hello all");
    EXPECT_EQ(chat->sendMessage(toBob), 1);
    ASSERT_TRUE(pumpUntil([&] { return oneToOne->heard.size() == 2; }));
    EXPECT_EQ(group->sendMessage(toGroup), 1);
    ASSERT_TRUE(pumpUntil([&] { return groups->heard.size() == 1; }));
    // Lets any late or misdirected call arrive before the exact lists are checked below.
    platform::RunLoop::main().runUntilIdle();

    EXPECT_EQ(oneToOne->names(), (std::vector<std::string>{"sent", "sent"}));
    EXPECT_EQ(oneToOne->heard[1].message, toBob);
    EXPECT_EQ(oneToOne->heard[1].code, 1) << "accepted";
    // A single entry also shows that neither one-to-one result, the early refusal included, came
    // to the group list.
    EXPECT_EQ(groups->names(), (std::vector<std::string>{"sent"}));
    EXPECT_EQ(groups->heard[0].message, toGroup);
    EXPECT_EQ(groups->heard[0].code, 1);
    EXPECT_TRUE(app->heard.empty()) << "removed from every list";
}

// Follows the general list through double registration, changes made during a callback, ownership
// and a new initialize. The running counts build on each other, so the order of the steps matters.
TEST_F(VocenEventDispatcherTest, OnlyLiveRegisteredListenersAreCalledInOrder) {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto post = [&] { center.post(VocenMLogin::kLoginCanceled); };

    // Twice in one list: called twice. Removed: every registration goes.
    dispatcher->addDelegate(app, VocenEventDispatcher::kGeneral);
    post();
    EXPECT_EQ(app->heard.size(), 2u);
    dispatcher->removeDelegate(app.get(), VocenEventDispatcher::kGeneral);
    post();
    EXPECT_EQ(app->heard.size(), 2u);

    // Registration order; a listener added from inside a callback counts from the next event.
    std::vector<std::string> order;
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    auto late = std::make_shared<Recorder>();
    // Changes the list while it is being gone through. The round under way keeps the listeners it
    // began with: second is removed here but still hears this event, and late is added but does
    // not.
    first->onEvent = [&] {
        order.push_back("first");
        dispatcher->addDelegate(late, VocenEventDispatcher::kGeneral);
        dispatcher->removeDelegate(second.get(), VocenEventDispatcher::kGeneral);
    };
    second->onEvent = [&] { order.push_back("second"); };
    late->onEvent = [&] { order.push_back("late"); };
    dispatcher->addDelegate(first, VocenEventDispatcher::kGeneral);
    dispatcher->addDelegate(second, VocenEventDispatcher::kGeneral);
    post();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // Replaced so that later posts do not add late again and again, which would upset the counts
    // below.
    first->onEvent = [&] { order.push_back("first"); };
    post();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "late"}));

    // The list keeps a registered listener alive; once removed it goes, and is never called.
    std::weak_ptr<Recorder> gone = late;
    // With this pointer gone, the list is the only owner left.
    late.reset();
    EXPECT_FALSE(gone.expired()) << "a registered listener stays alive until removed";
    // Adds first and late, taking the order from 4 entries to 6.
    post();
    EXPECT_EQ(order.size(), 6u);
    // The temporary from lock() lives until the end of this statement, so the pointer is valid
    // during the call, and the object can be gone by the next line.
    dispatcher->removeDelegate(gone.lock().get(), VocenEventDispatcher::kGeneral);
    EXPECT_TRUE(gone.expired()) << "removing it lets it go";
    // Only first is left in the list, so the order grows by one, to 7.
    post();
    EXPECT_EQ(order.size(), 7u);
    EXPECT_EQ(dispatcher->getListenerArray(VocenEventDispatcher::kGeneral)->size(), 1u);

    // Unknown types name no list; a new initialize drops everyone.
    dispatcher->addDelegate(app, 7);
    EXPECT_FALSE(dispatcher->getListenerArray(7));
    std::weak_ptr<Recorder> firstGone = first;
    first.reset();
    dispatcher->initialize();
    EXPECT_TRUE(firstGone.expired()) << "a new initialize lets every listener go";
    post();
    EXPECT_EQ(order.size(), 7u);
    // After initialize the list exists and is empty, whereas a dispatcher that was never
    // initialised gives no list at all.
    EXPECT_TRUE(dispatcher->getListenerArray(VocenEventDispatcher::kGeneral)->empty());

    // A dispatcher never initialised hears nothing and keeps nothing.
    VocenEventDispatcher::resetDefault();
    auto fresh = VocenEventDispatcher::defaultDispatcher();
    // The fixture still holds the old dispatcher, so the new one cannot happen to get the same
    // address.
    EXPECT_NE(fresh, dispatcher);
    fresh->addDelegate(app, VocenEventDispatcher::kGeneral);
    EXPECT_FALSE(fresh->getListenerArray(VocenEventDispatcher::kGeneral));
    post();
    // Still the 2 entries from the very first post, so neither the unknown type nor the fresh
    // dispatcher kept app.
    EXPECT_EQ(app->heard.size(), 2u);
}

// Posts notifications by name alone, with no details attached. Without a message record there is
// nothing to hand to a listener, so none is called; a login event can still be told with default
// values.
TEST_F(VocenEventDispatcherTest, AMissingRecordCallsNobody) {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {vocen::VocenMSingleChat::kSendResult, vocen::VocenMGroup::kSendResult,
                             vocen::VocenMSingleChat::kReceived, vocen::VocenMGroup::kReceived})
        center.post(name);
    // Login notifications without details still arrive, read as false and 0.
    center.post(VocenMLogin::kLoginSucceed);
    center.post(VocenMLogin::kLoginFailed);
    // Exactly these two names, so the four posts in the loop added nothing although app is in all
    // three lists.
    EXPECT_EQ(app->names(), (std::vector<std::string>{"login", "failed"}));
    EXPECT_EQ(app->heard[0].code, 0);
    EXPECT_EQ(app->heard[1].code, 0);
}

}  // namespace
}  // namespace vocentest
