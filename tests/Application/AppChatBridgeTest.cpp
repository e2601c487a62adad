// The chat bridge and the in-memory chat store: what the bridge stores in the chat cache (a real
// SQLite file) for each kit event, to which registered screens it hands the event on, what it
// posts, and the store's friend list and message lists.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/VocenProgressHud.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/uikit/UIWindow.h"
#include "testing/DebugLogEntries.h"
#include "testing/PicturePixels.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using application::iChatInstance;
using application::VocenDataBase;
using vocen::VocenMessage;

namespace {

// Builds a message as the kit would deliver it live: no message id is set, which matters to the
// tests where history copies get one through numbered() and live copies do not. Dates are whole
// seconds, and a text of nullopt stands for a message that carries none, such as a started voice.
std::shared_ptr<VocenMessage> bridgedMessage(int type, int date, const std::string& from,
                                             const std::string& to,
                                             std::optional<std::string> text) {
    auto m = std::make_shared<VocenMessage>();
    m->setType(type);
    m->setDate(date);
    m->setSenderID(from);
    m->setReceiverID(to);
    m->setText(std::move(text));
    return m;
}

// A screen of one or more kinds that writes down what reaches it.
struct Heard {
    // One list shared by every screen of a test, so a single comparison checks who was called,
    // with what, and in which order.
    std::vector<std::string> events;
};

// Writes each call as its name, the event and the detail that matters, for instance "chat receive
// a text". A missing text is written as empty, so the line then ends in a space.
class ChatScreen : public application::iChatConversationListener {
  public:
    explicit ChatScreen(Heard& h, std::string name) : heard(h), name_(std::move(name)) {}
    void onReceiveMessage(const application::ChatMessagePtr& m) override {
        heard.events.push_back(name_ + " receive " + m->text().value_or(""));
    }
    // The receiver id is written, not the text: for a deletion the text is only the marker, while
    // the receiver names the group that went away.
    void onDeleteGroupMesssage(const application::ChatMessagePtr& m) override {
        heard.events.push_back(name_ + " deleted " + m->receiverID().value_or(""));
    }
    // Records the page's size, the conversation type and its id, so two messages of type 3 for "7"
    // give "chat history 2 3 7".
    void onGetHistoryMessageList(const std::vector<application::ChatMessagePtr>& l, int type,
                                 const std::string& id) override {
        heard.events.push_back(name_ + " history " + std::to_string(l.size()) + " " +
                               std::to_string(type) + " " + id);
    }
    void onSendMessage(const application::ChatMessagePtr& m, bool result) override {
        heard.events.push_back(name_ + " sent " + m->text().value_or("") +
                               (result ? " ok" : " failed"));
    }
    void onStartVoice(const application::ChatMessagePtr&) override {
        heard.events.push_back(name_ + " startVoice");
    }
    void onPlayStop() override { heard.events.push_back(name_ + " playStop"); }
    // Held by reference, so the Heard object has to outlive any call made to this screen.
    Heard& heard;

