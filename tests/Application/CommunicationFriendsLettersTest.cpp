// The friend list and the private-letter list with their shared row, driven as a member would
// against the sandbox: the chat-group service's friend and letter lists on the stand-in
// application server, the messaging servers speaking the real protocol for incoming letters,
// the real chat cache and user cache in SQLite.

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "AppScreenTestEnvironment.h"
#include "Application/Block/FrameworkElements/List/EmptyMessageView.h"
#include "Application/Block/FrameworkElements/Widgets/AlphabetIndexView.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationFriendListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationMessageListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/MessageListCell.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/FirendUserListDataModal.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenMessage.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageNamed.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"

using application::CommunicationFriendListViewController;
using application::CommunicationMessageListViewController;
using application::FriendGroup;
using application::MessageListCell;
using platform::Value;
using platform::ui::NSIndexPath;

namespace {

class FriendsLettersTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "10001"}}));
        // The member directory the login would have loaded.
        for (const auto& m : testing::Sandbox::sampleMembers()) cacheUser(m.userID, m.chName);
    }

    void TearDown() override {
        // Requests still out must not report into the next test once this sandbox is gone.
        for (const auto& vc : nav->viewControllers())
            if (auto screen = std::dynamic_pointer_cast<tpvlib::TpvRootViewController>(vc))
                screen->cancelConnection();
        if (friends) friends->cancelConnection();
        if (letters) letters->cancelConnection();
        friends.reset();
        letters.reset();
        application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppSandboxChatTest::TearDown();
    }

    static void cacheUser(std::int32_t id, const std::string& name) {
        datastore::UserBaseInfo user;
        user.userID = id;
        user.chName = name;
        datastore::PelmarDBManager::instance().upinsertUserIntoDB(user, 1.0);
    }

    // The "special" halves of the requests the server received at that path.
    std::vector<Value> requestsTo(const std::string& path) const {
        std::vector<Value> out;
        for (const auto& r : sandbox->chatGroupServer().requests()) {
            if (r.path != path) continue;
            const std::string text =
                r.method == "GET" ? r.queryValue("ReqContent").value_or("") : r.body;
            auto body = Value::fromJSON(text);
            out.push_back(body ? (*body)["special"] : Value());
        }
        return out;
    }
    std::vector<Value> listRequests() const {
        return requestsTo("/chatgroupService/GetPrivateLetterUserList");
    }

    // A received one-to-one text from `from` to the member, as the bridge stores it.
    static void storeLetter(const std::string& from, const std::string& text, int date,
                            int isRead = 0) {
        vocen::VocenMessage m;
        m.setType(0);
        m.setSenderID(from);
        m.setReceiverID(std::string("10001"));
        m.setText(text);
        m.setDate(date);
        datastore::PelmarDBManager::instance().insertChatIntoDB(m, from, isRead);
    }

    std::shared_ptr<CommunicationMessageListViewController> openLetters() {
        letters = CommunicationMessageListViewController::create(moc, home);
        push(letters);
        return letters;
    }

    // The friend list, reached as a member reaches it: the letter list's bar button.
    std::shared_ptr<CommunicationFriendListViewController> openFriendsFromLetters() {
        openLetters();
        EXPECT_TRUE(waitFor([&] { return letters->entries().size() == 2; }));
        ui.tap(letters->rightButton());
        ui.settle(1);
        friends = std::dynamic_pointer_cast<CommunicationFriendListViewController>(
            nav->topViewController());
        return friends;
    }

    std::vector<std::string> sectionLetters() const {
        std::vector<std::string> out;
        for (const FriendGroup& g : friends->keys()) out.push_back(g.indexChar);
        return out;
    }
    std::vector<std::string> namesIn(const std::string& letter) const {
        std::vector<std::string> out;
        for (const FriendGroup& g : friends->keys())
            if (g.indexChar == letter)
                for (const auto& u : g.valueList) out.push_back(u.chName.value_or(""));
        return out;
    }

    std::shared_ptr<MessageListCell> letterRow(int row) {
        ui.layout();
        return std::dynamic_pointer_cast<MessageListCell>(
            letters->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }
    std::shared_ptr<MessageListCell> letterRowOf(std::int32_t userId) {
        const auto list = letters->entries();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i]->userId() == userId) return letterRow(static_cast<int>(i));
        return nullptr;
    }
    std::vector<std::int32_t> letterIds() const {
        std::vector<std::int32_t> ids;
        for (const auto& e : letters->entries()) ids.push_back(e->userId());
        return ids;
    }
    std::unique_ptr<standin::StandInPeerClient> peerFor(const std::string& id) {
        const std::string key = "0123456789abcdef0123456789ab" + id.substr(id.size() - 4);
        sandbox->userServer().acceptUserKey(key, id);
        auto peer = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        EXPECT_TRUE(peer->logIn(sandbox->userServer().port(), key));
        return peer;
    }

    std::shared_ptr<CommunicationFriendListViewController> friends;
    std::shared_ptr<CommunicationMessageListViewController> letters;
};

