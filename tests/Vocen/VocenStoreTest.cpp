// The kit's local store against a real msg.db per user: the store's life around the user key,
// messages stored and paged back in order, unread counts and marking read, the recent-chat
// list and its pruning, the user lists and lookups, head pictures in the user's folder, hostile
// user ids, peer ids and column names, and the kit-wide reset and background handling against
// the stand-in servers.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Vocen/Local/VocenMTMUserDetail.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/HttpChat.h"
#include "Vocen/Network/HttpUser.h"
#include "Vocen/Network/VocenMRoomInfo.h"
#include "VocenSessionFixture.h"
#include "platform/foundation/AppHome.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "testing/TemporaryFolder.h"

namespace vocentest {
namespace {

namespace fs = std::filesystem;
using platform::Value;
using vocen::HttpChat;
using vocen::HttpUser;
using vocen::VocenMTempData;
using vocen::VocenMTMUserDetail;

std::shared_ptr<HttpUser> user(std::int32_t id, std::string name, std::int32_t level = 0,
                               std::int32_t headType = 0,
                               std::optional<std::string> headValue = std::nullopt) {
    auto u = std::make_shared<HttpUser>();
    u->userID = id;
    u->userName = std::move(name);
    u->userLevel = level;
    u->headType = headType;
    u->headValue = std::move(headValue);
    return u;
}

Value messageRow(std::uint32_t peer, int type, double time, bool read, Value message) {
    return Value::dictionary({{"userid", peer},
                              {"type", type},
                              {"time", time},
                              {"read", read},
                              {"message", std::move(message)}});
}

class VocenStoreTest : public VocenSessionFixture {
  protected:
    void TearDown() override {
        VocenMTempData::resetDefault();
        VocenSessionFixture::TearDown();
    }

    // The user key is what the store waits for; the login chain itself is tested elsewhere.
    std::shared_ptr<VocenMTempData> storeFor(const std::string& id) {
        userID = id;
        session->setUserkey(testUserKey());
        return VocenMTempData::defaultTD();
    }

    fs::path documents() const { return platform::AppHome::documents(); }
    fs::path databaseFile() const { return documents() / userID / "msg.db"; }

    // The file as another reader sees it.
    std::int64_t countInFile(const std::string& sql, const std::vector<Value>& args = {}) {
        platform::SqliteDatabase file(databaseFile().string());
        if (!file.open()) return -1;
        return file.intForQuery(sql, "count", args).value_or(-1);
    }
};

TEST_F(VocenStoreTest, StoreExistsFromTheUserKeyUntilTheKitIsReset) {
    EXPECT_EQ(VocenMTempData::defaultTD(), nullptr);
    EXPECT_FALSE(fs::exists(documents() / userID));

    ASSERT_TRUE(logIn());
    auto store = VocenMTempData::defaultTD();
    ASSERT_TRUE(store);
    EXPECT_EQ(VocenMTempData::defaultTD(), store);
    EXPECT_EQ(store->appPath(), documents().string());
    EXPECT_EQ(store->userFolder(), (documents() / "alice").string());
    EXPECT_TRUE(store->isDatabaseOpen());
    EXPECT_FALSE(store->isInitiative());
    EXPECT_TRUE(fs::is_regular_file(databaseFile()));
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "DBFile is: " + databaseFile().string()),
              logLines.end());

    store->saveMsg(messageRow(42, 0, 1.0, false, "hi"), 42);
    store->addLastChatUser(42);
    store->clear();
    EXPECT_EQ(VocenMTempData::existingTD(), nullptr);
    EXPECT_FALSE(store->isDatabaseOpen());
    EXPECT_FALSE(store->getFndListInfo());
    // The reset cleared the session (no user key), so there is no store until the next login.
    EXPECT_EQ(VocenMTempData::defaultTD(), nullptr);

    const std::size_t loginsBefore = postedCount("resp_u_login");
    state = 1;
    session->connectLoginServer();
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") > loginsBefore; }));
    ASSERT_EQ(state, 2);
    auto next = VocenMTempData::defaultTD();
    ASSERT_TRUE(next);
    EXPECT_NE(next, store);
    // The messages outlive the store; the unread peer stayed in the recent list.
    EXPECT_EQ(next->getUnreadMsgCount(42), 1);
    EXPECT_EQ(next->getRecentChatList(), std::vector<std::uint32_t>{42});
}