  private:
    std::string name_;
};

// Records the message type where ChatScreen records the text, so the two can be told apart in the
// shared list even for the same message.
class GroupList : public application::iChatGroupListListener {
  public:
    explicit GroupList(Heard& h) : heard(h) {}
    void onReceiveMessage(const application::ChatMessagePtr& m) override {
        heard.events.push_back("list receive " + std::to_string(m->type()));
    }
    void onDeleteGroupMesssage(const application::ChatMessagePtr& m) override {
        heard.events.push_back("list deleted " + m->receiverID().value_or(""));
    }
    Heard& heard;
};

// Overrides nothing but onReceiveMessage, so a line starting with "letters" proves that the bridge
// chose that call, whatever event set it off.
class LetterList : public application::iChatLetterListListener {
  public:
    explicit LetterList(Heard& h) : heard(h) {}
    void onReceiveMessage(const application::ChatMessagePtr& m) override {
        heard.events.push_back("letters receive " + std::to_string(m->type()));
    }
    Heard& heard;
};

// A registered object of no kind the bridge knows.
class Stranger : public application::iChatListener {};

// Gives each test a new bridge over a real database, calls the bridge's kit callbacks directly,
// and collects the results in three places: rows read back by readFlags, screen calls in heard,
// and notifications in posted.
class AppChatBridgeTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Closed before preparing, so that the test does not go on with a connection opened
        // earlier.
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        iChatInstance::resetForTesting();
        bridge = std::make_shared<iChatInstance>();
        bridge->initData();
        // The in-memory store is reached through static calls and outlives a test. Without
        // clearing it, friends and messages of one test would show up in the next.
        VocenDataBase::clearDatabase();
        // Observes with an empty name and sorts by name in the callback. The callback captures
        // this, so the observer must be removed before the fixture is destroyed; TearDown does
        // that with the same key.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "", nullptr, [this](const platform::Notification& n) {
                // The prefix stops at "Communicat" because the two notifications expected below
                // differ after it: "CommunicationViewController..." and
                // "CommunicatViewController...". A match at position 0 makes rfind a starts-with
                // test.
                if (n.name.rfind("Communicat", 0) == 0 || n.name == "notify.network.status")
                    posted.push_back(n.name + " " + n.userInfo.toJSON());
            });
    }
    void TearDown() override {
        // Removed first, so that nothing posted during the rest of the teardown reaches the
        // callback.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        VocenDataBase::clearDatabase();
        tpvlib::TpvDBConnection::closeDB();
        AppTest::TearDown();
    }

    // The read flag of every stored row with the text, in storing order.
    static std::vector<int> readFlags(const std::string& text) {
        // Rows are found by text alone, so within one test each scenario needs a text of its own.
        // No match gives an empty list, and the list's size doubles as the number of stored rows.
        auto s = tpvlib::TpvDBConnection::statementWithQuery(
            "select isRead from chats where text = ? order by rowid");
        // Parameters are counted from 1 but result columns from 0, hence bindString(text, 1)
        // beside getInt32(0).
        s->bindString(text, 1);
        // Reading goes on while step answers 100, SQLite's result for a row that is ready; any
        // other result ends the loop.
        std::vector<int> flags;
        while (s->step() == 100) flags.push_back(s->getInt32(0));
        return flags;
    }

    std::shared_ptr<iChatInstance> bridge;
    std::vector<std::string> posted;
    // Passed by reference to the screens a test registers, so it must stay a member and not become
    // a local of a helper.
    Heard heard;
};

// Registers the screens in the order list, chat, letters, and expects the calls in that same
// order. The Stranger shows that a listener of an unknown kind is passed over without disturbing
// the others.
TEST_F(AppChatBridgeTest, ReceivedMessagesAreStoredWithTheirReadFlagAndReachEachKindOfScreen) {
    auto chat = std::make_shared<ChatScreen>(heard, "chat");
    bridge->registerListener(std::make_shared<GroupList>(heard));
    bridge->registerListener(chat);
    bridge->registerListener(std::make_shared<LetterList>(heard));
    bridge->registerListener(std::make_shared<Stranger>());
    struct Case {
        int type;
        const char* text;
        int flag;
    };
    // The last number is the stored isRead flag: texts and voices start unread (0), while both
    // picture types are stored as read (1).
    const Case cases[] = {
        {0, "a text", 0}, {1, "a picture", 1}, {2, "a big picture", 1}, {3, "a voice", 0}};
    // Raised before each use, so the four messages carry the dates 1001 to 1004 and none can pass
    // for a repeat of another.
    int date = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each case, since the comparison below is with the whole list.
        heard.events.clear();
        bridge->onReceiveMessage(bridgedMessage(c.type, ++date, "12", "7", std::string(c.text)));
        EXPECT_EQ(readFlags(c.text), std::vector<int>{c.flag});
        EXPECT_EQ(heard.events,
                  (std::vector<std::string>{"list receive " + std::to_string(c.type),
                                            std::string("chat receive ") + c.text,
                                            "letters receive " + std::to_string(c.type)}));
    }
    // The log names the type and the length of the text, never the text.
    EXPECT_EQ(testing::countDebugLogEntries("a text"), 0u);
    // "a text" has six characters, which is the length the line must show.
    EXPECT_GE(testing::countDebugLogEntries("onReceiveMessage:sender:12, type:0 text length:6"),
              1u);
}

