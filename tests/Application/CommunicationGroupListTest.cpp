// The chat tab's group list and its rows, driven as a member would against the sandbox: the
// group service on the stand-in application server, the messaging servers speaking the real
// protocol, a real offline SQLite table and chat cache.
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SandboxRequests.h"
#include "AppSandboxChatFixture.h"
#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/VocenDataBase.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/EntityModel.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "DrawnInk.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMHttp.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "Vocen/VocenAPI.h"
#include "Vocen/VocenConfig.h"
#include "Vocen/VocenMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "platform/graphics/ImageIO.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/Hex.h"
#include "testing/HttpStandInServer.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/messaging/StandInPortal.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicationListViewCell;
using application::CommunicationListViewController;
using application::iChatInstance;
using datastore::ChatGroupDataModal;

namespace {

class GroupListTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        auto& manager = application::AppManager::instance();
        manager.setCheckInterval(120);
        manager.setCommon(platform::Value::dictionary({{"userId", "10001"}}));
        manager.setGroupVisiable(true);
    }

    void TearDown() override {
        list.reset();
        AppSandboxChatTest::TearDown();
    }

    // The group-list requests the chat-group service received, their "special" halves.
    std::vector<platform::Value> listRequests() const {
        std::vector<platform::Value> out;
        for (const auto& r : sandbox->chatGroupServer().requests()) {
            if (r.path != "/chatgroupService/GetChatGroup") continue;
            auto body = platform::Value::fromJSON(r.queryValue("ReqContent").value_or(""));
            out.push_back(body ? (*body)["special"] : platform::Value());
        }
        return out;
    }

    std::shared_ptr<CommunicationListViewController> openList() {
        list = CommunicationListViewController::create(moc, home);
        push(list);
        return list;
    }

    // Opens the list and waits until the server has had both of its first requests, they are
    // answered and the four sample groups show, so that later counts start from a still list.
    bool openLoadedList() {
        openList();
        return waitFor([&] {
            return listRequests().size() >= 2 && !list->isFirstLoad() &&
                   list->groupCount() == 4 && list->connDic.empty();
        });
    }

    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        auto table = list->tableView;
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<CommunicationListViewCell>(
                list->tableViewCellForRowAtIndexPath(
                    *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
            names.push_back(cell ? cell->titleLabel()->text() : "?");
        }
        return names;
    }

    std::shared_ptr<CommunicationListViewCell> rowFor(int groupId) {
        auto table = list->tableView;
        for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<CommunicationListViewCell>(
                list->tableViewCellForRowAtIndexPath(
                    *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
            if (cell && cell->getGroupDataModal()->groupId() == groupId) return cell;
        }
        return nullptr;
    }

    // The group ids of the offline table, as a fresh context loads them.
    std::vector<int> offlineGroupIds() {
        auto fresh = platform::ManagedObjectContext::create();
        datastore::OffLineDBCacheManager::handleCommunicateGroupListDB("10001", fresh);
        std::vector<int> ids;
        const auto found = fresh->execute(platform::FetchRequest(ChatGroupDataModal::kEntityName));
        for (const auto& o : found.value_or(std::vector<std::shared_ptr<platform::ManagedObject>>{}))
            ids.push_back(std::dynamic_pointer_cast<ChatGroupDataModal>(o)->groupId());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::string since(double seconds) {
        return application::CommonMethod::convertLongTimeToString(seconds);
    }

    std::shared_ptr<CommunicationListViewController> list;
};

const std::vector<std::string> kAllGroups = {"华南物流公开群", "佩尔玛会员群", "东方贸易采购",
                                             "陈静"};

TEST_F(GroupListTest, AFirstLoadAsksForEverythingTwiceThenTheTimerAsksForChangesSinceTheReply) {
    openList();
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 2 && list->groupCount() == 4; }));
    for (const auto& special : listRequests()) {
        EXPECT_EQ(special["startTime"].stringValue(), since(0));
        EXPECT_EQ(special["pageNo"].intValue(), 1);
        EXPECT_EQ(special["groupType"].stringValue(), "2");
        EXPECT_EQ(special["endTime"].stringValue(), "");
        EXPECT_FALSE(special.contains("keyword"));
    }
    ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad() && offlineGroupIds().size() == 4; }));
    // The public group first, then by last message and the server's order.
    EXPECT_EQ(shownNames(), kAllGroups);
    EXPECT_EQ(list->tableView->numberOfRowsInSection(0), 4);  // no footer row
    EXPECT_EQ(offlineGroupIds(), (std::vector<int>{501, 502, 503, 504}));
    EXPECT_EQ(application::AppManager::instance().connectionStatus(), 1);

    // The load-older footer sends nothing: the list is one page.
    list->loadListData(0, false);
    ui.settle(1);
    EXPECT_EQ(listRequests().size(), 2u);

    // Two minutes on, the timer asks for what changed since the reply's time.
    ui.settle(120);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == 3; }));
    EXPECT_EQ(listRequests()[2]["startTime"].stringValue(), since(1797240000));
    ASSERT_TRUE(waitFor([&] { return application::AppManager::instance().connectionStatus() == 1; }));
    EXPECT_EQ(shownNames(), kAllGroups);  // nothing changed: the list stays
}