TEST_F(VocenStoreTest, SavedMessagesComeBackInOrderPageByPage) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    for (int i = 1; i <= 25; ++i) {
        // Content bytes as the chat stores them, a NUL included.
        platform::Bytes content{static_cast<std::uint8_t>(i), 0x00, 0xff};
        store->saveMsg(messageRow(42, i % 4, 1700000000.5 + i, false, Value(content)), 42);
    }
    store->saveMsg(messageRow(43, 0, 1.0, false, "other peer"), 43);
    EXPECT_EQ(countInFile("select count(*) as 'count' from sqlite_master where type='table'"), 2);
    EXPECT_TRUE(store->checkHistoryExist("42"));
    EXPECT_FALSE(store->checkHistoryExist("44"));
    EXPECT_EQ(store->getUnreadMsgCount(42), 25);

    // No peer chosen yet.
    EXPECT_EQ(store->getHistoryMsg(), std::nullopt);

    store->initHistoryMsg(42);
    EXPECT_EQ(store->readHistoryNum(), 10);
    auto page = store->getHistoryMsg();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const Value& row = (*page)[static_cast<std::size_t>(i)];
        const int n = 16 + i;
        EXPECT_EQ(row["userid"], Value(42));
        EXPECT_EQ(row["type"], Value(n % 4));
        EXPECT_EQ(row["time"], Value(1700000000.5 + n));
        EXPECT_EQ(row["message"], Value(platform::Bytes{static_cast<std::uint8_t>(n), 0, 0xff}));
        // Read as the table held them before the page was marked.
        EXPECT_EQ(row["read"], Value(0));
    }
    // Every unread row of the peer is marked, not just the page; other peers are untouched.
    EXPECT_EQ(store->getUnreadMsgCount(42), 0);
    EXPECT_EQ(store->getUnreadMsgCount(43), 1);

    store->getPreHistoryMsg();
    page = store->getHistoryMsg();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 20u);
    EXPECT_EQ(page->front()["message"], Value(platform::Bytes{6, 0, 0xff}));
    EXPECT_EQ(page->back()["message"], Value(platform::Bytes{25, 0, 0xff}));
    EXPECT_EQ(page->back()["read"], Value(1));

    // Choosing no peer keeps the page size; a peer without a table has no history.
    store->initHistoryMsg(0);
    EXPECT_EQ(store->getHistoryMsg(), std::nullopt);
    EXPECT_EQ(store->readHistoryNum(), 20);
    store->initHistoryMsg(44);
    EXPECT_EQ(store->getHistoryMsg(), std::nullopt);
}

TEST_F(VocenStoreTest, PeerTablesAreMadeOnceAndPeerZeroIsNobody) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    store->saveMsg(messageRow(42, 0, 1.0, false, "a"), 42);
    store->saveMsg(messageRow(42, 0, 2.0, true, "b"), 42);
    store->saveMsg(messageRow(42, 1, 3.0, false, "c"), 42);
    EXPECT_EQ(countInFile("select count(*) as 'count' from sqlite_master where name=?", {"42"}), 1);
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42'"), 3);
    EXPECT_EQ(store->getUnreadMsgCount(42), 2);

    // A row missing a value stores NULL there.
    store->saveMsg(Value::dictionary({{"type", 0}}), 42);
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42' where message is null"), 1);

    store->saveMsg(messageRow(0, 0, 1.0, false, "to nobody"), 0);
    store->addLastChatUser(0);
    EXPECT_EQ(countInFile("select count(*) as 'count' from sqlite_master where name=?", {"0"}), 0);
    EXPECT_EQ(store->getUnreadMsgCount(0), 0);
    EXPECT_TRUE(store->getRecentChatList().empty());

    // Ids past the signed range name their tables as the kit always did, and still work.
    store->saveMsg(messageRow(4000000000u, 0, 1.0, false, "far"), 4000000000u);
    EXPECT_TRUE(store->checkHistoryExist("-294967296"));
    EXPECT_EQ(store->getUnreadMsgCount(4000000000u), 1);
}