TEST_F(AppChatBridgeTest,
       TheGroupDeletedMarkerGoesToListsAndChatsAsADeletionAndAsksForTheGroupsAgain) {
    bridge->registerListener(std::make_shared<GroupList>(heard));
    bridge->registerListener(std::make_shared<ChatScreen>(heard, "chat"));
    // Type 0 with exactly the marker as its text is what makes a deletion; receiver "7" is the
    // group reported as deleted.
    bridge->onReceiveMessage(
        bridgedMessage(0, 50, "12", "7", std::string(iChatInstance::GroupDeletedMarker)));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"list deleted 7", "chat deleted 7"}));
    // The marker is still stored like any text, as one unread row, although the screens are told
    // of a deletion and not of a message.
    EXPECT_EQ(readFlags(iChatInstance::GroupDeletedMarker), std::vector<int>{0});
    // The notification carries no user info, which toJSON writes as "null".
    EXPECT_EQ(posted, std::vector<std::string>{"CommunicationViewControllerRefreshGroup null"});

    // The marker in another case, or carried by a picture, is an ordinary message.
    heard.events.clear();
    std::string lower = "eddd8c6120890d04e044005056be1cb0";
    bridge->onReceiveMessage(bridgedMessage(0, 51, "12", "7", lower));
    bridge->onReceiveMessage(
        bridgedMessage(1, 52, "12", "7", std::string(iChatInstance::GroupDeletedMarker)));
    // Each message reaches both screens before the next one is handled, so the lines alternate
    // between list and chat in registration order.
    EXPECT_EQ(heard.events, (std::vector<std::string>{
                                "list receive 0", "chat receive " + lower, "list receive 1",
                                std::string("chat receive ") + iChatInstance::GroupDeletedMarker}));
}

TEST_F(AppChatBridgeTest, HistoryIsStoredOnceUnreadAndEmptyHistoryIsDropped) {
    bridge->registerListener(std::make_shared<ChatScreen>(heard, "chat"));
    bridge->registerListener(std::make_shared<GroupList>(heard));
    // One message arrived live and was read; the history brings it again (a new object, as the
    // kit makes it) with one the connection lost.
    bridge->onReceiveMessage(bridgedMessage(0, 100, "12", "7", std::string("live")));
    // Marks every stored row as read, as if the member had opened the chat. A history page that
    // stored "live" afresh or reset its flag would then show as a second entry or a 0.
    tpvlib::TpvDBConnection::statementWithQuery("update chats set isRead = 1")->step();
    heard.events.clear();
    // The page runs from newer to older, and its copy of "live" has the same sender, receiver,
    // date and text as the live one but is a different object, so matching cannot rest on object
    // identity.
    std::vector<std::shared_ptr<VocenMessage>> page = {
        bridgedMessage(0, 101, "13", "7", std::string("lost")),
        bridgedMessage(0, 100, "12", "7", std::string("live"))};
    bridge->onGetHistoryMessageList(page, 3, "7");
    // The repeated page must add no rows, yet it is handed to the chat again in full: storing
    // skips known messages, delivery of the page does not.
    bridge->onGetHistoryMessageList(page, 3, "7");
    // A single 1 proves two things at once: there is still one row, and its read flag survived
    // both pages.
    EXPECT_EQ(readFlags("live"), std::vector<int>{1});
    EXPECT_EQ(readFlags("lost"), std::vector<int>{0});
    EXPECT_EQ(heard.events, (std::vector<std::string>{"chat history 2 3 7", "chat history 2 3 7"}));
    heard.events.clear();
    // The vector type is written out because a bare {} could be taken for the missing list that
    // the next call passes.
    bridge->onGetHistoryMessageList(std::vector<std::shared_ptr<VocenMessage>>{}, 3, "7");
    bridge->onGetHistoryMessageList(std::nullopt, 3, "7");
    EXPECT_TRUE(heard.events.empty());
}

