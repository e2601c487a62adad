// The group information page and the group property editor, driven as a member would: the grid
// and its add and remove tiles, join, quit, removal, update and deletion against the stand-in
// group service (the sandbox's, or a scripted one for the layout and reply cases), the notices
// through the chat screen on the stack reaching the messaging user server, and the editor's
// limits, counter and save.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListPropertyViewCell.h"
#include "Application/Project/Controller/Communication/CommunicatGroupMemberListViewController.h"
#include "Application/Project/Controller/Communication/CommunicatGroupPropertyInfoViewController.h"
#include "Application/Project/Controller/Communication/CommunicatMemberHeaderBriefView.h"
#include "Application/Project/Controller/Communication/CommunicationGroupHeaderViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewCell.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/UserBaseInfo.h"
#include "TapBackButton.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenMGroup.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/URLConnection.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/services/Device.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/TextUnits.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIViewRenderer.h"
#include "testing/PicturePixels.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInUserServer.h"
#include "tpvlib/Controllers/TpvBarItemButton.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::CommunicatAddGroupViewController;
using application::CommunicatChatViewController;
using application::CommunicatGroupMemberListPropertyViewCell;
using application::CommunicatGroupMemberListViewController;
using application::CommunicatGroupPropertyInfoViewController;
using application::CommunicatMemberHeaderBriefView;
using application::CommunicationGroupHeaderViewController;
using application::iChatInstance;
using datastore::ChatGroupDataModal;
using platform::Value;
using platform::ui::Rect;

namespace {

class GroupPageTest : public AppSandboxChatTest {
  protected:
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        // No group message of an earlier test waits for its answer in the kit's queue.
        vocen::VocenMGroup::resetDefault();
        // A 3.5-inch phone, the size of the test window.
        platform::Device::setProfile(Value::dictionary({{"screenHeight", 480}}));
        auto& manager = application::AppManager::instance();
        manager.setCommon(memberCommon());
        // The members' contact records, as the member pages find them.
        for (const auto& m : testing::Sandbox::sampleMembers()) {
            datastore::UserBaseInfo info;
            info.userID = m.userID;
            info.chName = m.chName;
            datastore::PelmarDBManager::instance().upinsertUserIntoDB(info, 1);
        }
    }

    void TearDown() override {
        page.reset();
        vocen::VocenMGroup::resetDefault();
        platform::Device::setProfile(platform::Device::defaultProfile());
        AppSandboxChatTest::TearDown();
    }

    std::shared_ptr<ChatGroupDataModal> group(int id, int userStatus, int canInvite = 0,
                                              int canQuit = 1, int groupType = 1) {
        auto g = moc->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(id == 501 ? "佩尔玛会员群" : "东方贸易采购");
        g->setUserStatus(userStatus);
        g->setCanInvite(canInvite);
        g->setCanQuit(canQuit);
        g->setGroupType(groupType);
        g->setCanChat(1);
        g->setCanViewLog(1);
        g->setGroupDescription(std::string("会员交流"));
        return g;
    }

    // The chat screen of the group, then its information page opened from the screen's button.
    std::shared_ptr<CommunicatChatViewController> openChatThenPage(
        const std::shared_ptr<ChatGroupDataModal>& g) {
        auto chat = CommunicatChatViewController::createForGroup(g, application::ChatTypeGroup, moc);
        push(chat);
        chat->rightNavButtonClicked();
        ui.settle(0.5);
        page = std::dynamic_pointer_cast<CommunicatGroupMemberListViewController>(
            nav->topViewController());
        return chat;
    }

    void openPage(const std::shared_ptr<ChatGroupDataModal>& g) {
        page = CommunicatGroupMemberListViewController::create(moc, nullptr, g);
        push(page);
    }

    // The grid and the information block shown, the loading band gone.
    bool gridShown(std::size_t tiles) {
        const bool shown =
            waitFor([&] { return page->gridTiles().size() == tiles && page->infoView(); });
        ui.settle(0.5);
        return shown;
    }

    // Scrolls the page to its button and taps it.
    void tapSubmit() {
        const Rect b = page->submitButton()->frame();
        const Rect block = page->infoView()->frame();
        const double bottom = block.origin.y + b.origin.y + b.size.height;
        const double visible = ui.visibleRect(*page->itemBaseScrollView).size.height;
        if (bottom > visible)
            ui.scrollTo(page->itemBaseScrollView, {0, bottom - visible});
        ui.settle(0.5);
        ui.tap(page->submitButton());
    }

    std::vector<testing::HttpStandInServer::Request> requestsTo(const std::string& method) const {
        std::vector<testing::HttpStandInServer::Request> out;
        for (const auto& r : sandbox->chatGroupServer().requests())
            if (r.path == "/chatgroupService/" + method) out.push_back(r);
        return out;
    }

    static Value specialOf(const testing::HttpStandInServer::Request& r) {
        const std::string text = r.method == "GET" ? r.queryValue("ReqContent").value_or("") : r.body;
        auto parsed = Value::fromJSON(text);
        return parsed ? (*parsed)["special"] : Value();
    }

    // The group texts the user server received from the member, decoded.
    std::vector<std::string> groupTextsSent() const {
        std::vector<std::string> out;
        for (const auto& r : sandbox->userServer().received(vocen::cmd::C2U_REQ_GROUP_SENDMSG)) {
            if (r.userID != "10001") continue;
            auto request = standin::readGroupMessageRequest(r.body);
            if (!request) continue;
            auto content = standin::readContent(request->contentType, request->content);
            if (content) out.push_back(request->groupID + ":" + content->text);
        }
        return out;
    }

    // The group texts the user server received from one member, decoded.
    std::vector<std::string> groupTextsFrom(const std::string& member) const {
        std::vector<std::string> out;
        for (const auto& r : sandbox->userServer().received(vocen::cmd::C2U_REQ_GROUP_SENDMSG)) {
            if (r.userID != member) continue;
            auto request = standin::readGroupMessageRequest(r.body);
            if (!request) continue;
            if (auto content = standin::readContent(request->contentType, request->content))
                out.push_back(content->text);
        }
        return out;
    }

    std::shared_ptr<CommunicatMemberHeaderBriefView> tileOf(int userId) {
        for (const auto& t : page->gridTiles())
            if (t->type() == CommunicatMemberHeaderBriefView::kMember && t->userID == userId) return t;
        return nullptr;
    }

    std::shared_ptr<CommunicatGroupMemberListViewController> page;
};

// ---- The grid ----