TEST_F(VocenStoreTest, DeletingByColumnTakesOnlyTheTablesOwnColumns) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    for (int type : {0, 1, 0, 3}) store->saveMsg(messageRow(42, type, 1.0, false, "x"), 42);

    store->deleteSpecifiedMsg(42, "type", Value(0));
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42'"), 2);

    // A column name is written into the statement, so anything else is refused.
    for (const char* column : {"type = 1 OR 1", "1=1 --", "rowid", "", "TYPE"}) {
        store->deleteSpecifiedMsg(42, column, Value(1));
        EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42'"), 2) << column;
    }
    // A value that looks like SQL is just a value.
    store->deleteSpecifiedMsg(42, "message", Value("x' OR '1'='1"));
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42'"), 2);
    store->deleteSpecifiedMsg(42, "message", Value("x"));
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '42'"), 0);
}

TEST_F(VocenStoreTest, RecentChatListKeepsEachPeerOnceNewestLast) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->getRecentChatList().empty());
    // Deleting from a list that does not exist yet fails quietly.
    store->delLastChatUser(7, true);

    store->addLastChatUser(7);
    store->addLastChatUser(9);
    store->addLastChatUser(7);
    EXPECT_EQ(store->getRecentChatList(), (std::vector<std::uint32_t>{9, 7}));
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM 'recentchatlst'"), 2);

    store->addLastChatUser(11);
    store->delLastChatUser(9, true);
    EXPECT_EQ(store->getRecentChatList(), (std::vector<std::uint32_t>{7, 11}));
}

TEST_F(VocenStoreTest, PruningDropsFriendsAndPeersWithNothingUnread) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    store->getFndListInfo()->userlst = vocen::HttpUserList{user(5, "five")};
    // 5: a friend with unread messages; 6: a stranger with unread ones; 8: a stranger whose
    // messages were read; 10: a stranger with no messages at all.
    store->saveMsg(messageRow(5, 0, 1.0, false, "a"), 5);
    store->saveMsg(messageRow(6, 0, 1.0, false, "b"), 6);
    store->saveMsg(messageRow(8, 0, 1.0, true, "c"), 8);
    for (std::uint32_t peer : {5u, 6u, 8u, 10u}) store->addLastChatUser(peer);

    store->clearChatList();
    EXPECT_EQ(store->getRecentChatList(), std::vector<std::uint32_t>{6});
    // The pruning never deletes messages.
    EXPECT_EQ(countInFile("SELECT count(*) as 'count' FROM '8'"), 1);
}