// A login reply whose refresh time is 0 gives no interval: the list refreshes every two minutes
// as without one, rather than asking the server on every pass of the run loop.
TEST_F(GroupListTest, WithARefreshTimeOfZeroTheListRefreshesEveryTwoMinutes) {
    application::AppManager::instance().setCheckInterval(0);
    ASSERT_TRUE(openLoadedList());
    const std::size_t loaded = listRequests().size();
    EXPECT_EQ(loaded, 2u);
    ui.settle(1);
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty(); }));
    EXPECT_EQ(listRequests().size(), loaded);
    ui.settle(120);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == loaded + 1; }));
}

TEST_F(GroupListTest, TheOfflineListShowsBeforeTheServerAnswers) {
    {
        auto stored = platform::ManagedObjectContext::create();
        auto g = stored->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
        g->setGroupId(777);
        g->setGroupName("离线群");
        g->setUserCount(5);
        datastore::PelmarDBManager::instance().upinsertCommunicateGroupList(
            std::string("10001"), {g}, platform::Value("1797000000000"), stored);
    }
    openList();  // the run loop has not turned: no reply can have come
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"离线群"}));
    EXPECT_EQ(list->tableView->alpha(), 1);
    ASSERT_TRUE(waitFor([&] { return !listRequests().empty(); }));
    // Even with a stored list, the first request asks for everything.
    EXPECT_EQ(listRequests()[0]["startTime"].stringValue(), since(0));
}

TEST_F(GroupListTest, ASearchShowsItsResultWithoutTouchingTheOfflineListAndCancelBringsTheListBack) {
    ASSERT_TRUE(openLoadedList());
    const std::size_t before = listRequests().size();

    auto field = list->searchBar()->textField();
    ASSERT_TRUE(ui.typeText(field, "物流"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult(); }))
        << listRequests().back()["keyword"].stringValue() << " " << listRequests().size() - before
        << " " << list->searchBar()->text() << " " << bannerText();
    EXPECT_EQ(listRequests().back()["keyword"].stringValue(), "物流");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"华南物流公开群"}));
    EXPECT_EQ(offlineGroupIds(), (std::vector<int>{501, 502, 503, 504}));

    // A member's name finds the groups that member is in.
    ASSERT_TRUE(ui.clearText(field));
    ASSERT_TRUE(ui.typeText(field, "张伟"));
    ui.pressReturn();
    ASSERT_TRUE(waitFor([&] { return list->groupCount() == 2; }));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"佩尔玛会员群", "东方贸易采购"}));

    ASSERT_TRUE(list->searchBar()->becomeFirstResponder());
    ui.layout();
    ASSERT_TRUE(ui.tap(list->searchBar()->cancelButton()));
    EXPECT_EQ(list->searchBar()->text(), "");
    ASSERT_TRUE(waitFor([&] { return !list->showsSearchResult() && list->groupCount() == 4; }));
    const auto cancelled = listRequests().back();
    EXPECT_FALSE(cancelled.contains("keyword"));
    EXPECT_EQ(cancelled["startTime"].stringValue(), since(0));  // the whole list, as at first
    EXPECT_EQ(listRequests().size(), before + 3);
    EXPECT_EQ(shownNames(), kAllGroups);
    EXPECT_EQ(offlineGroupIds(), (std::vector<int>{501, 502, 503, 504}));
}