TEST_F(GroupPageTest, TheAdministratorSeesTheMembersThenTheAddAndRemoveTilesInTheirSlots) {
    // Two more members join first, so the group has five.
    auto g = group(501, 3);
    openPage(g);
    ASSERT_TRUE(gridShown(5));
    page->loadJoinChatGroup({10004, 10005});
    ASSERT_TRUE(waitFor([&] { return requestsTo("JoinChatGroup").size() == 1; }));
    page->userListChanged(true);
    ASSERT_TRUE(waitFor([&] { return page->gridTiles().size() == 7; }));

    struct Slot { int type; double x, y; };
    const std::vector<Slot> expected = {{1, 9, 9},   {1, 80, 9},  {1, 151, 9}, {1, 222, 9},
                                        {1, 9, 94},  {2, 80, 94}, {3, 151, 94}};
    const auto tiles = page->gridTiles();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->type(), expected[i].type);
        EXPECT_EQ(tiles[i]->frame(), Rect(expected[i].x, expected[i].y, 60, 80));
    }
    EXPECT_EQ(page->memberListView()->frame(), Rect(1.5, 12, 295, 183));
    EXPECT_EQ(page->infoView()->frame().origin.y, 183 + 12);
    EXPECT_EQ(tileOf(10002)->nameLabel()->text(), "李娜");
    // Two rows in section 0 plus the description, three in section 1: 6 x 45 + 20.
    EXPECT_EQ(page->propertyTableView()->frame(), Rect(0, 5, 298, 6 * 45 + 20));
    EXPECT_EQ(page->submitButton()->titleLabel()->text(), "Leave");
    testing::ScreenShots::captureIfRequested("GroupPage_AdministratorOfFiveMembers");
}