// ---- Friend list ----

TEST_F(FriendsLettersTest, FriendsComeInPinyinSectionsWithoutTheMemberAndAreMarkedFriends) {
    ASSERT_TRUE(openFriendsFromLetters());
    ASSERT_TRUE(waitFor([&] { return friends->keys().size() == 3; }));
    testing::ScreenShots::captureIfRequested("FriendList");
    EXPECT_EQ(friends->title(), "好友列表");
    const auto requests = listRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back()["type"], Value(1));
    EXPECT_EQ(requests.back()["pageNo"], Value(1));
    EXPECT_EQ(requests.front()["type"], Value(0));  // the letter list's own request

    // 李娜 and 刘洋 both under L, in display order; the member himself (王小明) is not listed.
    EXPECT_EQ(sectionLetters(), (std::vector<std::string>{"C", "L", "Z"}));
    EXPECT_EQ(friends->indexKeys(), sectionLetters());
    EXPECT_EQ(namesIn("L"), (std::vector<std::string>{"李娜", "刘洋"}));
    EXPECT_TRUE(namesIn("W").empty());
    auto& table = *friends->tableView;
    EXPECT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(1), 2);
    auto header = friends->tableViewViewForHeaderInSection(table, 2);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->frame().size.height, 20);
    ASSERT_FALSE(header->subviews().empty());
    auto headerLabel = std::dynamic_pointer_cast<platform::ui::UILabel>(header->subviews().front());
    ASSERT_TRUE(headerLabel);
    EXPECT_EQ(headerLabel->text(), "Z");
    EXPECT_EQ(headerLabel->textColor(), platform::ui::UIColor::whiteColor());
    ui.layout();
    auto row = std::dynamic_pointer_cast<MessageListCell>(
        table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), "刘洋");
    EXPECT_TRUE(row->newMessageButton()->isHidden());

    // Every listed user is a friend in the user cache now.
    auto& store = datastore::PelmarDBManager::instance();
    for (std::int32_t id : {10002, 10003, 10004, 10005}) EXPECT_EQ(store.isFriend(id), 1) << id;

    // The index bar: 27 titles, A to Z and "#".
    ASSERT_TRUE(friends->indexView());
    EXPECT_EQ(friends->indexView()->titles().size(), 27u);
    EXPECT_EQ(friends->indexView()->titles().front(), "A");
    EXPECT_EQ(friends->indexView()->titles().back(), "#");
}

TEST_F(FriendsLettersTest, ASuccessfulReplyReplacesTheFriendsAnErrorReplyKeepsThem) {
    std::atomic<int> reply{0};
    auto entry = [](int index, int id) {
        return Value::dictionary(
            {{"displayIndex", index}, {"userId", id}, {"userImageUrl", ""}, {"userName", ""}});
    };
    sandbox->chatGroupServer().route(
        "GET", "/chatgroupService/GetPrivateLetterUserList",
        [&](const testing::HttpStandInServer::Request& r) {
            const bool forFriends = r.queryValue("ReqContent").value_or("").find("\"type\":1") !=
                                    std::string::npos;
            Value list = Value::array();
            std::string code = "200";
            if (forFriends) {
                const int n = ++reply;
                if (n == 1)
                    list = Value::array({entry(1, 10002), entry(2, 10003), entry(3, 10004)});
                else if (n == 2)
                    list = Value::array({entry(1, 10005)});
                else
                    code = "500";
            }
            return testing::HttpStandInServer::Reply::json(
                Value::dictionary({{"code", code},
                                   {"description", "busy"},
                                   {"content", Value::dictionary({{"userList", list}})}})
                    .toJSON());
        });
    friends = CommunicationFriendListViewController::create(moc, home);
    push(friends);
    ASSERT_TRUE(waitFor([&] { return friends->keys().size() == 3; }));
    EXPECT_EQ(sectionLetters(), (std::vector<std::string>{"C", "L", "Z"}));

    // A pull asks again; the shorter reply leaves none of the earlier friends behind.
    ui.pullDown(friends->tableView, 80);
    ASSERT_TRUE(waitFor([&] { return friends->entries().size() == 1; }));
    ui.settle(1);
    EXPECT_EQ(sectionLetters(), (std::vector<std::string>{"L"}));
    EXPECT_EQ(namesIn("L"), (std::vector<std::string>{"刘洋"}));

    // An error reply keeps the friends known.
    ui.pullDown(friends->tableView, 80);
    ASSERT_TRUE(waitFor([&] { return reply == 3 && friends->connDic.empty(); }));
    ui.settle(1);
    EXPECT_EQ(friends->entries().size(), 1u);
    EXPECT_EQ(namesIn("L"), (std::vector<std::string>{"刘洋"}));
}