// A reply overtaken by a request of the other kind is out of date: a refresh of the whole list
// sent before a search does not replace the search's result when it comes in after it, and a
// search's reply that comes in after the member cancelled the search does not replace the list.
TEST_F(GroupListTest, RepliesOvertakenByASearchOrItsCancelLeaveTheShownListAlone) {
    ASSERT_TRUE(openLoadedList());
    auto& server = sandbox->chatGroupServer();
    const std::string path = "/chatgroupService/GetChatGroup";
    // The sandbox's own answers to the whole list and to a search, fetched before the route is
    // taken over to hold one kind back.
    std::string listTarget, listContent;
    for (const auto& r : server.requests()) {
        if (r.path != path) continue;
        listTarget = r.target;
        listContent = r.queryValue("ReqContent").value_or("");
    }
    auto fetch = [&](const std::string& target) {
        const auto result =
            platform::URLConnection::sendSynchronousRequest(platform::URLRequest(server.url(target)));
        return std::string(result.data.begin(), result.data.end());
    };
    const std::string wholeList = fetch(listTarget);
    auto envelope = platform::Value::fromJSON(listContent);
    ASSERT_TRUE(envelope.has_value());
    platform::Value special = (*envelope)["special"];
    special.set("keyword", "物流");
    envelope->set("special", special);
    const std::string found =
        fetch(path + "?ReqContent=" + platform::strings::percentEscapeComponent(envelope->toJSON()));
    ASSERT_NE(found.find("华南物流公开群"), std::string::npos);
    ASSERT_EQ(found.find("东方贸易采购"), std::string::npos);
    auto holdBack = [&](bool searches) {
        server.route("GET", path, [=](const testing::HttpStandInServer::Request& r) {
            const auto body = platform::Value::fromJSON(r.queryValue("ReqContent").value_or(""));
            const bool search = body && (*body)["special"].contains("keyword");
            const std::string& reply = search ? found : wholeList;
            if (search != searches) return testing::HttpStandInServer::Reply::json(reply);
            return testing::HttpStandInServer::Reply::stalled(
                       testing::HttpStandInServer::Reply::Kind::StallBeforeHeaders, reply)
                .header("Content-Type", "application/json");
        });
    };
    auto field = list->searchBar()->textField();

    // A refresh goes out and is held back; a search goes out after it and is answered.
    holdBack(false);
    platform::NotificationCenter::defaultCenter().post(
        CommunicationListViewController::kRefreshGroupNotification);
    ASSERT_TRUE(waitFor([&] { return server.stalledCount() == 1; }));
    ASSERT_TRUE(ui.typeText(field, "物流"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult(); }));
    server.releaseStalled();
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty(); }));
    ui.settle(1);
    EXPECT_TRUE(list->showsSearchResult());
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"华南物流公开群"}));

    // A search goes out and is held back; the member cancels it, and the whole list comes back.
    holdBack(true);
    ASSERT_TRUE(ui.clearText(field));
    ASSERT_TRUE(ui.typeText(field, "物流"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return server.stalledCount() == 1; }));
    ASSERT_TRUE(list->searchBar()->becomeFirstResponder());
    ui.layout();
    ASSERT_TRUE(ui.tap(list->searchBar()->cancelButton()));
    ASSERT_TRUE(waitFor([&] { return !list->showsSearchResult() && list->groupCount() == 4; }));
    server.releaseStalled();
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty(); }));
    ui.settle(1);
    EXPECT_FALSE(list->showsSearchResult());
    EXPECT_EQ(shownNames(), kAllGroups);
}