TEST_F(GroupPageTest, WhoSeesWhichTilesAndButtons) {
    struct Case {
        const char* what;
        int userStatus, canInvite, canQuit, groupType;
        std::vector<int> tileTypes;
        std::string button;  // "" for none
        std::size_t sectionZeroRows;
    };
    const std::vector<Case> cases = {
        {"member, no invitation", 1, 0, 1, 1, {1, 1, 1}, "Leave", 3},
        {"member who may invite", 1, 1, 1, 1, {1, 1, 1, 2}, "Leave", 3},
        {"administrator", 3, 0, 0, 1, {1, 1, 1, 2, 3}, "Leave", 3},
        {"outsider who may join", 0, 0, 1, 1, {1, 1, 1}, "Join", 1},
        {"outsider who may not", 0, 0, 0, 1, {1, 1, 1}, "", 1},
        {"public group", 1, 1, 1, 2, {}, "Leave", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPage(group(501, c.userStatus, c.canInvite, c.canQuit, c.groupType));
        ASSERT_TRUE(waitFor([&] { return page->infoView() != nullptr; }));
        std::vector<int> types;
        for (const auto& t : page->gridTiles()) types.push_back(t->type());
        EXPECT_EQ(types, c.tileTypes);
        EXPECT_EQ(page->submitButton() ? page->submitButton()->titleLabel()->text() : "", c.button);
        EXPECT_EQ(page->propertyArray().size(), c.sectionZeroRows);
        if (c.tileTypes.empty()) {
            EXPECT_EQ(page->infoView()->frame().origin.y, 0);
        }
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

// ---- Removal ----

TEST_F(GroupPageTest, TheAdministratorRemovesAMemberAndTheNoticeGoesThroughTheChatScreen) {
    ASSERT_TRUE(logInToChat());
    bool quitPosted = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, application::CommunicationListViewController::kQuitGroupNotification, nullptr,
        [&](const platform::Notification& n) { quitPosted = n.userInfo["groupId"].intValue() == 501; });
    auto chat = openChatThenPage(group(501, 3));
    ASSERT_TRUE(page);
    ASSERT_TRUE(gridShown(5));

    // The remove tile shows the badges, never on the user's own tile.
    ui.tap(page->gridTiles().back()->headerImageButton());
    EXPECT_FALSE(tileOf(10001)->isDelete());
    EXPECT_TRUE(tileOf(10002)->isDelete());
    EXPECT_TRUE(tileOf(10003)->isDelete());
    ui.tap(tileOf(10002)->headerImageButton());

    ASSERT_TRUE(waitFor([&] { return page->gridTiles().size() == 4; }));
    const auto quits = requestsTo("QuitChatGroup");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(specialOf(quits[0])["userIDList"].stringValue(), "10002");
    EXPECT_EQ(specialOf(quits[0])["groupId"].intValue(), 501);
    EXPECT_TRUE(quitPosted);
    ASSERT_TRUE(waitFor([&] { return !groupTextsSent().empty(); }));
    EXPECT_EQ(groupTextsSent(), std::vector<std::string>{"501:李娜被王小明从此群中移除"});
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(tileOf(10002), nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The group service lets any member quit, but only the group's administrator remove others.
TEST_F(GroupPageTest, TheGroupServiceLetsOnlyTheAdministratorRemoveOthers) {
    struct Case {
        const char* what;
        const char* asking;  // the requester's user id; "" for none
        int group;
        const char* named;
        const char* code;
        std::vector<std::string> membersAfter;
    };
    const std::vector<Case> cases = {
        {"a member removes another", "10002", 501, "10003", "403", {"10001", "10002", "10003"}},
        {"a member names himself and another",
         "10002",
         501,
         "10002,10003",
         "403",
         {"10001", "10002", "10003"}},
        {"nobody names a member", "", 502, "10005", "403", {"10001", "10003", "10005"}},
        {"a member quits", "10003", 502, "10003", "200", {"10001", "10005"}},
        {"the administrator removes a member", "10001", 501, "10002", "200", {"10001", "10003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::URLRequest request(
            sandbox->chatGroupServer().url("/chatgroupService/QuitChatGroup"));
        request.setHTTPMethod("POST");
        // The requester asks from a session of his own.
        Value common = Value::dictionary();
        for (const auto& m : testing::Sandbox::sampleMembers())
            if (std::to_string(m.userID) == c.asking) common = memberCommon(m.loginName);
        const std::string body =
            Value::dictionary(
                {{"common", common},
                 {"special", Value::dictionary({{"groupId", c.group}, {"userIDList", c.named}})}})
                .toJSON();
        request.setHTTPBody(platform::Bytes(body.begin(), body.end()));
        const auto result = platform::URLConnection::sendSynchronousRequest(request);
        const auto reply =
            Value::fromJSON(std::string(result.data.begin(), result.data.end())).value_or(Value());
        EXPECT_EQ(reply["code"].stringValue(), c.code);
        const std::vector<std::string> members = sandbox->groupMembers(c.group);
        EXPECT_EQ(members, c.membersAfter);
    }
}

// A page whose record still says the member administers the group (he no longer does): the
// service refuses the removal, and the page says so and keeps the member's tile.
TEST_F(GroupPageTest, ARemovalTheServiceRefusesIsShownAsAFailure) {
    openPage(group(502, 3));
    ASSERT_TRUE(gridShown(5));
    ui.tap(page->gridTiles().back()->headerImageButton());
    ASSERT_TRUE(tileOf(10003)->isDelete());
    ui.tap(tileOf(10003)->headerImageButton());
    ASSERT_TRUE(
        waitFor([&] { return requestsTo("QuitChatGroup").size() == 1 && page->connDic.empty(); }));
    ui.settle(0.5);
    EXPECT_EQ(bannerText(), "Not done: still in the group.错误代码:403");
    EXPECT_TRUE(tileOf(10003));
    EXPECT_EQ(sandbox->groupMembers(502), (std::vector<std::string>{"10001", "10003", "10005"}));
    EXPECT_EQ(nav->topViewController(), page);
}

// Two loads of the member list under way at once: the first one's answer, given before a member
// was removed, comes back only after the second's; the grid keeps the second's members.
TEST_F(GroupPageTest, AMemberListAnsweredBeforeARemovalDoesNotLandAfterTheNewerOne) {
    openPage(group(501, 3));
    ASSERT_TRUE(gridShown(5));
    ASSERT_TRUE(tileOf(10003));
    // The list as the service gives it now (with 10003), and once 10003 is removed.
    auto& service = sandbox->chatGroupServer();
    const std::string listURL = service.url(
        "/chatgroupService/GetChatGroupUser?ReqContent=" +
        platform::strings::percentEscapeComponent(R"({"special":{"groupId":501,"pageNo":"1"}})"));
    const auto fetch = [&] {
        const auto r = platform::URLConnection::sendSynchronousRequest(
            platform::URLRequest(listURL, 10));
        return std::string(r.data.begin(), r.data.end());
    };
    const std::string before = fetch();
    ASSERT_NE(before.find("10003"), std::string::npos);
    platform::URLRequest quit(service.url("/chatgroupService/QuitChatGroup"), 10);
    quit.setHTTPMethod("POST");
    const std::string body =
        Value::dictionary({{"common", memberCommon()},
                           {"special", Value::dictionary({{"groupId", 501},
                                                          {"userIDList", "10003"}})}})
            .toJSON();
    quit.setHTTPBody(std::string_view(body));
    platform::URLConnection::sendSynchronousRequest(quit);
    const std::string after = fetch();
    ASSERT_EQ(after.find("10003"), std::string::npos);
    int asked = 0;
    service.route("GET", "/chatgroupService/GetChatGroupUser",
                  [&](const testing::HttpStandInServer::Request&) {
                      return ++asked == 1 ? testing::HttpStandInServer::Reply::stalled(
                                                testing::HttpStandInServer::Reply::Kind::
                                                    StallBeforeHeaders,
                                                before)
                                          : testing::HttpStandInServer::Reply::json(after);
                  });
    page->userListChanged(true);
    ASSERT_TRUE(waitFor([&] { return service.stalledCount() == 1; }));
    page->userListChanged(true);
    ASSERT_TRUE(waitFor([&] { return !tileOf(10003) && page->connDic.empty(); }));
    // The page gave the first exchange up: the stand-in sees its connection closed while the
    // answer is held back, and whatever it sends then reaches nobody.
    EXPECT_TRUE(waitFor([&] { return service.closedWhileStalledCount() == 1; }));
    service.releaseStalled();
    ASSERT_TRUE(waitFor([&] { return service.stalledCount() == 0; }));
    ui.settle(0.5);
    EXPECT_FALSE(tileOf(10003));
    EXPECT_EQ(page->gridTiles().size(), 4u);
}

TEST_F(GroupPageTest, OutsideRemovalModeAMemberTileOpensTheMemberPageAndTheGridLeavesTheMode) {
    openPage(group(501, 3));
    ASSERT_TRUE(gridShown(5));
    ui.tap(page->gridTiles().back()->headerImageButton());
    ASSERT_TRUE(tileOf(10003)->isDelete());
    page->memberListViewTapped();
    EXPECT_FALSE(tileOf(10003)->isDelete());
    ui.tap(tileOf(10003)->headerImageButton());
    ui.settle(0.5);
    auto member = std::dynamic_pointer_cast<application::CommunicationPersonalInfoViewController>(
        nav->topViewController());
    ASSERT_TRUE(member);
    EXPECT_EQ(member->userId, 10003);
    EXPECT_TRUE(requestsTo("QuitChatGroup").empty());
}

// ---- Quit and join ----

TEST_F(GroupPageTest, LeavingSendsTheNoticeThroughTheChatScreenAndGoesBackToIt) {
    ASSERT_TRUE(logInToChat());
    auto chat = openChatThenPage(group(502, 1));
    ASSERT_TRUE(page);
    ASSERT_TRUE(gridShown(3));
    tapSubmit();
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == chat; }));
    const auto quits = requestsTo("QuitChatGroup");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(specialOf(quits[0])["userIDList"].stringValue(), "10001");
    EXPECT_EQ(bannerText(), "Group members updated.");
    ASSERT_TRUE(waitFor([&] { return !groupTextsSent().empty(); }));
    EXPECT_EQ(groupTextsSent(), std::vector<std::string>{"502:王小明已退出此群"});
    EXPECT_FALSE(page->isDeleteGroup());
}

TEST_F(GroupPageTest, JoiningAGroupTheMemberIsAlreadyInShowsThatBanner) {
    openPage(group(502, 0));
    ASSERT_TRUE(gridShown(3));
    tapSubmit();
    ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
    EXPECT_EQ(bannerText(), "Already in this group.");
    const auto joins = requestsTo("JoinChatGroup");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(specialOf(joins[0])["userIDList"].stringValue(), "10001");
}

TEST_F(GroupPageTest, EachJoinAndQuitReplyShowsItsBanner) {
    struct Case {
        const char* method;
        const char* code;
        std::string banner;
    };
    const std::vector<Case> cases = {
        {"JoinChatGroup", "200", "Added to the group."},
        {"JoinChatGroup", "307", "Your request is waiting for approval."},
        {"JoinChatGroup", "500", ""},
        {"QuitChatGroup", "309", "Not done: still in the group."},
        {"QuitChatGroup", "777", "Not done: still in the group.错误代码:777"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.code);
        ui.settle(10);  // the last banner has gone
        sandbox->chatGroupServer().route("POST", std::string("/chatgroupService/") + c.method,
                                   testing::HttpStandInServer::Reply::json(
                                       std::string(R"({"code":")") + c.code + R"(","description":""})"));
        openPage(group(502, std::string(c.method) == "JoinChatGroup" ? 0 : 1));
        ASSERT_TRUE(gridShown(3));
        const std::size_t before = requestsTo(c.method).size();
        tapSubmit();
        // Answered: the page's connector is gone.
        ASSERT_TRUE(waitFor([&] { return requestsTo(c.method).size() == before + 1 && page->connDic.empty(); }));
        ui.settle(0.5);
        EXPECT_EQ(bannerText(), c.banner);
        EXPECT_EQ(nav->topViewController(), page);
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

// The banners after the administrator added members through the picker and after he removed
// one report what happened, in each language the app speaks: an addition that went through is
// not asked about again, and a removal does not tell the administrator that he left.
TEST_F(GroupPageTest, AfterMembersAreAddedOrRemovedTheBannerReportsWhatHappened) {
    struct Case {
        const char* language;
        std::vector<std::string> notAfterAdding, notAfterRemoving;
    };
    const std::vector<Case> cases = {
        {"en", {"?", "Join"}, {"?", "You left", "Leave", "No longer"}},
        {"zh", {"？", "?", "确定", "吗"}, {"？", "?", "退出", "吗", "不在"}},
    };
    auto holdsAny = [](const std::string& text, const std::vector<std::string>& words) {
        for (const std::string& w : words)
            if (text.find(w) != std::string::npos) return w;
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        tpvlib::TpvCommonUtils::setLanguage(c.language);
        tpvlib::TpvUIUtils::resetForTesting();
        openPage(group(501, 3));
        ASSERT_TRUE(gridShown(5));

        // The add tile, the picker, 陈静 found and ticked, confirmed.
        const auto tiles = page->gridTiles();
        ASSERT_EQ(tiles[3]->type(), CommunicatMemberHeaderBriefView::kAdd);
        ui.tap(tiles[3]->headerImageButton());
        ui.settle(0.5);
        auto picker = std::dynamic_pointer_cast<CommunicatAddGroupViewController>(
            nav->topViewController());
        ASSERT_TRUE(picker);
        ASSERT_TRUE(ui.typeText(picker->searchBar->textField(), "陈静"));
        ASSERT_TRUE(ui.pressReturn());
        ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 1; }));
        auto row = std::dynamic_pointer_cast<application::AddGroupFriendListCell>(
            picker->tableView->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(row);
        ui.tap(row->nameLabel);
        ui.tap(picker->selectedButton);
        ASSERT_TRUE(waitFor([&] { return nav->topViewController() == page; }));
        ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
        const std::string added = bannerText();
        EXPECT_EQ(holdsAny(added, c.notAfterAdding), "") << added;
        // The grid is rebuilt from the group service, every request of the page answered.
        ASSERT_TRUE(waitFor([&] { return tileOf(10004) != nullptr && page->connDic.empty(); }));
        ui.settle(10);  // the banner has gone

        // The remove tile, then 陈静's badge.
        ui.tap(page->gridTiles().back()->headerImageButton());
        ui.tap(tileOf(10004)->headerImageButton());
        ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
        const std::string removed = bannerText();
        EXPECT_EQ(holdsAny(removed, c.notAfterRemoving), "") << removed;
        ASSERT_TRUE(waitFor([&] { return tileOf(10004) == nullptr && page->connDic.empty(); }))
            << "tile shown: " << (tileOf(10004) != nullptr) << ", requests open: "
            << page->connDic.size() << ", " << requestsTo("QuitChatGroup").size()
            << " removals asked, banner: " << bannerText();
        ui.settle(10);
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
    tpvlib::TpvCommonUtils::setLanguage("en");
}

// From a group's chat the administrator opens the group's page, adds a member and removes him
// a minute later; the chat shows the two notices it sent meanwhile and the other member's
// answers to them in date order, each once, as the chat opened anew does.
TEST_F(GroupPageTest, NoticesSentFromTheGroupPageShowInDateOrderWithTheirAnswersBackInTheChat) {
    ASSERT_TRUE(logInToChat());
    auto chat = CommunicatChatViewController::createForGroup(group(501, 3),
                                                             application::ChatTypeGroup, moc);
    push(chat);
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == 3; }));
    const auto rowTexts = [](CommunicatChatViewController& screen) {
        std::vector<std::string> out;
        auto table = screen.msgListView();
        for (int r = 0; r + 1 < table->numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<application::IChatListViewCell>(
                screen.tableViewCellForRowAtIndexPath(
                    *table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
            out.push_back(cell ? cell->bubbleLabel()->text() : "?");
        }
        return out;
    };
    std::vector<std::string> expected = rowTexts(*chat);
    ui.tap(chat->detailButton());
    ASSERT_TRUE(waitFor([&] {
        page = std::dynamic_pointer_cast<CommunicatGroupMemberListViewController>(
            nav->topViewController());
        return page != nullptr;
    }));
    ASSERT_TRUE(gridShown(5));
    // The device and the server keep the same time, as on one machine; `seconds` later.
    const auto after = [&](double seconds) {
        platform::RunLoop::main().advance(seconds);
        sandbox->userServer().setDeliveryTime(static_cast<std::uint32_t>(platform::Clock::now()));
    };
    // Each notice sent, and the other member's answer to it come to the member's app (which
    // keeps it in the chat cache while the chat is covered).
    const auto answered = [&](std::size_t notices) {
        return waitFor([&] {
            const auto sent = groupTextsFrom("10001");
            return sent.size() == notices && storedRows("收到：" + sent.back()) == 1;
        });
    };

    after(0);  // the member added
    const auto tiles = page->gridTiles();
    ASSERT_EQ(tiles[3]->type(), CommunicatMemberHeaderBriefView::kAdd);
    ui.tap(tiles[3]->headerImageButton());
    ui.settle(0.5);
    auto picker =
        std::dynamic_pointer_cast<CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(ui.typeText(picker->searchBar->textField(), "陈静"));
    ASSERT_TRUE(ui.pressReturn());
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 1; }));
    auto found = std::dynamic_pointer_cast<application::AddGroupFriendListCell>(
        picker->tableView->cellForRowAtIndexPath(platform::ui::NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(found);
    ui.tap(found->nameLabel);
    ui.tap(picker->selectedButton);
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == page; }));
    ASSERT_TRUE(waitFor([&] { return tileOf(10004) != nullptr && page->connDic.empty(); }));
    ASSERT_TRUE(answered(1));

    after(60);  // a minute later, removed again
    ui.tap(page->gridTiles().back()->headerImageButton());
    ui.tap(tileOf(10004)->headerImageButton());
    ASSERT_TRUE(waitFor([&] { return tileOf(10004) == nullptr && page->connDic.empty(); }));
    ASSERT_TRUE(answered(2));

    const auto notices = groupTextsFrom("10001");
    for (const std::string& notice : notices) {
        expected.push_back(notice);
        expected.push_back("收到：" + notice);
    }
    ASSERT_TRUE(tapBackButton(ui));
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == chat; }));
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() == expected.size(); }));
    platform::RunLoop::main().runUntilIdle();
    ui.settle(1);
    EXPECT_EQ(rowTexts(*chat), expected);
    // The newest answer is the row drawn last, at the list's end.
    auto last = std::dynamic_pointer_cast<application::IChatListViewCell>(
        chat->msgListView()->cellForRowAtIndexPath(
            platform::ui::NSIndexPath::indexPathForRow(static_cast<int>(expected.size()) - 1, 0)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->bubbleLabel()->text(), expected.back());
    EXPECT_TRUE(ui.isTextVisible(expected.back()));
    testing::ScreenShots::captureIfRequested("GroupPage_NoticesInOrderBackInTheChat");

    // Opened anew, the chat shows the same.
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    auto again = CommunicatChatViewController::createForGroup(group(501, 3),
                                                              application::ChatTypeGroup, moc);
    push(again);
    ASSERT_TRUE(waitFor([&] { return again->allMessages().size() == expected.size(); }));
    EXPECT_EQ(rowTexts(*again), expected);
}