TEST_F(FriendsLettersTest, TheIndexBarScrollsToALettersSectionAndIgnoresLettersWithoutFriends) {
    // Enough friends to scroll: one or two under each of a dozen letters, and one whose name
    // starts with a digit (a section before "A", with no title on the bar).
    const std::vector<std::string> names = {"Anna",  "Bob",    "Carl", "Dora", "Emil",
                                            "Fay",   "Gus",    "Hana", "Ivan", "Jon",
                                            "Kim",   "Yves",   "Zoe",  "Zack", "3D打印"};
    Value list = Value::array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int id = 20001 + static_cast<int>(i);
        cacheUser(id, names[i]);
        list.append(Value::dictionary({{"displayIndex", static_cast<int>(i) + 1},
                                       {"userId", id},
                                       {"userImageUrl", ""},
                                       {"userName", names[i]}}));
    }
    sandbox->chatGroupServer().route(
        "GET", "/chatgroupService/GetPrivateLetterUserList",
        testing::HttpStandInServer::Reply::json(
            Value::dictionary({{"code", "200"},
                               {"content", Value::dictionary({{"userList", list}})}})
                .toJSON()));
    friends = CommunicationFriendListViewController::create(moc, home);
    push(friends);
    ASSERT_TRUE(waitFor([&] { return friends->keys().size() == 14; }));
    ui.settle(1);
    EXPECT_EQ(friends->keys().front().indexChar, "3");
    EXPECT_EQ(namesIn("Z"), (std::vector<std::string>{"Zoe", "Zack"}));
    auto& table = *friends->tableView;
    const double top = table.contentOffset().y;

    auto index = friends->indexView();
    ASSERT_TRUE(index);
    const auto& labels = index->itemLabels();
    ASSERT_EQ(labels.size(), 27u);
    // "#" and "Q" have no friends: the table stays where it is.
    ui.tap(labels[26]);
    ui.tap(labels[16]);
    ui.settle(1);
    EXPECT_EQ(table.contentOffset().y, top);
    // "E": its section's first row comes to the top.
    ui.tap(labels[4]);
    ui.settle(1);
    EXPECT_GT(table.contentOffset().y, top);
    const auto visible = table.indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    const int eSection = 5;  // "3", then A to E
    EXPECT_EQ(friends->keys()[eSection].indexChar, "E");
    EXPECT_EQ(visible.front().section, eSection);
    EXPECT_EQ(visible.front().row, 0);
    // "K", near the end: the table scrolls as far as it goes, K's rows in view.
    ui.tap(labels[10]);
    ui.settle(1);
    EXPECT_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().size.height);
    bool kShown = false;
    for (const auto& path : table.indexPathsForVisibleRows()) kShown |= path.section == 11;
    EXPECT_TRUE(kShown);
    // Rows under the bar's strip are still tappable elsewhere: the bar takes only its strip.
    EXPECT_FALSE(index->pointInside(platform::ui::Point(100, 100), nullptr));
    EXPECT_TRUE(index->pointInside(
        platform::ui::Point(index->bounds().size.width - 15, 100), nullptr));
}