// Runs six arrival orders against one database and counts the rows each text ends up with. The
// cases are kept apart by their texts, so a new case needs words that no other case uses.
TEST_F(AppChatBridgeTest, EachMessageIsStoredOnceWhicheverWayAndInWhicheverOrderItComes) {
    // Tells the bridge which sender is the member. The cases with sender "me" depend on it,
    // because own messages are matched across two clocks.
    bridge->setLoginUserId("me");
    bridge->registerListener(std::make_shared<ChatScreen>(heard, "chat"));
    auto& db = datastore::PelmarDBManager::instance();
    // Sets the id on the message it is given and returns that same message. Only history copies
    // pass through it; live and locally stored ones stay without an id.
    auto numbered = [](std::shared_ptr<VocenMessage> m, int id) {
        m->setMsgid(id);
        return m;
    };
    // What the chat screen stores of a text the member sends: the device's date, read.
    auto sentHere = [&](int date, const std::string& words) {
        db.insertChatIntoDB(*bridgedMessage(0, date, "me", "7", words), std::string("7"), 1);
    };
    using Page = std::vector<std::shared_ptr<VocenMessage>>;
    auto history = [&](const Page& page) {
        // Each page twice: a second fetch of the same messages stores nothing more.
        bridge->onGetHistoryMessageList(page, 3, "7");
        bridge->onGetHistoryMessageList(page, 3, "7");
    };
    struct Case {
        const char* name;
        std::function<void()> script;
        const char* text;
        std::size_t rows;
    };
    // The number closing each case is the rows expected after its script, including the repeated
    // history fetch.
    const Case cases[] = {
        {"live, then the history",
         [&] {
             bridge->onReceiveMessage(bridgedMessage(0, 100, "12", "7", std::string("a")));
             history({numbered(bridgedMessage(0, 100, "12", "7", std::string("a")), 1)});
         },
         "a", 1},
        {"the history, then the live delivery late",
         [&] {
             // The reverse of the case above: the stored history row has an id and the late live
             // copy has none, so the copy has to be recognised by its other fields.
             history({numbered(bridgedMessage(0, 101, "13", "7", std::string("b")), 2)});
             bridge->onReceiveMessage(bridgedMessage(0, 101, "13", "7", std::string("b")));
         },
         "b", 1},
        {"own text, the device's clock 95 s behind the server's",
         [&] {
             // Stored at 1000 by the device and dated 1095 by the server: 95 seconds apart, same
             // words and receiver, so the history copy counts as the row already there.
             sentHere(1000, "c");
             history({numbered(bridgedMessage(0, 1095, "me", "7", std::string("c")), 3)});
         },
         "c", 1},
        {"the same words twice in one second",
         [&] {
             // Two live deliveries with equal fields are two messages, so both are stored. The
             // history then brings ids 4 and 5, and each must be paired with a row of its own:
             // adding a third row or merging the two would both be wrong.
             bridge->onReceiveMessage(bridgedMessage(0, 102, "12", "7", std::string("ok")));
             bridge->onReceiveMessage(bridgedMessage(0, 102, "12", "7", std::string("ok")));
             history({numbered(bridgedMessage(0, 102, "12", "7", std::string("ok")), 4),
                      numbered(bridgedMessage(0, 102, "12", "7", std::string("ok")), 5)});
         },
         "ok", 2},
        {"own words twice, the second lost on its way",
         [&] {
             // One local row at 200 meets two history messages at 240 and 241. Both are near
             // enough to match, but a row can stand for only one of them, so the other is added
             // and the total is two.
             sentHere(200, "again");
             history({numbered(bridgedMessage(0, 240, "me", "7", std::string("again")), 6),
                      numbered(bridgedMessage(0, 241, "me", "7", std::string("again")), 7)});
         },
         "again", 2},
        {"own words far outside the clocks' window are another message",
         [&] {
             // 300 against 2300 is 2000 seconds apart, too far for a clock difference, so the
             // history message gets its own row. Together with the 95-second case this brackets
             // the window: at least 95 seconds, less than 2000.
             sentHere(300, "later");
             history({numbered(bridgedMessage(0, 300 + 2000, "me", "7", std::string("later")), 8)});
         },
         "later", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripts capture the helpers by reference and must run here, while those locals are
        // still alive.
        c.script();
        EXPECT_EQ(readFlags(c.text).size(), c.rows);
    }
    // The late live delivery of a message the history stored is not handed on again.
    const auto receives = std::count_if(heard.events.begin(), heard.events.end(),
                                        [](const std::string& e) { return e == "chat receive b"; });
    // The history page itself is recorded as "chat history 1 3 7", so a "chat receive b" could
    // come only from the late live delivery.
    EXPECT_EQ(receives, 0);
}

TEST_F(AppChatBridgeTest, SendResultsGoToChatsButTheMarkersResultPostsTheGroupDeletion) {
    bridge->registerListener(std::make_shared<ChatScreen>(heard, "chat"));
    bridge->registerListener(std::make_shared<GroupList>(heard));
    // An ordinary result goes to the chat with its outcome. The group list is registered too but
    // has no handler for send results, so it adds no line.
    bridge->onSendMessage(bridgedMessage(0, 1, "12", "7", std::string("hi")), false);
    // The marker's result is not shown to the chat; it becomes a notification whose groupId is the
    // receiver, "42". It is posted even though the result passed here is false.
    bridge->onSendMessage(
        bridgedMessage(0, 2, "12", "42", std::string(iChatInstance::GroupDeletedMarker)), false);
    EXPECT_EQ(heard.events, std::vector<std::string>{"chat sent hi failed"});
    EXPECT_EQ(posted, std::vector<std::string>{
                          "CommunicatViewControllerDeleteGroupFromOrlan {\"groupId\":\"42\"}"});
    // The index counts send results, one for each call, and the marker's result is counted as
    // well.
    EXPECT_EQ(bridge->index(), 2);
}

// "a private word" has 14 characters, and index:1 is the first result of a new bridge. The line
// must appear exactly once.
TEST_F(AppChatBridgeTest, TheSendResultLineLogsTheLengthOfTheTextNotTheText) {
    bridge->onSendMessage(bridgedMessage(0, 1, "12", "7", std::string("a private word")), true);
    EXPECT_EQ(testing::countDebugLogEntries("a private word"), 0u);
    EXPECT_EQ(testing::countDebugLogEntries("onSendMessage:index:1, type:0:text length:14"), 1u);
}

// The kit raises for a missing key or user id: a login or relogin it refuses is logged and the
// application goes on.
TEST_F(AppChatBridgeTest, ALoginTheKitRefusesIsLoggedAndTheApplicationGoesOn) {
    // With the key emptied here and the user id empty in the call below, both things the kit
    // insists on are missing.
    platform::Settings::instance().set("messagingAppKey", "");
    EXPECT_NO_THROW(bridge->dologin(""));
    EXPECT_NO_THROW(bridge->imRelogin());
    EXPECT_EQ(testing::countDebugLogEntries("The messaging login was refused"), 1u);
    EXPECT_EQ(testing::countDebugLogEntries("The messaging relogin was refused"), 1u);
    // The kit's listener list is reached through a static call and may outlast this bridge, so it
    // is emptied here. The checks above do not stop the test on failure, so this line is still
    // reached.
    vocen::VocenAPI::removeAllListeners();
}

TEST_F(AppChatBridgeTest, RegistrationKeepsEachScreenOnceAndAStartedVoiceReachesListsAsAMessage) {
    auto chat = std::make_shared<ChatScreen>(heard, "chat");
    bridge->registerListener(chat);
    // Registering the same object again is ignored; the count below would otherwise be 3, and each
    // event would reach the chat twice.
    bridge->registerListener(chat);
    bridge->registerListener(std::make_shared<LetterList>(heard));
    EXPECT_EQ(bridge->listenerArray().size(), 2u);
    // Never registered, so removing it must leave the list as it is. Listeners are removed by
    // plain pointer, which is why an object on the stack will do.
    Stranger notRegistered;
    bridge->unRegisterListener(&notRegistered);
    EXPECT_EQ(bridge->listenerArray().size(), 2u);
    // One event, two forms: the chat gets onStartVoice, while the letter list gets an ordinary
    // onReceiveMessage with type 3. The message has no text, so this path must cope with nullopt.
    bridge->onStartVoice(bridgedMessage(3, 1, "12", "7", std::nullopt));
    bridge->onPlayStop();
    EXPECT_EQ(heard.events,
              (std::vector<std::string>{"chat startVoice", "letters receive 3", "chat playStop"}));
    // The letter list stays registered but writes nothing for a stopped playback, so an empty list
    // afterwards shows that the chat is gone.
    bridge->unRegisterListener(chat.get());
    heard.events.clear();
    bridge->onPlayStop();
    EXPECT_TRUE(heard.events.empty());
}

// Failure comes first and success second, so that isInChat is seen to change from false to true.
TEST_F(AppChatBridgeTest, LoginOutcomesSetTheConnectionStatus) {
    bridge->onLoginFailed(3);
    EXPECT_EQ(application::AppManager::instance().connectionStatus(), 2);
    EXPECT_FALSE(bridge->isInChat());
    bridge->onLoginSuccess(false);
    EXPECT_EQ(application::AppManager::instance().connectionStatus(), 1);
    EXPECT_TRUE(bridge->isInChat());
    // The posted status is not the value kept by AppManager: success stores 1 but posts 3, while
    // failure has 2 in both places. The posted 3 belongs to the success and is not the code given
    // to onLoginFailed.
    EXPECT_EQ(posted, (std::vector<std::string>{"notify.network.status {\"status\":2}",
                                                "notify.network.status {\"status\":3}"}));
}

// ---- the in-memory store

TEST_F(AppChatBridgeTest, TheStoreStartsWithTheAnnouncementFriendAndKeepsFlagsBesideFriends) {
    EXPECT_EQ(VocenDataBase::getFriendList(), std::vector<std::string>{"公告"});
    EXPECT_EQ(VocenDataBase::newMessageFlags(), std::vector<bool>{false});
    EXPECT_TRUE(VocenDataBase::isFriend("公告"));
    // The result tells whether the name was added, so a repeated name gives false and leaves the
    // list unchanged.
    EXPECT_TRUE(VocenDataBase::addToFriendList("A"));
    EXPECT_FALSE(VocenDataBase::addToFriendList("A"));
    EXPECT_TRUE(VocenDataBase::addToFriendList("B"));
    EXPECT_EQ(VocenDataBase::getFriendList(), (std::vector<std::string>{"公告", "A", "B"}));

    // While "A" is the open chat its message raises no flag; "B" is not open, so its message does.
    VocenDataBase::setCurrentChatFriend("A", true);
    VocenDataBase::addFriendMsg(bridgedMessage(0, 1, "A", "me", std::string("x")), "A");
    VocenDataBase::addFriendMsg(bridgedMessage(0, 2, "B", "me", std::string("y")), "B");
    EXPECT_FALSE(VocenDataBase::hasNewMessage("A"));
    EXPECT_TRUE(VocenDataBase::hasNewMessage("B"));
    VocenDataBase::removeFromFriendList("A");
    EXPECT_EQ(VocenDataBase::getFriendList(), (std::vector<std::string>{"公告", "B"}));
    // Flags are matched to friends by position. Before the removal they were false, false, true;
    // taking "A" out must take out the flag at its index too, or "B" would inherit the false of
    // "A".
    EXPECT_EQ(VocenDataBase::newMessageFlags(), (std::vector<bool>{false, true}));
    VocenDataBase::removeFromFriendList("nobody");
    EXPECT_EQ(VocenDataBase::getFriendList().size(), 2u);

    // A live list shows later additions.
    EXPECT_EQ(VocenDataBase::getGroupMsgList("7"), nullptr);
    VocenDataBase::addGroupMsg(bridgedMessage(0, 1, "A", "7", std::string("1")), "7");
    // Fetched after the first message and before the second; its size of 2 below shows that it is
    // the store's own list and not a snapshot.
    auto live = VocenDataBase::getGroupMsgList("7");
    VocenDataBase::addGroupMsg(bridgedMessage(0, 2, "A", "7", std::string("2")), "7");
    EXPECT_EQ(live->size(), 2u);

    // Clearing does not leave the store empty: the announcement friend is put back, while the
    // message lists go back to null.
    VocenDataBase::clearDatabase();
    EXPECT_EQ(VocenDataBase::getFriendList(), std::vector<std::string>{"公告"});
    EXPECT_EQ(VocenDataBase::getGroupMsgList("7"), nullptr);
    EXPECT_EQ(VocenDataBase::getFriendMsgList("B"), nullptr);
}

TEST_F(AppChatBridgeTest, TheLoadingOverlayShowsOnceAndHidesHarmlessly) {
    using namespace platform::ui;
    // The key window belongs to the application as a whole, so the test starts from a reset one
    // and resets it again at the end.
    UIApplication::resetForTesting();
    auto window = UIWindow::create(Rect(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    // The window has to be the key one and visible before showLoading, as the overlay is expected
    // among its subviews. It starts with none, so the subview count is the overlay count.
    window->makeKeyAndVisible();
    // The overlays in the window, and the colour drawn at a corner of the screen.
    auto overlays = [&] { return window->subviews().size(); };
    // Renders the screen at scale 1 and reads a point near the left edge, away from the middle. If
    // rendering gives no picture, a default pixel is returned in place of reading through null.
    auto corner = [] {
        auto shot = UIViewRenderer::renderScreen(1.0);
        return shot ? testing::pixelAtPoint(*shot, Point{5, 100}) : platform::graphics::Rgba8{};
    };
    const platform::graphics::Rgba8 white{255, 255, 255, 255};
    // Each channel is 255 × (1 − 0.6) = 102. The comparisons allow a difference of 3 for rounding.
    const platform::graphics::Rgba8 dimmed{102, 102, 102, 255};  // black at 0.6 over white

    application::VocenProgressHud::hideLoading();  // nothing to hide
    EXPECT_EQ(overlays(), 0u);
    application::VocenProgressHud::showLoading();
    // A second show adds no second overlay, and the single hide below ends both: shows are not
    // counted, so callers cannot nest them.
    application::VocenProgressHud::showLoading();
    EXPECT_TRUE(application::VocenProgressHud::isShowing());
    EXPECT_EQ(overlays(), 1u);
    EXPECT_TRUE(testing::near(corner(), dimmed, 3));
    application::VocenProgressHud::hideLoading();
    EXPECT_FALSE(application::VocenProgressHud::isShowing());
    EXPECT_EQ(overlays(), 0u);
    EXPECT_TRUE(testing::near(corner(), white, 3));
    // Hiding again after the overlay is gone must be as harmless as hiding before it was ever
    // shown.
    application::VocenProgressHud::hideLoading();
    EXPECT_EQ(overlays(), 0u);
    // The test's own hold on the window is dropped before the application is reset.
    window.reset();
    UIApplication::resetForTesting();
}

// ---- the contact record

TEST(AppContactRecordTest, PropertyGroupsSpreadOverTheNamedFieldsByPosition) {
    auto group = [](std::vector<std::string> values) {
        datastore::UserProperty p;
        p.setValues(std::move(values));
        return p;
    };
    datastore::UserBaseInfo info;
    // With no groups there is nothing to spread, and the fields stay unset, which is not the same
    // as holding an empty text.
    info.parseValueProperties();
    EXPECT_FALSE(info.chName);
    // Three values fill the first three fields of the first group. Positions past the end, such as
    // company, stay unset, and so does phone, which comes from the second group.
    info.groups = {group({"http://p", "张三", "Zhang"})};
    info.parseValueProperties();
    EXPECT_EQ(info.portraitName, "http://p");
    EXPECT_EQ(info.chName, "张三");
    EXPECT_EQ(info.enName, "Zhang");
    EXPECT_FALSE(info.company);
    EXPECT_FALSE(info.phone);
    // The first group has eight places, so "ad" is the address and the ninth value, "extra", is
    // dropped. The second group gives phone, weixin and email, and a third group is not read.
    info.groups = {group({"p", "c", "e", "co", "d", "po", "ci", "ad", "extra"}),
                   group({"123", "wx", "a@b"}), group({"ignored"})};
    // Parsing again on the same object replaces what the earlier call set.
    info.parseValueProperties();
    EXPECT_EQ(info.address, "ad");
    EXPECT_EQ(info.phone, "123");
    EXPECT_EQ(info.weixin, "wx");
    EXPECT_EQ(info.email, "a@b");
}

TEST(AppContactRecordTest, AProfileGivesItsGroupsAndOnlyTheDictionaryBuilderSpreadsThem) {
    // Builds one property as the profile reply carries it. The defaults describe a plain value
    // without options; "city" below overrides both to become a choice.
    auto property = [](const char* name, const char* value, int index, int controlType = 1,
                       platform::Value options = platform::Value::array()) {
        return platform::Value::dictionary({{"propertyName", name},
                                            {"propertyValue", value},
                                            {"controlType", controlType},
                                            {"displayIndex", index},
                                            {"isRequired", false},
                                            {"optionList", options}});
    };
    // The only option has id 4, while "city" is given the value "9", so the lookup finds no text
    // to show.
    const platform::Value choices = platform::Value::array(
        {platform::Value::dictionary({{"optionLookupID", 4}, {"optionValue", "上海"}})});
    const platform::Value param = platform::Value::dictionary(
        {{"userID", 77},
         {"isFriend", 1},
         {"isDelete", 0},
         {"isActivation", 1},
         {"initial", "L"},
         {"propertyGroup",
          platform::Value::array({platform::Value::dictionary(
              {{"propertyGroupID", 1},
               {"propertyList",
                platform::Value::array(
                    {property("portrait", "http://p/77.png", 0), property("chName", "李四", 1),
                     property("enName", "Si Li", 2), property("city", "9", 3, 3, choices)})}})})}});
    // The reply is formatted once and the same profile goes to both builders, so any difference
    // between their results comes from the builders.
    const auto profile = application::CommonMethod::formatUserProfileWithParam(param);
    const auto plain = application::CommonMethod::userBaseInfoWithUserProfile(profile);
    EXPECT_EQ(plain.userID, 77);
    EXPECT_EQ(plain.isFriend, 1);
    EXPECT_EQ(plain.firstChar, "L");
    ASSERT_EQ(plain.groups.size(), 1u);
    // A choice whose value matches no option's id shows as the empty text.
    EXPECT_EQ(plain.groups[0].values(),
              (std::vector<std::string>{"http://p/77.png", "李四", "Si Li", ""}));
    // The values are present in groups, but this builder does not call for spreading, so the named
    // fields stay unset.
    EXPECT_FALSE(plain.chName);
    const auto spread = application::CommonMethod::userBaseInfoWithDictUserProfile(profile);
    EXPECT_EQ(spread.chName, "李四");
    // Spreading goes by position and not by property name: "city" is the fourth value and so lands
    // in company, as the empty text of its unmatched choice. Phone stays unset because the profile
    // has no second group.
    EXPECT_EQ(spread.company, "");
    EXPECT_FALSE(spread.phone);
}

}  // namespace