// ---- Deletion ----

TEST_F(GroupPageTest, DeletingSendsOneRequestAndTheMarkerOnlyAfterTheServerAccepted) {
    ASSERT_TRUE(logInToChat());
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    ASSERT_TRUE(waitFor([&] { return list->groupCount() == 4; }));
    std::vector<std::string> markersAtRequest;
    auto* server = &sandbox->chatGroupServer();
    auto* self = this;
    std::size_t deletes = 0;
    // The group service answers as the sandbox does, noting what the members had got by then.
    server->route("POST", "/chatgroupService/DeleteChatGroup",
                  [&, self](const testing::HttpStandInServer::Request&) {
                      ++deletes;
                      for (const auto& t : self->groupTextsSent()) markersAtRequest.push_back(t);
                      return testing::HttpStandInServer::Reply::json(R"({"code":"200","description":""})");
                  });
    auto chat = openChatThenPage(group(501, 3));
    ASSERT_TRUE(page);
    page->delegate = list;
    ASSERT_TRUE(gridShown(5));
    page->deleteButtonClicked();
    page->deleteButtonClicked();
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == home; }));
    ASSERT_TRUE(waitFor([&] { return !groupTextsSent().empty(); }));
    ui.settle(3);
    EXPECT_EQ(deletes, 1u);
    EXPECT_TRUE(markersAtRequest.empty());
    EXPECT_EQ(groupTextsSent(),
              std::vector<std::string>{std::string("501:") + iChatInstance::GroupDeletedMarker});
    EXPECT_EQ(bannerText(), "Deleted");
    EXPECT_EQ(datastore::PelmarDBManager::instance().getGroupIsDeleted("501"), 1);
}