// A refresh sent while a search is out asks only for what changed since the stored time; when
// it is answered after the search, the member's whole list comes back (the offline copy with
// the change on top), in the shown list, the context and the offline copy alike.
TEST_F(GroupListTest, ARefreshAnsweredAfterASearchBringsBackTheWholeList) {
    ASSERT_TRUE(openLoadedList());
    auto& server = sandbox->chatGroupServer();
    const std::string path = "/chatgroupService/GetChatGroup";
    // One group changes on the server after the list was loaded: another member joins 502.
    platform::URLRequest join(server.url("/chatgroupService/JoinChatGroup"));
    join.setHTTPMethod("POST");
    join.setHTTPBody(
        platform::Value::dictionary(
            {{"common", sandbox_requests::signedInCommon(sandbox->appServer().baseURL(), "lina")},
             {"special", platform::Value::dictionary({{"groupId", 502}, {"userIDList", "10002"}})}})
            .toJSON());
    ASSERT_EQ(platform::URLConnection::sendSynchronousRequest(join).response->statusCode(), 200);

    // The sandbox's own answers, fetched before the route is taken over to hold them back.
    platform::Value sent;
    for (const auto& r : server.requests())
        if (r.path == path)
            sent = platform::Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(sent);
    ASSERT_TRUE(sent.isDictionary());
    auto fetch = [&](const std::string& startTime, const std::optional<std::string>& keyword) {
        platform::Value envelope = sent;
        platform::Value special = envelope["special"];
        special.set("startTime", startTime);
        if (keyword) special.set("keyword", *keyword);
        envelope.set("special", special);
        const auto result = platform::URLConnection::sendSynchronousRequest(platform::URLRequest(
            server.url(path + "?ReqContent=" +
                       platform::strings::percentEscapeComponent(envelope.toJSON()))));
        return std::string(result.data.begin(), result.data.end());
    };
    const std::string changes = fetch(since(1797240000), std::nullopt);
    ASSERT_NE(changes.find("东方贸易采购"), std::string::npos);
    ASSERT_EQ(changes.find("佩尔玛会员群"), std::string::npos) << changes;  // only what changed
    const std::string found = fetch(since(1797240000), "物流");
    ASSERT_NE(found.find("华南物流公开群"), std::string::npos);

    // Searches and refreshes wait for their gate; they come back in the order the test opens
    // the gates.
    struct Gates {
        std::mutex mutex;
        std::condition_variable changed;
        bool search = false, refresh = false;
    };
    auto gates = std::make_shared<Gates>();
    server.route("GET", path, [=](const testing::HttpStandInServer::Request& r) {
        const auto body = platform::Value::fromJSON(r.queryValue("ReqContent").value_or(""));
        const bool search = body && (*body)["special"].contains("keyword");
        std::unique_lock<std::mutex> hold(gates->mutex);
        gates->changed.wait_for(hold, std::chrono::seconds(10),
                                [&] { return search ? gates->search : gates->refresh; });
        return testing::HttpStandInServer::Reply::json(search ? found : changes);
    });
    auto open = [&](bool Gates::*gate) {
        std::lock_guard<std::mutex> hold(gates->mutex);
        (*gates).*gate = true;
        gates->changed.notify_all();
    };

    const std::size_t before = listRequests().size();
    auto field = list->searchBar()->textField();
    ASSERT_TRUE(ui.typeText(field, "物流"));
    ASSERT_TRUE(ui.pressReturn());  // the search goes out
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == before + 1; }));
    platform::NotificationCenter::defaultCenter().post(
        CommunicationListViewController::kRefreshGroupNotification);  // the refresh goes out
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == before + 2; }));
    EXPECT_EQ(listRequests().back()["startTime"].stringValue(), since(1797240000));
    EXPECT_FALSE(listRequests().back().contains("keyword"));

    open(&Gates::search);  // the search is answered
    ASSERT_TRUE(waitFor([&] { return list->showsSearchResult(); }));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"华南物流公开群"}));
    open(&Gates::refresh);  // then the refresh
    ASSERT_TRUE(waitFor([&] { return list->connDic.empty() && !list->showsSearchResult(); }));
    ui.settle(1);
    EXPECT_EQ(shownNames(), kAllGroups);
    EXPECT_EQ(list->groupCount(), 4u);
    auto inContext = moc->execute(platform::FetchRequest(ChatGroupDataModal::kEntityName));
    ASSERT_TRUE(inContext);
    EXPECT_EQ(inContext->size(), 4u);
    EXPECT_EQ(offlineGroupIds(), (std::vector<int>{501, 502, 503, 504}));
    // The change came with it: 502 has one member more.
    EXPECT_EQ(rowFor(502)->getGroupDataModal()->userCount(), 4);
    // The drawn tab shows the four rows.
    testing::ScreenShots::captureIfRequested("GroupList_AfterSearchAndRefresh");
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    for (const auto& name : kAllGroups) EXPECT_TRUE(ui.isTextVisible(name)) << name;
    const auto table = list->tableView->convertRectToView(list->tableView->bounds(), nullptr);
    const double lastRowTop = table.minY() + list->searchBar()->frame().size.height + 3 * 64 -
                              list->tableView->contentOffset().y;
    // The fourth row's separator line (0xcccccc) is drawn.
    bool separator = false;
    for (int y = static_cast<int>(lastRowTop) + 60; y < static_cast<int>(lastRowTop) + 66; ++y) {
        const auto p = screen->pixel(static_cast<int>(table.midX()), y);
        if (std::abs(p.r - 0xcc) < 6 && std::abs(p.g - 0xcc) < 6 && std::abs(p.b - 0xcc) < 6)
            separator = true;
    }
    EXPECT_TRUE(separator);
}