TEST_F(VocenStoreTest, UserListsAreFilledInPlaceAndLookedUpInOrder) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    auto friends = store->getFndListInfo();
    EXPECT_FALSE(store->checkIfIsFriend(5));
    // No list yet: a temporary friend has nowhere to go.
    store->addTempFriend(99);
    EXPECT_FALSE(friends->userlst);

    friends->userlst = vocen::HttpUserList{user(5, "five", 1, 2, "h5"), user(6, "six")};
    store->getSearchInfo()->userlst = vocen::HttpUserList{user(7, "seven-search", 3)};
    store->getRecommendedInfo()->userlst =
        vocen::HttpUserList{user(7, "seven-recommended"), user(8, "eight", 4)};
    store->getOnlineListInfo()->userlst = vocen::HttpUserList{user(9, "nine")};
    auto chat = std::make_shared<HttpChat>();
    chat->peerType = HttpChat::kPeerUser;
    chat->peerID = 12;
    chat->peerName = "twelve";
    chat->peerLevel = 6;
    store->getChatListInfo()->userlist.chatList = std::vector<std::shared_ptr<HttpChat>>{chat};
    store->getChatListInfo()->roomlist.chatList =
        std::vector<std::shared_ptr<vocen::VocenMRoomInfo>>{
            std::make_shared<vocen::VocenMRoomInfo>(300, 0, "room")};

    EXPECT_TRUE(store->checkIfIsFriend(6));
    EXPECT_FALSE(store->checkIfIsFriend(7));
    store->addTempFriend(99);
    ASSERT_EQ(friends->userlst->size(), 3u);
    EXPECT_EQ(friends->userlst->back()->userName, "99");

    store->updateFriendList(6);
    EXPECT_EQ(friends->userlst->front()->userID, 6);
    store->updateFriendList(1234);
    EXPECT_EQ(friends->userlst->front()->userID, 6);

    // Friends come before the search results, those before the recommended users.
    auto found = store->getUserInfo(7);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "seven-search");
    EXPECT_EQ(found->level, 3);
    EXPECT_FALSE(found->ifWholeInfo);
    // The same scratch record, refilled.
    auto other = store->getUserInfo(8);
    EXPECT_EQ(other, found);
    EXPECT_EQ(found->name, "eight");
    EXPECT_EQ(store->getUserInfo(9)->name, "nine");
    auto fromChat = store->getUserInfo(12);
    ASSERT_TRUE(fromChat);
    EXPECT_EQ(fromChat->name, "twelve");
    EXPECT_EQ(fromChat->level, 6);
    EXPECT_EQ(store->getUserInfo(300), nullptr);
    EXPECT_EQ(store->getUserInfo(4242), nullptr);

    // A fetched detail replaces the one of the same user and renames the friend.
    auto detail = std::make_shared<VocenMTMUserDetail>();
    detail->userid = 5;
    detail->name = "Five";
    detail->headType = 2;
    detail->headValue = "new-head";
    detail->age = 30;
    detail->ifWholeInfo = true;
    store->addDetailUserInfo(detail);
    auto again = std::make_shared<VocenMTMUserDetail>(*detail);
    again->name = "Five again";
    store->addDetailUserInfo(again);
    ASSERT_EQ(store->detailUserList().size(), 1u);
    EXPECT_EQ(store->getUserInfo(5), again);
    const auto& five = *std::find_if(friends->userlst->begin(), friends->userlst->end(),
                                     [](const auto& u) { return u->userID == 5; });
    EXPECT_EQ(five->userName, "Five again");
    EXPECT_EQ(five->headType, 2);
    EXPECT_EQ(five->headValue, "new-head");

    // The own record answers first and takes the age of its own detail.
    store->getOwnInfo()->userid = 1001;
    auto own = std::make_shared<VocenMTMUserDetail>();
    own->userid = 1001;
    own->age = 41;
    store->addDetailUserInfo(own);
    EXPECT_EQ(store->getOwnInfo()->age, 41);
    EXPECT_EQ(store->getUserInfo(1001), store->getOwnInfo());

    EXPECT_TRUE(VocenMTempData::checkUserExist(&*friends->userlst, 6));
    EXPECT_FALSE(VocenMTempData::checkUserExist(&*friends->userlst, 7));
    EXPECT_FALSE(VocenMTempData::checkUserExist(nullptr, 6));
    vocen::HttpUserList withZero{user(0, "zero")};
    EXPECT_FALSE(VocenMTempData::checkUserExist(&withZero, 0));

    auto search = store->getSearchInfo();
    search->searchedNO = 40;
    search->curCount = 20;
    store->emptySearchInfo();
    EXPECT_EQ(search->searchedNO, 0);
    EXPECT_EQ(search->curCount, 0);
    ASSERT_TRUE(search->userlst);
    EXPECT_TRUE(search->userlst->empty());

    // The reset empties the lists the callers still hold.
    store->clear();
    EXPECT_TRUE(friends->userlst->empty());
    EXPECT_EQ(store->getUserInfo(5), nullptr);
}

TEST_F(VocenStoreTest, HeadPicturesAreFoundOnlyInTheUsersDownloadFolder) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->getHeadPathByValue("abc"), std::nullopt);

    const fs::path downloads = documents() / "1001" / "downloadRes";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile((downloads / "abc.jpg").string(),
                                                            std::string("jpeg")));
    EXPECT_EQ(store->getHeadPathByValue("abc"), (downloads / "abc.jpg").string());

    // A picture outside the folder that a crafted value would reach.
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile((documents() / "x.jpg").string(),
                                                            std::string("jpeg")));
    for (const char* value : {"../../x", "../x", "/etc/passwd", "", "..", "a\\b"})
        EXPECT_EQ(store->getHeadPathByValue(value), std::nullopt) << value;
}