TEST_F(GroupPageTest, ARefusedDeleteSendsNoMarkerAndKeepsThePage) {
    ASSERT_TRUE(logInToChat());
    // Only the group's administrator may delete it: 502 has none in the sandbox.
    auto chat = openChatThenPage(group(502, 1));
    ASSERT_TRUE(page);
    ASSERT_TRUE(gridShown(3));
    page->deleteButtonClicked();
    ASSERT_TRUE(waitFor([&] { return requestsTo("DeleteChatGroup").size() == 1 && page->connDic.empty(); }));
    ui.settle(3);
    EXPECT_FALSE(page->isDeleteGroup());
    EXPECT_TRUE(groupTextsSent().empty());
    EXPECT_EQ(nav->topViewController(), page);
    // A later try goes out again.
    page->deleteButtonClicked();
    ASSERT_TRUE(waitFor([&] { return requestsTo("DeleteChatGroup").size() == 2; }));
}

// ---- Invitation switch ----

TEST_F(GroupPageTest, TheInvitationSwitchSendsTheWholeRecordOnceUntilAnswered) {
    auto g = group(501, 3);
    g->setInvitationPublicLevel(0);
    openPage(g);
    ASSERT_TRUE(gridShown(5));
    auto row = page->initAdminAddView(0);
    ASSERT_TRUE(page->adminSwitch->isOn());
    page->adminSwitch->setOn(false);
    page->adminSwitchToggled();
    page->adminSwitchToggled();  // ignored while the first is on its way
    ASSERT_TRUE(waitFor([&] { return !page->submited(); }));
    const auto updates = requestsTo("UpdateChatGroup");
    ASSERT_EQ(updates.size(), 1u);
    const Value special = specialOf(updates[0]);
    EXPECT_EQ(special.size(), 8u);
    EXPECT_EQ(special["groupId"].intValue(), 501);
    EXPECT_EQ(special["invitationPublicLevel"].intValue(), 1);
    EXPECT_EQ(special["groupDescription"].stringValue(), "会员交流");
    EXPECT_EQ(special["groupPhone"].stringValue(), "");
    EXPECT_EQ(bannerText(), "Updated");
}

// ---- Property rows and the editor ----

std::shared_ptr<CommunicatGroupMemberListPropertyViewCell> rowCell(
    CommunicatGroupMemberListViewController& page, int section, int row) {
    auto table = page.propertyTableView();
    return std::dynamic_pointer_cast<CommunicatGroupMemberListPropertyViewCell>(
        page.tableViewCellForRowAtIndexPath(*table, platform::ui::NSIndexPath::indexPathForRow(row, section)));
}

TEST_F(GroupPageTest, PropertyRowsShowTheirValuesArrowsAndLines) {
    auto g = group(501, 3);
    g->setGroupPhone(std::string("021-1234"));
    openPage(g);
    ASSERT_TRUE(gridShown(5));
    auto name = rowCell(*page, 0, 0);
    EXPECT_EQ(name->titleLabel()->text(), "群组名称");
    EXPECT_EQ(name->defalutValueLabel()->text(), "佩尔玛会员群");
    EXPECT_TRUE(name->arrowView());
    EXPECT_TRUE(name->bottomLine());
    auto brief = rowCell(*page, 0, 2);
    EXPECT_FALSE(brief->bottomLine());  // the last of its section
    auto phone = rowCell(*page, 1, 0);
    EXPECT_EQ(phone->defalutValueLabel()->text(), "021-1234");
    // The value ends 40 points before the row's right edge, left of the arrow.
    const Rect v = phone->defalutValueLabel()->frame();
    EXPECT_EQ(v.origin.x + v.size.width, 298 - 40);
    EXPECT_EQ(rowCell(*page, 1, 2)->defalutValueLabel()->text(), "");

    // A row of type "2" has no arrow and no action.
    application::GroupPropertyRow plain;
    plain.contentTitle = "电话";
    plain.contentType = "2";
    bool ran = false;
    plain.contentSEL = [&] { ran = true; };
    auto cell = CommunicatGroupMemberListPropertyViewCell::create("x", plain, 320, false);
    EXPECT_FALSE(cell->arrowView());
    cell->rowButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    EXPECT_FALSE(ran);
    application::GroupPropertyRow odd = plain;
    odd.contentType = "3";
    EXPECT_FALSE(CommunicatGroupMemberListPropertyViewCell::create("x", odd, 320, false)->rowButton());
}