// The rows stand in the order of the list's sort from the first drawing: the public group, then
// the groups by their newest stored message, then by the server's order. Drawing the rows moves
// none; a new message moves its group.
TEST_F(GroupListTest, RowsStandInTheirOrderFromTheFirstDrawingAndMoveOnlyWhenTheirMessagesChange) {
    auto& db = datastore::PelmarDBManager::instance();
    auto store = [&](const char* group, int id, int date) {
        vocen::VocenMessage m;
        m.setMsgid(id);
        m.setType(0);
        m.setDate(date);
        m.setSenderID(std::string("10002"));
        m.setReceiverID(std::string(group));
        m.setText("消息" + std::to_string(id));
        m.setIsRoomMsg(true);
        db.insertChatIntoDB(m, std::string(group), 1);
    };
    // 陈静 (504) holds the newest message, 东方贸易采购 (502) an older one; 501 holds none.
    store("504", 1, 1797200000);
    store("502", 2, 1797100000);
    const std::vector<std::string> ordered = {"华南物流公开群", "陈静", "东方贸易采购",
                                              "佩尔玛会员群"};
    openList();
    // Before any reply: the offline copy is empty, nothing shows; once the list is in, the
    // order holds at the first drawing.
    ASSERT_TRUE(waitFor([&] { return list->groupCount() == 4; }));
    std::vector<std::string> firstDrawn;
    for (const auto& g : list->groups()) firstDrawn.push_back(g->groupName().value_or(""));
    EXPECT_EQ(firstDrawn, ordered);
    EXPECT_EQ(shownNames(), ordered);
    ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad() && list->connDic.empty(); }));
    ui.settle(1);  // the delayed refresh and everything else the list does on its own
    EXPECT_EQ(shownNames(), ordered);
    testing::ScreenShots::captureIfRequested("GroupList_Ordered");
    // Drawn: the second row shows 陈静 at its place.
    auto second = rowFor(504);
    ASSERT_TRUE(second);
    EXPECT_TRUE(ui.isTextVisible("陈静"));
    auto shown = ui.findByText("陈静");
    ASSERT_TRUE(shown);
    const auto at = shown->convertRectToView(shown->bounds(), nullptr);
    auto firstRow = ui.findByText("华南物流公开群");
    ASSERT_TRUE(firstRow);
    const auto above = firstRow->convertRectToView(firstRow->bounds(), nullptr);
    EXPECT_NEAR(at.minY() - above.minY(), 64, 1);

    // A newer message for 佩尔玛会员群 moves it up to the top of the private groups.
    store("501", 3, 1797300000);
    auto message = std::make_shared<vocen::VocenMessage>();
    message->setReceiverID("501");
    list->onReceiveMessage(message);
    EXPECT_EQ(shownNames(),
              (std::vector<std::string>{"华南物流公开群", "佩尔玛会员群", "陈静", "东方贸易采购"}));
}

TEST_F(GroupListTest, TheGroupScreensNotificationsDeleteRefreshAndRequest) {
    ASSERT_TRUE(openLoadedList());
    auto& center = platform::NotificationCenter::defaultCenter();
    std::size_t count = listRequests().size();

    // A group deleted by its owner goes at once, without asking the server.
    center.post(CommunicationListViewController::kDeleteGroupNotification, nullptr,
                platform::Value::dictionary({{"groupId", 502}}));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"华南物流公开群", "佩尔玛会员群", "陈静"}));
    ui.settle(1);
    EXPECT_EQ(listRequests().size(), count);

    auto& manager = application::AppManager::instance();
    manager.setConnectionStatus(0);
    center.post(CommunicationListViewController::kRefreshGroupNotification);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() == count + 1; }));
    // Its answer first: a request for the same address would take the running one's place.
    ASSERT_TRUE(waitFor([&] { return manager.connectionStatus() == 1; }));
    ASSERT_TRUE(list->connDic.empty());
    center.post(CommunicationListViewController::kQuitGroupNotification, nullptr,
                platform::Value::dictionary({{"groupId", 501}}));
    // This list sent a new request (lists that earlier tests' home containers left behind
    // hear the posts as well, so the server's count says less).
    EXPECT_EQ(list->connDic.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return listRequests().size() >= count + 2; }));
    EXPECT_FALSE(listRequests().back()["startTime"].stringValue() == since(0));
}