TEST_F(FriendsLettersTest, DeletingAFriendIsLocalAndTheListIsRebuiltAtOnce) {
    ASSERT_TRUE(openFriendsFromLetters());
    ASSERT_TRUE(waitFor([&] { return friends->keys().size() == 3; }));
    ui.settle(1);
    auto& table = *friends->tableView;
    auto row = [&](int section, int r) {
        ui.layout();
        return std::dynamic_pointer_cast<MessageListCell>(
            table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, section)));
    };
    // A swipe reveals the row's delete button; a swipe on another row hides the first one's.
    auto chen = row(0, 0);
    ASSERT_TRUE(chen);
    EXPECT_TRUE(chen->deleteButton()->isHidden());
    ui.swipe(chen, platform::ui::UISwipeGestureRecognizerDirectionLeft);
    EXPECT_FALSE(chen->deleteButton()->isHidden());
    auto li = row(1, 0);
    ui.swipe(li, platform::ui::UISwipeGestureRecognizerDirectionRight);
    EXPECT_FALSE(li->deleteButton()->isHidden());
    EXPECT_TRUE(chen->deleteButton()->isHidden());

    auto requestCount = [&] {
        return sandbox->appServer().requests().size() + sandbox->chatGroupServer().requests().size();
    };
    const std::size_t sent = requestCount();
    ui.tap(li->deleteButton());
    ui.settle(1);
    // Nothing went to the server; 李娜 is gone from the context and from the rows at once.
    EXPECT_EQ(requestCount(), sent);
    EXPECT_EQ(namesIn("L"), (std::vector<std::string>{"刘洋"}));
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);
    for (const auto& e : friends->entries()) EXPECT_NE(e->userId(), 10002);
    EXPECT_EQ(row(1, 0)->nameLabel()->text(), "刘洋");

    // The member page's friend removal takes the same way.
    friends->deleteFriendUser(10004);
    EXPECT_EQ(sectionLetters(), (std::vector<std::string>{"L", "Z"}));
}

TEST_F(FriendsLettersTest, FriendRowsRedrawForMessagesExceptPrivateOnesInsideARoom) {
    ASSERT_TRUE(openFriendsFromLetters());
    ASSERT_TRUE(waitFor([&] { return friends->keys().size() == 3; }));
    ui.settle(1);
    auto zhang = [&] {
        ui.layout();
        return std::dynamic_pointer_cast<MessageListCell>(
            friends->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 2)));
    };
    ASSERT_TRUE(zhang());
    EXPECT_EQ(zhang()->messLabel()->text(), "");
    storeLetter("10003", "明天见", 1797240000);
    auto inRoom = std::make_shared<vocen::VocenMessage>();
    inRoom->setSenderID(std::string("10003"));
    inRoom->setIsRoomMsg(true);
    inRoom->setPrivate(true);
    friends->onReceiveMessage(inRoom);
    EXPECT_EQ(zhang()->messLabel()->text(), "");
    auto letter = std::make_shared<vocen::VocenMessage>();
    letter->setSenderID(std::string("10003"));
    friends->onReceiveMessage(letter);
    EXPECT_EQ(zhang()->messLabel()->text(), "张伟:明天见");
}

// ---- Private-letter list ----