TEST_F(VocenStoreTest, HostileUserIdsGetNoFolderAndNoDatabase) {
    for (const std::string& id :
         std::vector<std::string>{"../x", "/etc", "", "..", "a/b", std::string("a\0b", 3)}) {
        VocenMTempData::resetDefault();
        const fs::path sentinel = platform::AppHome::root() / "x";
        fs::create_directories(sentinel);
        auto store = storeFor(id);
        ASSERT_TRUE(store) << id;
        EXPECT_TRUE(store->userFolder().empty()) << id;
        EXPECT_FALSE(store->isDatabaseOpen()) << id;
        store->saveMsg(messageRow(42, 0, 1.0, false, "x"), 42);
        store->addLastChatUser(42);
        EXPECT_EQ(store->getUnreadMsgCount(42), 0);
        EXPECT_TRUE(store->getRecentChatList().empty());
        EXPECT_EQ(store->getHeadPathByValue("abc"), std::nullopt);
        store->deleteAllMsg();
        EXPECT_TRUE(fs::is_directory(sentinel)) << id;
        // Nothing was written anywhere in the app home but its fixed folders.
        EXPECT_FALSE(fs::exists(platform::AppHome::root() / "x" / "msg.db")) << id;
        EXPECT_FALSE(fs::exists(documents() / "msg.db")) << id;
        EXPECT_TRUE(fs::is_empty(documents())) << id;
        // Lists still work without files.
        store->getFndListInfo()->userlst = vocen::HttpUserList{user(5, "five")};
        EXPECT_TRUE(store->checkIfIsFriend(5));
    }
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Open Database failed."), logLines.end());
}

TEST_F(VocenStoreTest, DeletingEverythingRemovesTheUsersFolderOnly) {
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    store->saveMsg(messageRow(42, 0, 1.0, false, "x"), 42);
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        (documents() / "1001" / "voice" / "v.amr").string(), std::string("#!AMR\n")));
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        (documents() / "1002" / "msg.db").string(), std::string()));
    store->deleteAllMsg();
    EXPECT_FALSE(fs::exists(documents() / "1001"));
    EXPECT_TRUE(fs::exists(documents() / "1002" / "msg.db"));
}

TEST_F(VocenStoreTest, AFileThatIsNoDatabaseIsLoggedAndLeavesResultsEmpty) {
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(
        (documents() / "1001" / "msg.db").string(), std::string(4096, 'z')));
    auto store = storeFor("1001");
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isDatabaseOpen());
    EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Open Database failed."), logLines.end());
    store->saveMsg(messageRow(42, 0, 1.0, false, "x"), 42);
    store->initHistoryMsg(42);
    EXPECT_EQ(store->getHistoryMsg(), std::nullopt);
    EXPECT_EQ(store->getUnreadMsgCount(42), 0);
    EXPECT_FALSE(store->checkHistoryExist("42"));
}

TEST_F(VocenStoreTest, ResetClearsTheWholeKitAndPrunesTheRecentList) {
    ASSERT_TRUE(logIn());
    auto store = VocenMTempData::defaultTD();
    ASSERT_TRUE(store);
    store->getFndListInfo()->userlst = vocen::HttpUserList{user(5, "five")};
    store->saveMsg(messageRow(6, 0, 1.0, false, "unread"), 6);
    for (std::uint32_t peer : {5u, 6u}) store->addLastChatUser(peer);
    int portalCleared = 0;
    auto hooks = session->hooks();
    hooks.clearPortal = [&] { ++portalCleared; };
    session->setHooks(hooks);
    ASSERT_TRUE(vocen::VocenMFoundation::existingMFd());

    store->clear();
    EXPECT_TRUE(session->userkey().empty());
    EXPECT_EQ(session->server(), vocen::VocenMWelcom::kNone);
    EXPECT_FALSE(session->isKeepAliveRunning());
    EXPECT_EQ(vocen::VocenMFoundation::existingMFd(), nullptr);
    EXPECT_GT(singleChat->cleared, 0);
    EXPECT_GT(chatRoom->cleared, 0);
    EXPECT_GT(portalCleared, 0);
    EXPECT_FALSE(store->isInitiative());
    EXPECT_EQ(VocenMTempData::existingTD(), nullptr);
    // The friend's entry went; the stranger with an unread message stayed.
    platform::SqliteDatabase file(databaseFile().string());
    ASSERT_TRUE(file.open());
    auto rows = file.executeQuery("SELECT userid FROM 'recentchatlst'");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (platform::Array{Value::dictionary({{"userid", 6}})}));
}