TEST_F(GroupListTest, MessagesFromTheBridgeCountUnreadReorderAndRefreshForUnknownGroups) {
    iChatInstance::instance()->dologin("10001");
    ASSERT_TRUE(waitFor([] { return iChatInstance::instance()->isInChat(); }));
    ASSERT_TRUE(openLoadedList());
    ASSERT_TRUE(waitFor([&] { return application::AppManager::instance().connectionStatus() == 1; }));
    const std::size_t count = listRequests().size();

    const std::string key = "0123456789abcdef0123456789abcdef";
    sandbox->userServer().acceptUserKey(key, "10003");
    standin::StandInPeerClient peer(vocen::vocenConfig());
    ASSERT_TRUE(peer.logIn(sandbox->userServer().port(), key));
    ASSERT_TRUE(peer.sendGroupMessage("502", 0, standin::textContent("请查收")));
    ASSERT_TRUE(waitFor([&] {
        auto row = rowFor(502);
        return row && row->newMessageCount() == 1;
    })) << datastore::PelmarDBManager::instance().getGroupNewMessageCount("502", "10001") << " "
        << iChatInstance::instance()->listenerArray().size();
    auto row = rowFor(502);
    EXPECT_EQ(row->newMessageLabel()->text(), "1");
    EXPECT_FALSE(row->newMessageButton()->isHidden());
    EXPECT_EQ(row->lastSpeakMemberNameLabel()->text().substr(row->lastSpeakMemberNameLabel()->text().find(':')),
              ":请查收");
    // The group with the newest message leads the private groups.
    EXPECT_EQ(shownNames()[1], "东方贸易采购");
    EXPECT_EQ(listRequests().size(), count);  // a known group asks nothing

    // A private message (to the member, not a group) makes the list ask again; the placeholder
    // of the delayed refresh never does.
    auto placeholder = std::make_shared<vocen::VocenMessage>();
    placeholder->setReceiverID("-100");
    list->onReceiveMessage(placeholder);
    ui.settle(1);
    EXPECT_EQ(listRequests().size(), count);
    ASSERT_TRUE(peer.sendShortMessage("10001", 0, standin::textContent("私聊")));
    ASSERT_TRUE(waitFor([&] { return listRequests().size() > count; }));

    // Opening the chat clears the count and marks the group's messages read.
    application::CommonMethod::getInstance().setNavigationRootViewController(home);
    row = rowFor(502);
    list->startToChat(*row, row->getGroupDataModal(), row->newMessageCount());
    ui.layout();
    auto chat = std::dynamic_pointer_cast<application::CommunicatChatViewController>(
        nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->groupID, "502");
    EXPECT_GE(chat->newMessageCount, 1);
    EXPECT_EQ(row->newMessageCount(), 0);
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupNewMessageCount("502", "10001"), 0);
    application::CommonMethod::getInstance().setNavigationRootViewController(nullptr);
}

TEST_F(GroupListTest, TheTabPlacesOneNewGroupButtonOnTheParentAndTakesItAway) {
    openList();
    const auto& items = home->navigationItem()->rightBarButtonItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->customView(), list->addGroupButton());
    EXPECT_EQ(list->addGroupButton()->frame().size.width, 24);
    list->viewWillDisappear(false);
    EXPECT_TRUE(home->navigationItem()->rightBarButtonItems().empty());
}

// ---- Rows ----

class GroupRowTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        application::AppManager::instance().setGroupVisiable(true);
        datastore::UserBaseInfo user;
        user.userID = 10002;
        user.chName = "李娜";
        datastore::PelmarDBManager::instance().upinsertUserIntoDB(user, 0);
    }
    void TearDown() override {
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    std::shared_ptr<ChatGroupDataModal> group(int members, int type = 1, int canChat = 1) {
        auto g = moc->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
        g->setGroupId(88);
        g->setGroupName("测试群");
        g->setUserCount(members);
        g->setGroupType(type);
        g->setCanChat(canChat);
        return g;
    }

    static datastore::ChatModel message(int type, std::optional<std::string> text) {
        datastore::ChatModel m;
        m.type = type;
        m.text = std::move(text);
        m.senderID = "10002";
        m.date = 1386466800;
        return m;
    }
};