TEST_F(FriendsLettersTest, LettersShowTheServersUsersWithLastLetterAndUnreadBadge) {
    storeLetter("10002", "第一封", 1797240000);
    storeLetter("10002", "第二封", 1797240060);
    storeLetter("10002", "第三封", 1797240120);
    openLetters();
    ASSERT_TRUE(waitFor([&] { return letters->entries().size() == 2; }));
    ui.settle(1);
    testing::ScreenShots::captureIfRequested("PrivateLetterList");
    EXPECT_EQ(letters->title(), "私信");
    ASSERT_FALSE(listRequests().empty());
    EXPECT_EQ(listRequests().back()["type"], Value(0));
    EXPECT_EQ(listRequests().back()["pageNo"], Value(1));
    // Two users and the empty footer row, all 64 high.
    EXPECT_EQ(letters->tableView->numberOfRowsInSection(0), 3);
    EXPECT_EQ(letters->tableView->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))
                  .size.height,
              64);
    EXPECT_FALSE(std::dynamic_pointer_cast<MessageListCell>(letters->tableView->cellForRowAtIndexPath(
        NSIndexPath::indexPathForRow(2, 0))));

    auto li = letterRowOf(10002);
    ASSERT_TRUE(li);
    EXPECT_EQ(li->nameLabel()->text(), "李娜");
    EXPECT_EQ(li->messLabel()->text(), "李娜:第三封");
    EXPECT_FALSE(li->dateLabel()->text().empty());
    EXPECT_FALSE(li->newMessageButton()->isHidden());
    EXPECT_EQ(li->newMessageButton()->currentTitle(), "3");
    auto zhang = letterRowOf(10003);
    ASSERT_TRUE(zhang);
    EXPECT_TRUE(zhang->newMessageButton()->isHidden());
    EXPECT_EQ(zhang->messLabel()->text(), "");

    // Opening the chat passes the three, hides the badge and marks the letters read, so the
    // list shown again (it asks the server again) keeps the badge hidden.
    application::CommonMethod::getInstance().setNavigationRootViewController(home);
    ui.tap(li->containerView());
    ui.layout();
    auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
        nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->friendID, "10002");
    EXPECT_EQ(chat->chatType, application::ChatTypePrivate);
    // The three passed on; the screen's first history request has since added its page of 20.
    EXPECT_EQ(chat->newMessageCount, 3 + 20);
    EXPECT_TRUE(li->newMessageButton()->isHidden());
    EXPECT_EQ(datastore::PelmarDBManager::instance().getPrivateNewMessageCount("10002", "10001"), 0);
    const std::size_t asked = listRequests().size();
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() > asked && letters->entries().size() == 2; }));
    // Leaving the chat reported the private chat (type 0) on a request of its own.
    ASSERT_TRUE(waitFor([&] {
        return requestsTo("/chatgroupService/SubmitPrivateLetter").size() == 1;
    }));
    EXPECT_EQ(requestsTo("/chatgroupService/SubmitPrivateLetter")[0]["type"], Value(0));
    ui.settle(1);
    EXPECT_TRUE(letterRowOf(10002)->newMessageButton()->isHidden());

    // The avatar opens the member page.
    ui.tap(letterRowOf(10003)->portImageView());
    ui.layout();
    auto page = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId, 10003);
}