// The group's name ends at the right of its row, left of the arrow, in whatever direction
// it is written: a right-to-left name is not drawn from the left of its box, against the
// title. Judged on the drawn screen: the name's ink reaches the value's right edge and starts
// well right of the title.
TEST_F(GroupPageTest, TheGroupsNameIsRightAlignedInEitherDirection) {
    const std::string names[] = {"佩尔玛会员群", "مجموعة الأعضاء", "קבוצת החברים",
                                 "نادي VIP ٢٠٢٦", "VIP Club 2026"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto g = group(501, 3);
        g->setGroupName(name);
        openPage(g);
        ASSERT_TRUE(gridShown(5));
        auto scroll = page->itemBaseScrollView;
        ui.scrollTo(scroll,
                    {0, scroll->contentSize().height - ui.visibleRect(*scroll).size.height});
        ui.settle(0.5);
        auto row = std::dynamic_pointer_cast<CommunicatGroupMemberListPropertyViewCell>(
            page->propertyTableView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(row);
        ASSERT_EQ(row->defalutValueLabel()->text(), name);
        const Rect value = ui.visibleRect(*row->defalutValueLabel());
        const Rect title = ui.visibleRect(*row->titleLabel());
        ASSERT_GT(value.size.width, 100);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(shot);
        // The columns of the value's box where the name's grey ink is drawn.
        double inkFrom = -1, inkTo = -1;
        for (double x = value.origin.x; x < value.maxX(); x += 1) {
            for (double y = value.origin.y + 4; y < value.maxY() - 4; y += 1) {
                const auto p = testing::pixelAtPoint(*shot, {x + 0.5, y + 0.5});
                if (p.r < 170 && p.g < 170 && p.b < 170) {
                    if (inkFrom < 0) inkFrom = x;
                    inkTo = x + 1;
                    break;
                }
            }
        }
        ASSERT_GE(inkFrom, 0) << "no name drawn in its box";
        const double nameWidth = platform::graphics::TextMeasurer::pango()
                                     ->measureLine(name, platform::graphics::Font::systemFont(17))
                                     .width;
        EXPECT_NEAR(inkTo, value.maxX(), 3) << "the name ends short of its box's right edge";
        EXPECT_GT(inkFrom, title.maxX() + 20) << "the name starts against its title";
        EXPECT_NEAR(inkFrom, value.maxX() - nameWidth, 4);
        nav->popViewControllerAnimated(false);
        ui.settle(0.5);
        page.reset();
    }
}

TEST_F(GroupPageTest, TheAddTileOpensTheMemberPickerAndTheIconRowTheHeaderEditor) {
    auto g = group(501, 3);
    openPage(g);
    ASSERT_TRUE(gridShown(5));
    // The add tile: the picker adds to this group and reports back to the page.
    std::shared_ptr<CommunicatMemberHeaderBriefView> add;
    for (const auto& t : page->gridTiles())
        if (t->type() == CommunicatMemberHeaderBriefView::kAdd) add = t;
    ASSERT_TRUE(add);
    ASSERT_TRUE(ui.tap(add->headerImageButton()));
    ui.settle(0.5);
    auto picker = std::dynamic_pointer_cast<CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->type, CommunicatAddGroupViewController::kAddMembers);
    EXPECT_EQ(picker->dataModal, g);
    EXPECT_EQ(picker->userList.size(), 3u);
    EXPECT_EQ(picker->delegate.lock().get(),
              static_cast<application::CommunicatAddGroupViewControllerDelegate*>(page.get()));
    nav->popViewControllerAnimated(false);
    ui.settle(0.5);
    ASSERT_EQ(nav->topViewController(), page);

    // The icon row: the header editor of this group.
    auto icon = rowCell(*page, 0, 1);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->titleLabel()->text(), "群组图标");
    icon->rowButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    ui.settle(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<CommunicationGroupHeaderViewController>(
        nav->topViewController()));
}

class PropertyEditorTest : public GroupPageTest {
  protected:
    std::shared_ptr<CommunicatGroupPropertyInfoViewController> openEditorFromRow(int section, int row) {
        openPage(group(501, 3));
        if (!gridShown(5)) return nullptr;
        // The page scrolled to its end shows every row.
        auto scroll = page->itemBaseScrollView;
        ui.scrollTo(scroll, {0, scroll->contentSize().height - ui.visibleRect(*scroll).size.height});
        ui.settle(0.5);
        auto cell = std::dynamic_pointer_cast<CommunicatGroupMemberListPropertyViewCell>(
            page->propertyTableView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(row, section)));
        if (!cell) return nullptr;
        ui.tap(cell->rowButton());
        ui.settle(0.5);
        return std::dynamic_pointer_cast<CommunicatGroupPropertyInfoViewController>(
            nav->topViewController());
    }
};