TEST_F(GroupRowTest, ThePreviewNamesTheSenderAndTheKindOfMessage) {
    struct Case {
        int type;
        std::optional<std::string> text;
        std::string preview;
    };
    const std::vector<Case> cases = {
        {0, "下午开会", "李娜:下午开会"},
        {1, std::nullopt, "李娜:图片"},
        {2, std::nullopt, "李娜:图片"},
        {3, std::nullopt, "李娜:语音"},
        {7, std::nullopt, "李娜:未知"},
        {0, std::nullopt, ""},
        {0, std::string(iChatInstance::GroupDeletedMarker),
         tpvlib::TpvTextPool::textForKey("groupDeleted")},
    };
    for (const Case& c : cases) {
        auto cell = CommunicationListViewCell::create("row");
        cell->updateCellInfo(group(10), message(c.type, c.text));
        EXPECT_EQ(cell->lastSpeakMemberNameLabel()->text(), c.preview) << c.type;
        const bool red = c.text && *c.text == iChatInstance::GroupDeletedMarker;
        EXPECT_EQ(cell->lastSpeakMemberNameLabel()->textColor().red() == 1 &&
                      cell->lastSpeakMemberNameLabel()->textColor().green() == 0,
                  red);
    }
    // An unknown sender leaves the name empty; no message leaves preview and time empty.
    auto cell = CommunicationListViewCell::create("row");
    auto m = message(0, "你好");
    m.senderID = "99999";
    cell->updateCellInfo(group(10), m);
    EXPECT_EQ(cell->lastSpeakMemberNameLabel()->text(), ":你好");
    auto empty = CommunicationListViewCell::create("row");
    empty->updateCellInfo(group(10), {});
    EXPECT_EQ(empty->lastSpeakMemberNameLabel()->text(), "");
    EXPECT_EQ(empty->dateLabel()->text(), "");
}

TEST_F(GroupRowTest, BadgeMemberCountAndStatusIconsFollowTheGroup) {
    auto cell = CommunicationListViewCell::create("row");
    cell->updateMessageCount(0);
    EXPECT_TRUE(cell->newMessageButton()->isHidden());
    cell->updateMessageCount(-2);
    EXPECT_TRUE(cell->newMessageLabel()->isHidden());
    cell->updateMessageCount(5);
    EXPECT_FALSE(cell->newMessageButton()->isHidden());
    EXPECT_EQ(cell->newMessageLabel()->text(), "5");
    EXPECT_EQ(cell->newMessageCount(), 5);

    cell->updateCellInfo(group(12, 2, 0), message(0, "x"));
    EXPECT_EQ(cell->numberLabel()->text(), " [12人]");
    EXPECT_FALSE(cell->numberLabel()->isHidden());
    const auto date = cell->dateLabel()->frame();
    const double right = std::floor(date.origin.x + date.size.width);
    EXPECT_FALSE(cell->checkImageView()->isHidden());
    EXPECT_FALSE(cell->publicGroupImageView()->isHidden());
    EXPECT_EQ(cell->checkImageView()->frame().origin.x, right - 12);
    EXPECT_EQ(cell->publicGroupImageView()->frame().origin.x, right - 37);
    EXPECT_EQ(cell->publicGroupImageView()->frame().origin.y,
              cell->lastSpeakMemberNameLabel()->frame().origin.y);
    EXPECT_EQ(cell->dateLabel()->text(), application::CommonMethod::getFormatedTime(1386466800));

    auto open = CommunicationListViewCell::create("row");
    open->updateCellInfo(group(12, 2, 1), message(0, "x"));
    EXPECT_TRUE(open->checkImageView()->isHidden());
    EXPECT_EQ(open->publicGroupImageView()->frame().origin.x, right - 22);

    application::AppManager::instance().setGroupVisiable(false);
    auto hidden = CommunicationListViewCell::create("row");
    hidden->updateCellInfo(group(12), message(0, "x"));
    EXPECT_TRUE(hidden->numberLabel()->isHidden());
    EXPECT_TRUE(hidden->publicGroupImageView()->isHidden());
}