TEST_F(FriendsLettersTest, DeleteAsksTheServerWithTypeThreeAndRemovesTheRowOnlyWhenItAgrees) {
    openLetters();
    ASSERT_TRUE(waitFor([&] { return letters->entries().size() == 2; }));
    ui.settle(1);

    // A refusal keeps the entry (and the pending id): the group service takes a deletion only
    // from the member's own session, and the envelope carries none yet.
    auto li = letterRowOf(10002);
    ui.swipe(li, platform::ui::UISwipeGestureRecognizerDirectionLeft);
    ASSERT_FALSE(li->deleteButton()->isHidden());
    ui.tap(li->deleteButton());
    ASSERT_TRUE(waitFor([&] { return requestsTo("/chatgroupService/SubmitPrivateLetter").size() == 1 &&
                                     letters->connDic.empty(); }));
    auto sent = requestsTo("/chatgroupService/SubmitPrivateLetter").front();
    EXPECT_EQ(sent["type"], Value(3));
    EXPECT_EQ(sent["userId"], Value(10002));
    EXPECT_EQ(letterIds(), (std::vector<std::int32_t>{10002, 10003}));
    EXPECT_EQ(letters->lastUserId(), 10002);
    ui.settle(5);

    // Signed in, agreed: the row goes, the banner says so; the last one gone shows the empty
    // list.
    application::AppManager::instance().setCommon(memberCommon());
    for (std::int32_t id : {10002, 10003}) {
        auto row = letterRowOf(id);
        ASSERT_TRUE(row) << id;
        ui.swipe(row, platform::ui::UISwipeGestureRecognizerDirectionRight);
        ui.tap(row->deleteButton());
        ASSERT_TRUE(waitFor([&] {
            for (auto each : letterIds())
                if (each == id) return false;
            return true;
        })) << id;
        EXPECT_EQ(bannerText(), "操作成功");
        EXPECT_EQ(letters->lastUserId(), 0);
        ui.settle(5);
    }
    EXPECT_EQ(letters->tableView->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(letters->emptyMessageView && ui.isOnScreen(*letters->emptyMessageView));
}

TEST_F(FriendsLettersTest, IncomingMessagesAddTheirSendersWhateverChatTheyCameIn) {
    ASSERT_TRUE(logInToChat());
    openLetters();
    ASSERT_TRUE(waitFor([&] { return letters->entries().size() == 2; }));
    ui.settle(1);

    // From a listed user on screen: the rows are redrawn with the new letter and badge.
    auto lina = peerFor("10002");
    ASSERT_TRUE(lina->sendShortMessage("10001", 0, standin::textContent("在吗")));
    ASSERT_TRUE(waitFor([&] {
        auto row = letterRowOf(10002);
        return row && row->messLabel()->text() == "李娜:在吗";
    }));
    EXPECT_EQ(letterRowOf(10002)->newMessageButton()->currentTitle(),
              "1");
    EXPECT_EQ(letterIds().size(), 2u);

    // A group message from someone not listed puts its sender at the top, by the cached record,
    // as a letter does.
    auto liu = peerFor("10005");
    ASSERT_TRUE(liu->sendGroupMessage("502", 0, standin::textContent("大家好")));
    ASSERT_TRUE(waitFor([&] { return letterIds().size() == 3; }));
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupLastMessage("502").text,
              std::optional<std::string>("大家好"));
    EXPECT_EQ(letterIds().front(), 10005);
    ASSERT_TRUE(letterRowOf(10005));
    EXPECT_EQ(letterRowOf(10005)->nameLabel()->text(), "刘洋");

    // A letter from someone not listed: the sender joins the top, among those added so.
    auto chen = peerFor("10004");
    ASSERT_TRUE(chen->sendShortMessage("10001", 0, standin::textContent("你好")));
    ASSERT_TRUE(waitFor([&] { return letterIds().size() == 4; }));
    const auto ids = letterIds();
    EXPECT_NE(std::find(ids.begin(), ids.begin() + 2, 10004), ids.begin() + 2);
    auto row = letterRowOf(10004);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameLabel()->text(), "陈静");
    EXPECT_EQ(row->messLabel()->text(), "陈静:你好");

    // A sender the user cache does not know is listed by id, not as user 0.
    auto stranger = peerFor("10099");
    ASSERT_TRUE(stranger->sendShortMessage("10001", 0, standin::textContent("hello")));
    ASSERT_TRUE(waitFor([&] { return letterIds().size() == 5; }));
    bool found = false;
    for (const auto& e : letters->entries()) {
        EXPECT_NE(e->userId(), 0);
        if (e->userId() == 10099) found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(letterRowOf(10099)->messLabel()->text(), ":hello");

    // The member's own message, as the bridge hands on a voice being recorded, is no different:
    // its sender, not on screen, joins the list.
    auto own = std::make_shared<vocen::VocenMessage>();
    own->setType(3);
    own->setSenderID(std::string("10001"));
    own->setReceiverID(std::string("10002"));
    application::iChatInstance::instance()->onStartVoice(own);
    ASSERT_TRUE(waitFor([&] { return letterIds().size() == 6; }));
    const auto withOwn = letterIds();
    EXPECT_NE(std::find(withOwn.begin(), withOwn.end(), 10001), withOwn.end());
}

// ---- The row ----