TEST_F(VocenStoreTest, BackgroundQuietsTheChatsAndReturnReconnectsOrReports) {
    // Before the user-server session exists, both do nothing.
    auto early = storeFor("alice");
    ASSERT_TRUE(early);
    early->willResignActive();
    early->didBecomeActive();
    EXPECT_EQ(singleChat->resigned, 0);
    EXPECT_EQ(postedCount("resp_m_recoveringnetwork_er"), 0u);
    VocenMTempData::resetDefault();

    ASSERT_TRUE(logIn());
    auto store = VocenMTempData::defaultTD();
    ASSERT_TRUE(store);
    auto hub = vocen::VocenMFoundation::defaultMFd();
    ASSERT_TRUE(hub->mwFdNetworkGetVocenState());
    // The application has left the foreground when it tells the store.
    appActive = false;
    store->willResignActive();
    EXPECT_TRUE(store->isInitiative());
    EXPECT_EQ(singleChat->resigned, 1);
    EXPECT_EQ(chatRoom->resigned, 1);
    EXPECT_FALSE(hub->mwFdNetworkGetVocenState());

    // Back with the network: the user server again, and the login there.
    const std::size_t loginsBefore = postedCount("resp_u_login");
    appActive = true;
    store->didBecomeActive();
    EXPECT_FALSE(store->isInitiative());
    ASSERT_TRUE(pumpUntil([&] { return postedCount("resp_u_login") > loginsBefore; }));
    EXPECT_EQ(state, 2);

    // Back without a network: reported at once.
    appActive = false;
    store->willResignActive();
    platform::Reachability::simulateStatus(platform::Reachability::Status::NotReachable);
    appActive = true;
    store->didBecomeActive();
    EXPECT_EQ(postedCount("resp_m_recoveringnetwork_er"), 1u);
}

TEST(VocenUserDetailTest, ListEntriesFillWhatTheyKnowAndKeepTheAge) {
    VocenMTMUserDetail detail;
    detail.ifWholeInfo = true;
    detail.userid = 5;
    detail.name = "Full";
    detail.mail = "m@example.com";
    detail.age = 33;
    detail.sex = 1;
    detail.birthday = "1990-01-01";
    detail.canStrangerChat = 1;
    detail.applist.emplace();

    HttpUser simple;
    simple.userID = 6;
    simple.userName = "Six";
    simple.userLevel = 3;
    simple.headType = 2;
    simple.headValue = "h6";
    detail.initWithHttpSimple(simple);
    EXPECT_FALSE(detail.ifWholeInfo);
    EXPECT_EQ(detail.userid, 6);
    EXPECT_EQ(detail.name, "Six");
    EXPECT_EQ(detail.mail, std::nullopt);
    EXPECT_EQ(detail.age, 33);
    EXPECT_EQ(detail.sex, 0);
    EXPECT_EQ(detail.birthday, std::nullopt);
    EXPECT_EQ(detail.canStrangerChat, 0);
    EXPECT_EQ(detail.level, 3);
    EXPECT_EQ(detail.headType, 2);
    EXPECT_EQ(detail.headValue, "h6");
    EXPECT_FALSE(detail.applist);

    HttpChat room;
    room.peerType = HttpChat::kPeerRoom;
    room.peerID = 300;
    room.peerName = "room";
    detail.initWithHttpChat(room);
    EXPECT_EQ(detail.userid, 6);
    EXPECT_EQ(detail.name, "Six");

    HttpChat person;
    person.peerType = HttpChat::kPeerUser;
    person.peerID = 12;
    person.peerLevel = 4;
    detail.initWithHttpChat(person);
    EXPECT_EQ(detail.userid, 12);
    EXPECT_EQ(detail.name, std::nullopt);
    EXPECT_EQ(detail.level, 4);
    EXPECT_EQ(detail.headValue, std::nullopt);
    EXPECT_EQ(detail.age, 33);
}

}  // namespace
}  // namespace vocentest