// A name too long for the row is cut so that it and its member count end before the time's
// text; a name that fits (without its count, up to 180 wide) keeps its own width, the count
// just after it.
TEST_F(GroupRowTest, ALongNameIsCutSoItsMemberCountEndsBeforeTheTime) {
    platform::graphics::TextMeasurer::setCurrent(nullptr);  // real fonts: the row is drawn
    struct Case {
        const char* name;
        bool countShown;
        bool cut;
    } cases[] = {{"佩尔玛会员群华东区域客户经理交流讨论组一", true, true},
                 {"佩尔玛会员群华东区域客户经理交流讨论组一", false, false},
                 {"测试群", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.countShown ? " with its count" : ""));
        application::AppManager::instance().setGroupVisiable(c.countShown);
        auto g = group(3);
        g->setGroupName(std::string(c.name));
        auto cell = CommunicationListViewCell::create("row");
        cell->updateCellInfo(g, message(0, "下午开会"));
        const auto name = drawnInkBox(*cell->titleLabel());
        const auto time = drawnInkBox(*cell->dateLabel());
        ASSERT_TRUE(name && time);
        double end = name->maxX();
        if (c.countShown) {
            const auto count = drawnInkBox(*cell->numberLabel());
            ASSERT_TRUE(count);
            EXPECT_EQ(cell->numberLabel()->text(), " [3人]");
            EXPECT_LT(name->maxX(), count->minX());
            end = count->maxX();
        }
        EXPECT_LT(end, time->minX()) << "the name's line runs into the time";
        const double fitted = cell->titleLabel()->sizeThatFits({}).width;
        const auto title = cell->titleLabel()->frame();
        EXPECT_EQ(title.origin.x, 64);
        if (c.cut) {
            EXPECT_LT(title.size.width, std::min(fitted, 180.0));
        } else {
            EXPECT_EQ(title.size.width, std::min(fitted, 180.0));
            EXPECT_EQ(cell->numberLabel()->frame().origin.x,
                      std::floor(title.origin.x + title.size.width + 3));
        }
    }
}

TEST_F(GroupRowTest, ATwoMemberGroupShowsTheOtherMemberUnlessTheGroupHasItsOwnPicture) {
    auto g = group(2);
    g->setGroupUserNameArray(std::string("李娜"));
    g->setGroupUserImageArray(server.url("/face.png"));
    auto cell = CommunicationListViewCell::create("row");
    cell->updateCellInfo(g, {});
    EXPECT_EQ(cell->titleLabel()->text(), "李娜");
    EXPECT_EQ(cell->chatIconUrl(), server.url("/face.png"));

    g->setGroupImage(server.url("/group.png"));
    auto own = CommunicationListViewCell::create("row");
    own->updateCellInfo(g, {});
    EXPECT_EQ(own->titleLabel()->text(), "李娜");
    EXPECT_EQ(own->chatIconUrl(), server.url("/group.png"));

    // Not an http address: ignored.
    g->setGroupImage(std::string("ftp://example/x.png"));
    g->setGroupUserImageArray(std::string(""));
    auto plain = CommunicationListViewCell::create("row");
    plain->updateCellInfo(g, {});
    EXPECT_EQ(plain->chatIconUrl(), "");
}

TEST_F(GroupRowTest, TheIconDownloadsOnceAndABadFileIsTriedAgainABoundedNumberOfTimes) {
    auto picture = platform::graphics::Image::filled(platform::graphics::Color::black(), 8, 8);
    const auto png = *platform::graphics::ImageIO::encodePNG(*picture);
    server.route("GET", "/good.png",
                 testing::HttpStandInServer::Reply::text(std::string(png.begin(), png.end()), 200,
                                                         "image/png"));
    server.route("GET", "/bad.png", testing::HttpStandInServer::Reply::text("not a picture"));

    auto g = group(10);
    g->setGroupImage(server.url("/good.png"));
    auto cell = CommunicationListViewCell::create("row");
    cell->updateCellInfo(g, {});
    const auto before = cell->avataImageView()->image();
    cell->layoutSubviews();
    cell->layoutSubviews();  // a second layout while downloading starts nothing
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return cell->avataImageView()->image() != before; }, 10));
    EXPECT_EQ(server.requestCount(), 1u);
    cell->layoutSubviews();  // drawn: nothing more
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(application::CommonMethod::isExist(cell->downloadFile()));

    server.clearRequests();
    g->setGroupImage(server.url("/bad.png"));
    g->setGroupId(89);
    auto bad = CommunicationListViewCell::create("row");
    bad->updateCellInfo(g, {});
    bad->layoutSubviews();
    platform::RunLoop::main().runUntil([&] {
        bad->layoutSubviews();
        return server.requestCount() >= CommunicationListViewCell::kMaxIconAttempts + 1u;
    }, 3);
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(CommunicationListViewCell::kMaxIconAttempts));
    EXPECT_FALSE(application::CommonMethod::isExist(bad->downloadFile()));
}

}  // namespace