TEST_F(FriendsLettersTest, TheRowShowsTheLastLetterByKindAndItsBadgeAndSwipes) {
    struct Case {
        std::int32_t type;
        std::string sender;
        std::optional<std::string> text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {2, "10002", std::nullopt, "李娜:图片"},  {1, "10002", std::nullopt, "李娜:图片"},
        {3, "10002", std::nullopt, "李娜:语音"},  {7, "10002", std::nullopt, "李娜:未知"},
        {0, "10077", std::string("hi"), ":hi"},   {0, "10001", std::string("好的"), "王小明:好的"},
    };
    auto entry = moc->insert<datastore::PrivateUserListDataModal>(
        datastore::PrivateUserListDataModal::kEntityName);
    auto cell = MessageListCell::create("reuse_cell_id", home, moc);
    int date = 1797240000;
    for (const auto& c : cases) {
        // The conversation between the member and the row's user (10077 or 10002).
        const std::string other = c.sender == "10001" ? "10002" : c.sender;
        entry->setUserId(static_cast<std::int32_t>(Value(other).intValue()));
        entry->setUserName(std::string("name"));
        entry->setUserImageUrl(std::string(""));
        vocen::VocenMessage m;
        m.setType(c.type);
        m.setSenderID(c.sender);
        m.setReceiverID(std::string(c.sender == "10001" ? other : "10001"));
        m.setText(c.text);
        m.setDate(++date);
        datastore::PelmarDBManager::instance().insertChatIntoDB(m, other, 1);
        cell->updateItemInfo(entry);
        EXPECT_EQ(cell->messLabel()->text(), c.shown) << c.type << " " << c.sender;
    }
    // No avatar address: the default picture, no fetch.
    EXPECT_TRUE(cell->getImageUrls().empty());
    EXPECT_EQ(cell->portImageView()->image(), platform::ui::imageNamed("chat_person_cell_default.png"));

    // A fresh row for a user without letters shows name and avatar only.
    auto fresh = MessageListCell::create("reuse_cell_id", home, moc);
    entry->setUserId(10055);
    fresh->updateItemInfo(entry);
    EXPECT_EQ(fresh->nameLabel()->text(), "name");
    EXPECT_EQ(fresh->messLabel()->text(), "");
    EXPECT_EQ(fresh->dateLabel()->text(), "");

    // The badge: 3 shows; 0 hides it and keeps the count a tap reports.
    struct Recorder : application::MessageListCellDelegate {
        void getMemberInfo(const application::UserListEntry&) override { ++members; }
        void startToChat(MessageListCell&, const application::UserListEntry&,
                         std::int32_t count) override {
            counts.push_back(count);
        }
        void deleteUserInfo(const application::UserListEntry& e) override { deleted = e; }
        void hiddenOtherCellDeleteButton() override { ++hides; }
        int members = 0, hides = 0;
        std::vector<std::int32_t> counts;
        application::UserListEntry deleted;
    };
    auto recorder = std::make_shared<Recorder>();
    fresh->setDelegate(recorder);
    fresh->updateMessageCount(3);
    EXPECT_FALSE(fresh->newMessageButton()->isHidden());
    fresh->updateMessageCount(0);
    EXPECT_TRUE(fresh->newMessageButton()->isHidden());
    fresh->updateMessageCount();
    EXPECT_EQ(fresh->newMessageButton()->currentTitle(), "4");
    fresh->updateMessageCount(0);
    fresh->setFrame(platform::ui::Rect(0, 100, 320, 64));
    window()->addSubview(fresh);
    ui.tap(fresh->containerView());
    EXPECT_EQ(recorder->counts, (std::vector<std::int32_t>{4}));
    ui.tap(fresh->portImageView());
    EXPECT_EQ(recorder->members, 1);
    EXPECT_EQ(recorder->counts.size(), 1u);  // the avatar's tap is not also the row's
    // Swipes either way reveal the delete button, each first asking to hide the others'.
    ui.swipe(fresh, platform::ui::UISwipeGestureRecognizerDirectionRight);
    EXPECT_FALSE(fresh->deleteButton()->isHidden());
    fresh->hiddenDeleteButton();
    ui.swipe(fresh, platform::ui::UISwipeGestureRecognizerDirectionLeft);
    EXPECT_FALSE(fresh->deleteButton()->isHidden());
    EXPECT_EQ(recorder->hides, 2);
    ui.tap(fresh->deleteButton());
    EXPECT_EQ(recorder->deleted, entry);

    // Reuse empties the texts but keeps the entry and the count.
    fresh->prepareForReuse();
    EXPECT_EQ(fresh->nameLabel()->text(), "");
    EXPECT_EQ(fresh->getPrivateUserListDataModal(), entry);
    EXPECT_EQ(fresh->newMessageCount(), 4);
    fresh->removeFromSuperview();

    // The plain row has the views only.
    auto plain = MessageListCell::createPlain("plain");
    EXPECT_FALSE(plain->deleteButton());
    EXPECT_TRUE(plain->nameLabel());
}

TEST_F(FriendsLettersTest, TheChatTabsLetterButtonOpensTheLetterList) {
    auto tab = application::CommunicationListViewController::create(moc, home);
    push(tab);
    // The tab's own loads settle first (they go on after a reply, on a short delay).
    ASSERT_TRUE(waitFor([&] { return !tab->isFirstLoad(); }));
    ui.settle(1);
    ASSERT_TRUE(waitFor([&] { return tab->connDic.empty(); }));
    ASSERT_TRUE(tab->privateButton());
    tab->privateButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    ui.layout();
    EXPECT_TRUE(std::dynamic_pointer_cast<CommunicationMessageListViewController>(
        nav->topViewController()));
    // The tab's refresh timer would go on asking after this sandbox is gone.
    if (tab->refreshTimer()) tab->refreshTimer()->invalidate();
    tab->cancelConnection();
}

}  // namespace