TEST_F(PropertyEditorTest, EachRowOpensTheEditorWithItsTitleLimitAndCounter) {
    struct Case { int section, row; const char* title; int type; int limit; const char* count; };
    const std::vector<Case> cases = {
        {0, 0, "群组名称", 1, 20, "6/20"},  {0, 2, "群组简介", 2, 200, "4/200"},
        {1, 0, "电话", 3, 15, "0/15"},      {1, 1, "邮箱", 4, 20, "0/20"},
        {1, 2, "网址", 5, 20, "0/20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto editor = openEditorFromRow(c.section, c.row);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->title(), c.title);
        EXPECT_EQ(editor->type, c.type);
        EXPECT_EQ(editor->macCharacterCount, c.limit);
        EXPECT_EQ(editor->characterCountLabel()->text(), c.count);
        EXPECT_TRUE(editor->contentTextView()->isFirstResponder());
        EXPECT_EQ(!editor->delegate.expired(), c.type == 1);
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

// The save button is a plain bar item. On the system 7 phone its title is tinted white on the
// bar, as the other titles there, without a bezel; below 7 a navigation bar draws a plain item
// bordered: the title stands white on a bezel in the bar's colour.
TEST_F(PropertyEditorTest, TheSaveButtonReadsWhiteOnTheBarWithABezelBelowSystem7) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        const bool seven = std::string(version) == "7.0";
        platform::Device::setProfile(
            Value::dictionary({{"screenHeight", 480}, {"systemVersion", version}}));
        // The window places its root as that system does: below 7 under the status bar.
        window()->setRootViewController(nullptr);
        window()->setRootViewController(nav);
        auto editor = openEditorFromRow(0, 0);
        ASSERT_TRUE(editor);
        auto item = editor->navigationItem()->rightBarButtonItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->style(), platform::ui::UIBarButtonItemStyle::Plain);
        auto label = std::dynamic_pointer_cast<platform::ui::UILabel>(ui.findByText("保存"));
        ASSERT_TRUE(label);
        auto save = std::dynamic_pointer_cast<platform::ui::UIButton>(label->superview());
        ASSERT_TRUE(save);
        auto screen = platform::ui::UIViewRenderer::renderScreen(1);
        ASSERT_TRUE(screen);
        auto at = [&](double x, double y) { return testing::pixelAtPoint(*screen, {x, y}); };
        const Rect area = label->convertRectToView(label->bounds(), nullptr);
        int white = 0, black = 0;
        for (double y = area.minY(); y < area.maxY(); y += 1) {
            for (double x = area.minX(); x < area.maxX(); x += 1) {
                const auto p = at(x, y);
                if (p.r > 225 && p.g > 225 && p.b > 225) ++white;
                if (p.r < 40 && p.g < 40 && p.b < 40) ++black;
            }
        }
        EXPECT_GT(white, 20);
        EXPECT_EQ(black, 0);
        // The button's left edge and a point inside its face near its foot, against the bar
        // beside the button at the same heights.
        const Rect b = save->convertRectToView(save->bounds(), nullptr);
        auto sum = [](platform::graphics::Rgba8 p) { return int(p.r) + int(p.g) + int(p.b); };
        const auto edge = at(b.minX() + 0.5, b.midY()), barAtEdge = at(b.minX() - 4, b.midY());
        const auto face = at(b.minX() + 6, b.maxY() - 4),
                   barAtFace = at(b.minX() - 4, b.maxY() - 4);
        if (seven) {
            EXPECT_TRUE(testing::near(edge, barAtEdge, 3));
            EXPECT_TRUE(testing::near(face, barAtFace, 3));
        } else {
            // A dark outline, and a face of its own.
            EXPECT_LT(sum(edge), sum(barAtEdge) - 120);
            EXPECT_FALSE(testing::near(face, barAtFace, 2));
        }
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

TEST_F(PropertyEditorTest, ThePhoneStopsAtFifteenAndAPastedTextIsCut) {
    auto editor = openEditorFromRow(1, 0);
    ASSERT_TRUE(editor);
    auto text = editor->contentTextView();
    ASSERT_TRUE(ui.typeText(text, "123456789012345"));
    EXPECT_EQ(editor->characterCountLabel()->text(), "15/15");
    ui.typeText(text, "6");  // a 16th character typed at the end
    EXPECT_EQ(text->text(), "123456789012345");
    ui.tap(editor->clearButton());
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(editor->characterCountLabel()->text(), "0/15");
    // A paste longer than the limit.
    text->replaceRange({0, 0}, "電話號碼一二三四五六七八九十壹貳");
    EXPECT_EQ(platform::ui::utf16Length(text->text()), 15u);
    EXPECT_EQ(editor->characterCountLabel()->text(), "15/15");
    testing::ScreenShots::captureIfRequested("GroupPropertyEditor_PhoneAtItsLimit");
}

// A megabyte pasted is cut to the limit as a short paste is, and at once: the text view lays
// out only what shows of the text it holds before the cut.
TEST_F(PropertyEditorTest, AMegabytePastedIsCutToTheLimitAtOnce) {
    auto editor = openEditorFromRow(1, 0);
    ASSERT_TRUE(editor);
    auto text = editor->contentTextView();
    // Numbered lines, none laid out before.
    std::string pasted;
    for (int i = 100000; pasted.size() < (1u << 20); ++i)
        pasted += "一二三四五六七八九十 " + std::to_string(i) + "\n";
    platform::ui::UIPasteboard::generalPasteboard().setString(pasted);
    ASSERT_TRUE(text->isFirstResponder());
    const auto before = platform::graphics::TextMeasurer::layoutWork().bytes;
    // Ctrl+V in the window, as a member pastes from the desktop.
    EXPECT_TRUE(text->paste());
    ui.layout();
    ASSERT_TRUE(platform::ui::UIViewRenderer::renderScreen(1));
    EXPECT_LT(platform::graphics::TextMeasurer::layoutWork().bytes - before, 64u * 1024);
    EXPECT_EQ(text->text(), "一二三四五六七八九十 1000");
    EXPECT_EQ(editor->characterCountLabel()->text(), "15/15");
    // What was pasted is still on the pasteboard, whole.
    EXPECT_EQ(platform::ui::UIPasteboard::generalPasteboard().string()->size(), pasted.size());
    platform::ui::UIPasteboard::generalPasteboard().clear();
}

TEST_F(PropertyEditorTest, ReturnEndsEditingAndTheBoxGrowsUpToEightLines) {
    auto editor = openEditorFromRow(0, 2);
    ASSERT_TRUE(editor);
    auto text = editor->contentTextView();
    const double oneLine = editor->backgroundView()->frame().size.height;
    EXPECT_FALSE(editor->textViewShouldChangeTextInRange(*text, {0, 0}, "\n"));
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_TRUE(editor->textViewShouldChangeTextInRange(*text, {0, 1}, "\n"));

    auto heightFor = [&](int lines) {
        std::string t;
        for (int i = 0; i < lines; ++i) t += (i ? "\n" : "") + std::string("行");
        text->setText(t);
        editor->textViewDidChange(*text);
        return editor->backgroundView()->frame().size.height;
    };
    EXPECT_EQ(heightFor(1), oneLine);
    const double three = heightFor(3);
    EXPECT_GT(three, oneLine);
    const double seven = heightFor(7);
    EXPECT_GT(seven, three);
    EXPECT_EQ(heightFor(9), seven);  // from 8 lines on the box stays
    EXPECT_EQ(heightFor(2) < seven, true);
    const Rect box = editor->backgroundView()->frame();
    EXPECT_EQ(editor->characterCountLabel()->frame().origin.y, box.origin.y + box.size.height - 10);
}

// A long name pasted over the name (cut to the 20 the name may have, two lines): the box grows
// with it, and both lines are laid out whole inside the box and inside the part of the text
// view that shows, none above the box's top edge.
TEST_F(PropertyEditorTest, ALongNamePastedShowsBothItsLinesWholeInsideTheGrownBox) {
    for (const char* version : {"7.0", "6.1"}) {
        SCOPED_TRACE(version);
        platform::Device::setProfile(
            Value::dictionary({{"screenHeight", 480}, {"systemVersion", version}}));
        window()->setRootViewController(nullptr);
        window()->setRootViewController(nav);
        auto editor = openEditorFromRow(0, 0);
        ASSERT_TRUE(editor);
        auto text = editor->contentTextView();
        const double oneLine = editor->backgroundView()->frame().size.height;
        ui.tap(editor->clearButton());
        ASSERT_TRUE(text->isFirstResponder());
        std::string pasted;
        for (int i = 0; i < 10; ++i) pasted += "佩尔玛会员群组名称很长";  // 110 characters
        platform::ui::UIPasteboard::generalPasteboard().setString(pasted);
        ASSERT_TRUE(text->paste());  // Ctrl+V, or the edit menu's paste
        ui.layout();
        ASSERT_TRUE(platform::ui::UIViewRenderer::renderScreen(1));
        EXPECT_EQ(editor->characterCountLabel()->text(), "20/20");
        const Rect box = editor->backgroundView()->convertRectToView(
            editor->backgroundView()->bounds(), nullptr);
        EXPECT_GT(box.size.height, oneLine) << "the box grew";
        const Rect shown = text->convertRectToView(text->bounds(), nullptr);
        const auto lines = text->selectionRectsForRange({0, 20});
        ASSERT_EQ(lines.size(), 2u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            const Rect line = text->convertRectToView(lines[i], nullptr);
            EXPECT_GT(line.size.height, 0);
            EXPECT_GE(line.minY(), box.minY());
            EXPECT_LE(line.maxY(), box.maxY());
            EXPECT_GE(line.minY(), shown.minY());
            EXPECT_LE(line.maxY(), shown.maxY());
        }
        testing::ScreenShots::captureIfRequested(std::string("GroupPropertyEditor_LongName_") +
                                                 version);
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
    platform::ui::UIPasteboard::generalPasteboard().clear();
}

TEST_F(PropertyEditorTest, SavingWritesTheRecordSendsTheUpdateAndGoesBack) {
    bool refreshPosted = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, iChatInstance::kRefreshGroupNotification, nullptr,
        [&](const platform::Notification&) { refreshPosted = true; });
    auto editor = openEditorFromRow(0, 0);
    ASSERT_TRUE(editor);
    editor->onClearContent();
    EXPECT_EQ(editor->characterCountLabel()->text(), "0/20");
    ASSERT_TRUE(ui.typeText(editor->contentTextView(), "新会员群"));
    // 保存 on the bar, as the member presses it.
    ASSERT_TRUE(ui.tap(ui.findByText("保存")));
    EXPECT_TRUE(refreshPosted);
    EXPECT_EQ(page->dataModal->groupName(), "新会员群");
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == page; }));
    const auto updates = requestsTo("UpdateChatGroup");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(specialOf(updates[0])["groupName"].stringValue(), "新会员群");
    EXPECT_EQ(specialOf(updates[0]).size(), 8u);
    EXPECT_EQ(bannerText(), "Updated");
    ui.settle(0.5);
    EXPECT_EQ(rowCell(*page, 0, 0)->defalutValueLabel()->text(), "新会员群");
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(PropertyEditorTest, ARefusedSaveLeavesTheEditorOpen) {
    sandbox->chatGroupServer().route("POST", "/chatgroupService/UpdateChatGroup",
                               testing::HttpStandInServer::Reply::json(R"({"code":"500","description":""})"));
    auto editor = openEditorFromRow(1, 1);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(ui.typeText(editor->contentTextView(), "a@b.cn"));
    editor->rightNavButtonClicked();
    ASSERT_TRUE(waitFor([&] { return requestsTo("UpdateChatGroup").size() == 1; }));
    ui.settle(1);
    EXPECT_EQ(nav->topViewController(), editor);
    EXPECT_EQ(page->dataModal->groupEmail(), "a@b.cn");
}

// ---- Ways in ----

TEST_F(GroupPageTest, TheGroupListOpensThePageFromARowIcon) {
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    ASSERT_TRUE(waitFor([&] { return list->groupCount() == 4; }));
    auto table = list->tableView;
    std::shared_ptr<application::CommunicationListViewCell> row;
    for (int r = 0; r < table->numberOfRowsInSection(0) && !row; ++r) {
        auto cell = std::dynamic_pointer_cast<application::CommunicationListViewCell>(
            list->tableViewCellForRowAtIndexPath(*table, platform::ui::NSIndexPath::indexPathForRow(r, 0)));
        if (cell && cell->getGroupDataModal()->groupId() == 501) row = cell;
    }
    ASSERT_TRUE(row);
    row->getMemberList();
    ui.settle(0.5);
    page = std::dynamic_pointer_cast<CommunicatGroupMemberListViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->groupId(), 501);
    EXPECT_EQ(page->delegate.lock().get(),
              static_cast<application::CommunicatGroupMemberListViewControllerDelegate*>(list.get()));
    // The sandbox's administrator sees the add and remove tiles.
    ASSERT_TRUE(gridShown(5));
}

// An icon the administrator saves through the information page (群组图标, a picture picked and
// chosen, 保存) is the group's from then on: the group service serves it in its list, so the chat
// tab's row shows it after a pull, and the icon page opened again from that row shows it too.
TEST_F(GroupPageTest, AnIconSavedThroughThePageShowsInTheChatTabRowAndOnTheIconPageAgain) {
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    ASSERT_TRUE(waitFor([&] { return list->groupCount() == 4; }));
    ui.settle(0.5);
    auto rowOf = [&](int groupId) -> std::shared_ptr<application::CommunicationListViewCell> {
        for (const auto& cell : ui.findAll<application::CommunicationListViewCell>())
            if (cell->getGroupDataModal() && cell->getGroupDataModal()->groupId() == groupId)
                return cell;
        return nullptr;
    };
    // The colour drawn at the middle of a view, read from the screen.
    auto drawnAtMiddleOf = [&](const platform::ui::UIView& view) {
        const Rect at = ui.visibleRect(view);
        const auto shot = platform::ui::UIViewRenderer::renderScreen(1);
        if (!shot || at.size.width <= 0) return platform::graphics::Rgba8{};
        return testing::pixelAtPoint(
            *shot, {at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2});
    };
    auto isRed = [](platform::graphics::Rgba8 p) { return p.r > 200 && p.g < 60 && p.b < 60; };
    // The row's icon, then the page's icon row: the icon page.
    auto openIconPage = [&]() -> std::shared_ptr<CommunicationGroupHeaderViewController> {
        auto row = rowOf(501);
        if (!row || !ui.tap(row->avataImageView())) return nullptr;
        ui.settle(0.5);
        page = std::dynamic_pointer_cast<CommunicatGroupMemberListViewController>(
            nav->topViewController());
        if (!page || !gridShown(5)) return nullptr;
        // The page scrolled to its end shows the rows.
        auto scroll = page->itemBaseScrollView;
        ui.scrollTo(scroll, {0, scroll->contentSize().height - ui.visibleRect(*scroll).size.height});
        ui.settle(0.5);
        auto iconRow = std::dynamic_pointer_cast<CommunicatGroupMemberListPropertyViewCell>(
            page->propertyTableView()->cellForRowAtIndexPath(
                platform::ui::NSIndexPath::indexPathForRow(1, 0)));
        if (!iconRow || iconRow->titleLabel()->text() != "群组图标" || !ui.tap(iconRow->rowButton()))
            return nullptr;
        ui.settle(0.5);
        return std::dynamic_pointer_cast<CommunicationGroupHeaderViewController>(
            nav->topViewController());
    };
    ASSERT_FALSE(isRed(drawnAtMiddleOf(*rowOf(501)->avataImageView())));

    auto iconPage = openIconPage();
    ASSERT_TRUE(iconPage);
    ui.tap(iconPage->imageView());
    ASSERT_TRUE(ui.topSheet());
    ui.pressSheetButton("照片库");
    ui.settle(1);
    auto picker = std::dynamic_pointer_cast<platform::ui::UIImagePickerController>(
        iconPage->presentedViewController());
    ASSERT_TRUE(picker);
    picker->pick(application::CommonMethod::createImageWithColor(
        platform::graphics::Color(1, 0, 0, 1), platform::graphics::Rect(0, 0, 40, 40)));
    ui.settle(1);
    ASSERT_TRUE(ui.tapText("选取"));
    ui.settle(1);
    ASSERT_TRUE(ui.tapText("保存"));
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == page; }));
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("更新成功"));
    iconPage.reset();

    // Back on the chat tab, the member pulls the list: the service's answer carries the icon.
    ASSERT_TRUE(tapBackButton(ui));
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == list; }));
    ui.settle(0.5);
    page.reset();
    const std::size_t asked = requestsTo("GetChatGroup").size();
    ui.pullDown(list->tableView, 80);
    ASSERT_TRUE(waitFor([&] { return requestsTo("GetChatGroup").size() > asked; }));
    ui.settle(0.5);
    EXPECT_TRUE(waitFor([&] {
        auto row = rowOf(501);
        return row && isRed(drawnAtMiddleOf(*row->avataImageView()));
    }));
    testing::ScreenShots::captureIfRequested("GroupIconSaved_ChatTab");

    iconPage = openIconPage();
    ASSERT_TRUE(iconPage);
    EXPECT_TRUE(waitFor([&] { return isRed(drawnAtMiddleOf(*iconPage->imageView())); }));
    testing::ScreenShots::captureIfRequested("GroupIconSaved_IconPage");
}

}  // namespace
