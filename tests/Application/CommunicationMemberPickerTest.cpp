// The member picker driven as a member would: from the chat tab's add button against the
// sandbox (search, tick, the strip, confirm, the new group's chat and its notice heard by
// another member), adding members to a group through a chat screen on the stack (the request,
// the notice, the banners of each answer), the rules of ticking, and the paging of a long search
// against a stand-in directory, including a new search after an exhausted one.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppSandboxChatFixture.h"
#include "Application/Block/FrameworkElements/Widgets/AlphabetIndexView.h"
#include "Application/Block/FrameworkElements/Widgets/CustomeAlertView.h"
#include "Application/Project/Controller/Communication/AddGroupFriendListCell.h"
#include "Application/Project/Controller/Communication/AddGroupSelectedFriendListCell.h"
#include "Application/Project/Controller/Communication/CommunicatAddGroupViewController.h"
#include "Application/Project/Controller/Communication/CommunicatChatViewController.h"
#include "Application/Project/Controller/Communication/CommunicationListViewController.h"
#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Controller/Communication/iChatInstance.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Model/UserProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISearchBar.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewRenderer.h"
#include "platform/services/Device.h"
#include "testing/ScreenShots.h"
#include "testing/messaging/StandInMessages.h"
#include "testing/messaging/StandInPeerClient.h"
#include "tpvlib/UIElements/TpvPullRefreshTableFooterView.h"
#include "Vocen/VocenMessage.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/TpvTextPool.h"

using application::AddGroupFriendListCell;
using application::CommonMethod;
using application::CommunicatAddGroupViewController;
using application::CommunicatChatViewController;
using platform::Value;
using platform::ui::NSIndexPath;

namespace {

// What the picker told the screen that opened it.
struct RecordingOpener : application::CommunicatAddGroupViewControllerDelegate {
    // The values are kept in order, so comparing the list with {true} proves both that the opener
    // was told once and what it was told.
    void userListChanged(bool changed) override { changes.push_back(changed); }
    void refreshGroupList() override { ++refreshes; }
    std::vector<bool> changes;
    int refreshes = 0;
};

// A profile as the directory sends it: the card group with the portrait and the name.
Value profileEntry(std::int32_t id, const std::string& name, const std::string& company = "",
                   int activated = 1) {
    // Every property carries controlType 1; the tests vary the name, the company and the
    // activation, not this.
    auto property = [](const char* n, const std::string& v) {
        return Value::dictionary({{"propertyName", n}, {"propertyValue", v}, {"controlType", 1}});
    };
    return Value::dictionary(
        {{"userID", id},
         {"isFriend", 0},
         {"isDelete", 0},
         {"isActivation", activated},
         {"initial", "Z"},
         {"propertyGroup",
          Value::array({Value::dictionary(
              {{"propertyGroupID", 1},
               {"propertyList", Value::array({property("portrait", ""), property("chName", name),
                                              property("enName", ""),
                                              property("company", company),
                                              property("department", "部"),
                                              property("position", "员")})}})})}});
}

// The entry goes through the app's own formatter, so the profile has the shape that formatter
// gives a directory entry instead of fields filled in by hand.
std::shared_ptr<datastore::UserProfile> profile(std::int32_t id, const std::string& name) {
    return std::make_shared<datastore::UserProfile>(
        CommonMethod::formatUserProfileWithParam(profileEntry(id, name)));
}

// The directory's members in the user cache, as the login leaves them.
void cacheMembers() {
    for (const auto& m : testing::Sandbox::sampleMembers()) {
        // No first letter is set here. The test of the letter index reads each user back and adds
        // it, so in the other tests these users have none from this function.
        datastore::UserBaseInfo user;
        user.userID = m.userID;
        user.chName = m.chName;
        user.company = m.company;
        user.isActivation = 1;
        datastore::PelmarDBManager::instance().upinsertUserIntoDB(user, 1797000000000.0);
    }
}

std::vector<std::string> names(const std::vector<datastore::UserBaseInfo>& users) {
    std::vector<std::string> out;
    // A user without a name gives "?", so the list keeps one entry for each user and a missing
    // name shows up in a comparison.
    for (const auto& u : users) out.push_back(u.chName.value_or("?"));
    return out;
}

class MemberPickerTest : public AppSandboxChatTest {
  protected:
    // The base fixture comes first, since the sandbox, home and the database used below are set up
    // by then. The common part, the root controller and the cached members must all be ready
    // before a test creates a picker.
    void SetUp() override {
        AppSandboxChatTest::SetUp();
        auto& manager = application::AppManager::instance();
        Value common = memberCommon();
        // This session id is looked for again in the body of the group creation request.
        common.set("sessionId", "S-1");
        manager.setCommon(common);
        manager.setCheckInterval(120);
        CommonMethod::getInstance().setNavigationRootViewController(home);
        cacheMembers();
        // Registered under this fixture as the observer, with no sender named. The block counts
        // into a member of the fixture, so it must be removed before the fixture goes.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, CommunicatAddGroupViewController::kRefreshGroupNotification, nullptr,
            [this](const platform::Notification&) { ++refreshNotices; });
    }
    void TearDown() override {
        // The observer goes first, so nothing that happens while the picker and the screens are
        // torn down can call into the fixture. The picker is released before the root controller
        // is cleared and the sandbox ends.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        picker.reset();
        CommonMethod::getInstance().setNavigationRootViewController(nullptr);
        AppSandboxChatTest::TearDown();
    }

    // A member listening on the user server for group texts.
    std::unique_ptr<standin::StandInPeerClient> listenAs(const std::string& user) {
        // The fixed part has 28 characters and the user id without its first digit adds four, as
        // "0003" for 10003, which makes a key of 32 characters that differs from user to user.
        const std::string key = "0123456789abcdef0123456789ab" + user.substr(1);
        // The server has to know the key before the peer logs in with it; a refused login gives
        // null, which the callers assert on.
        sandbox->userServer().acceptUserKey(key, user);
        auto peer = std::make_unique<standin::StandInPeerClient>(vocen::vocenConfig());
        if (!peer->logIn(sandbox->userServer().port(), key)) return nullptr;
        return peer;
    }
    // The member's next text into the group as the peer hears it, the app's run loop turning
    // meanwhile so it writes what it queued.
    std::optional<std::string> groupTextHeard(standin::StandInPeerClient& peer,
                                              const std::string& group) {
        std::optional<std::string> heard;
        waitFor([&] {
            // Takes packets until none is left, then gives control back to waitFor so the run loop
            // can turn. Packets of other kinds, other groups and other senders are dropped, so a
            // later call hears just what arrives after this one.
            while (auto packet = peer.readPacket(0)) {
                if (packet->command != standin::command::kGroupMessageNotify) continue;
                auto m = standin::readGroupMessageNotify(packet->body);
                if (m && m->groupID == group && m->senderID == "10001") {
                    heard = standin::readContent(0, m->content)->text;
                    return true;
                }
            }
            return false;
        });
        // Empty when the wait ran out, so a comparison with the expected text fails instead of
        // hanging.
        return heard;
    }

    void search(const std::string& text) {
        // Typing adds to what the bar holds, so text from an earlier search is cleared first. A
        // failed ASSERT in this helper ends the helper and not the test; the caller's wait for
        // results is what stops the test then.
        if (!picker->searchBar->text().empty()) {
            ASSERT_TRUE(ui.clearText(picker->searchBar->textField()));
        }
        ASSERT_TRUE(ui.typeText(picker->searchBar->textField(), text));
        ASSERT_TRUE(ui.pressReturn());
    }

    // Null when the row has no cell or a cell of another class, such as the extra last row. It is
    // asked for anew at each use, because a reload may put another cell in the same place.
    std::shared_ptr<AddGroupFriendListCell> row(int index) {
        return std::dynamic_pointer_cast<AddGroupFriendListCell>(
            picker->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(index, 0)));
    }

    // A body that can't be read still adds an empty Value, so the size of the list is the number
    // of requests to that path.
    std::vector<Value> bodiesOf(const std::string& path) const {
        std::vector<Value> out;
        for (const auto& r : sandbox->chatGroupServer().requests())
            if (r.path == path) out.push_back(Value::fromJSON(r.body).value_or(Value()));
        return out;
    }
    // The search is a GET whose JSON travels in the ReqContent query parameter, not in a body. A
    // request with a missing or unreadable parameter still adds an entry, so the count stays
    // right.
    std::vector<Value> searches() const {
        std::vector<Value> out;
        for (const auto& r : sandbox->appServer().requests())
            if (r.path == "/UserService/UserProfile")
                out.push_back(
                    Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value()));
        return out;
    }

    std::string confirmTitle() const {
        return picker->selectedButton->titleForState(platform::ui::UIControlStateNormal).value_or("");
    }
    // One more than the number of selected users, since the add tile has a row of its own: one
    // user gives 2, three users give 4.
    int stripRows() const {
        return picker->selectedUserTableView->numberOfRowsInSection(0);
    }

    // Each call inserts a new object into the context. Two calls with 501 give two objects for one
    // group, so a chat and a picker can hold the same group without sharing an object.
    std::shared_ptr<datastore::ChatGroupDataModal> group(int id, const std::string& name) {
        auto g = moc->insert<datastore::ChatGroupDataModal>(
            datastore::ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName(name);
        g->setCanChat(1);
        g->setCanViewLog(1);
        g->setGroupType(1);
        g->setUserStatus(1);
        return g;
    }

    // The helpers search, row, confirmTitle and stripRows work on this picker, so a test must set
    // it before it calls them.
    std::shared_ptr<CommunicatAddGroupViewController> picker;
    int refreshNotices = 0;
};

TEST_F(MemberPickerTest, TheChatTabsAddButtonMakesAGroupOpensItsChatAndAnnouncesIt) {
    ASSERT_TRUE(logInToChat());
    // He is connected before the group is made, so the notice reaches him as it goes out.
    auto zhang = listenAs("10003");
    ASSERT_NE(zhang, nullptr);
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad(); }));
    list->addGroupButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    // The push is given time to end before the navigation's top controller is read.
    ui.settle(1);
    picker = std::dynamic_pointer_cast<CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->title(), "人员列表");
    // Type 1 makes a new group on confirm; the tests below use type 2 to add members to a group
    // that exists.
    EXPECT_EQ(picker->type, 1);
    // The member starts selected: his tile and the add tile.
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明"}));
    EXPECT_EQ(stripRows(), 2);
    // The title counts users and not tiles, so it says 1 while the strip has two rows.
    EXPECT_EQ(confirmTitle(), "OK(1)");

    // An empty search sends nothing.
    const std::size_t before = searches().size();
    picker->searchBarSearchButtonClicked(*picker->searchBar);
    // A request sent by mistake would leave the app within this time and be counted on the next
    // line.
    ui.settle(0.5);
    EXPECT_EQ(searches().size(), before);

    search("东方");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 2; }));
    // Exactly one more request than before: typing the text did not search by itself, pressing
    // return did.
    ASSERT_EQ(searches().size(), before + 1);
    const Value special = searches().back()["special"];
    EXPECT_EQ(special["invokeType"].intValue(), 5);
    EXPECT_EQ(special["keyword"].stringValue(), "东方");
    EXPECT_EQ(special["pageNo"].intValue(), 1);
    EXPECT_EQ(special["pageSize"].intValue(), 20);
    EXPECT_EQ(special["startTime"].stringValue(), CommonMethod::convertLongTimeToString(978307.2));
    EXPECT_EQ(special["endTime"].stringValue(), "");
    EXPECT_EQ(picker->tableView->numberOfRowsInSection(0), 3);  // two users and the footer
    // The lines below read the cell's labels, so a missing cell must end the test here.
    ASSERT_NE(row(0), nullptr);
    EXPECT_EQ(row(0)->nameLabel->text(), "张伟");
    // Company, department and position, joined with hyphens.
    EXPECT_EQ(row(0)->descLabel->text(), "东方贸易-采购部-主管");

    // A tap anywhere on the row ticks it; the strip and the button follow.
    ASSERT_NE(ui.tap(row(0)->nameLabel), nullptr);
    EXPECT_TRUE(row(0)->checkBox->checked());
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明", "张伟"}));
    EXPECT_EQ(stripRows(), 3);
    EXPECT_EQ(confirmTitle(), "OK(2)");

    ASSERT_NE(ui.tap(picker->selectedButton), nullptr);
    EXPECT_EQ(refreshNotices, 1);  // at once, before any answer
    // The chat is pushed after the creation has been answered, so the test waits for the type of
    // the top controller instead of a fixed time.
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController()) !=
               nullptr;
    }));
    const auto created = bodiesOf("/chatgroupService/CreateChatGroup");
    ASSERT_EQ(created.size(), 1u);
    // The whole dictionary is compared, so an extra key would fail too. Names and ids are joined
    // with commas in the order of the selection, the member himself first.
    EXPECT_EQ(created[0]["special"],
              Value::dictionary({{"groupName", "王小明,张伟"}, {"userIDList", "10001,10003"}}));
    EXPECT_EQ(created[0]["common"]["sessionId"].stringValue(), "S-1");
    auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController());
    EXPECT_TRUE(waitFor([&] { return chat->title() == "王小明,张伟"; })) << chat->title();
    // The second notice belongs to the answer: one was posted at the tap, one more by the time the
    // new chat is on top.
    EXPECT_EQ(refreshNotices, 2);
    // The picker stays under the new chat.
    const auto& stack = nav->viewControllers();
    EXPECT_EQ(stack[stack.size() - 2], picker);
    EXPECT_EQ(groupTextHeard(*zhang, "601"), std::optional<std::string>("王小明创建了此群"));
    // The chat tab lists the new group once it asks again.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& g : list->groups())
            if (g->groupId() == 601) return true;
        return false;
    }));
}

TEST_F(MemberPickerTest, AGroupOfTheMemberAloneIsNamedAfterHimAndNotAnnounced) {
    ASSERT_TRUE(logInToChat());
    // Neither profiles nor a group are given, so the selection starts with the member alone and
    // can be confirmed without a search.
    picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
    push(picker);
    ui.tap(picker->selectedButton);
    ASSERT_TRUE(waitFor([&] {
        return std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController()) !=
               nullptr;
    }));
    const auto created = bodiesOf("/chatgroupService/CreateChatGroup");
    ASSERT_EQ(created.size(), 1u);
    // One name, so no comma. The list of ids likewise holds just the member's own.
    EXPECT_EQ(created[0]["special"]["groupName"].stringValue(), "王小明");
    EXPECT_EQ(created[0]["special"]["userIDList"].stringValue(), "10001");
    auto chat = std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    // An announcement is written into the chat as the chat is opened, before the reply's
    // handling ends: had there been one, it would be listed now.
    for (const auto& m : chat->allMessages())
        EXPECT_EQ(m->text().value_or("").find("创建了此群"), std::string::npos);
}

TEST_F(MemberPickerTest, ARefusedCreationShowsTheFailureAndKeepsThePicker) {
    // Replaces the sandbox's own answer, and must do so before the tap sends the request.
    sandbox->chatGroupServer().route("POST", "/chatgroupService/CreateChatGroup",
                               testing::HttpStandInServer::Reply::json(R"({"code":"500"})"));
    picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
    push(picker);
    ui.tap(picker->selectedButton);
    ASSERT_TRUE(waitFor([&] { return !bannerText().empty(); }));
    // The banner is the failure text followed by -1, not by the 500 that the server gave.
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("ICcreateGroupFailedMsg") + "-1");
    EXPECT_EQ(nav->topViewController(), picker);
    // The selection is left as it was, so the member can confirm again.
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明"}));
}

TEST_F(MemberPickerTest, TickingFollowsTheSelectionAndAlreadySelectedUsersCannotBeTicked) {
    // Opened from a group's page with its members: the member himself is one of them.
    picker = CommunicatAddGroupViewController::create(
        moc, home, {profile(10001, "王小明"), profile(10002, "李娜")}, group(501, "佩尔玛会员群"), 2);
    push(picker);
    // The member is in the list handed over and would be selected anyway, yet he stands in the
    // selection once.
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明", "李娜"}));
    EXPECT_EQ(confirmTitle(), "OK(2)");
    search("佩尔玛");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 2; }))
        << picker->arraySearchResult.size() << " " << searches().size() << " "
        << (searches().empty() ? "" : searches().back().toJSON());
    // Without the footer the list's extra last row is an empty cell.
    EXPECT_EQ(picker->tableView->numberOfRowsInSection(0), 3);
    // The list has three rows with or without a footer, so the row count can't tell the two apart
    // and the view itself is checked.
    EXPECT_EQ(picker->footerRefreshView, nullptr);

    // 王小明 and 李娜 are selected already: ticked, disabled, and a tap changes nothing.
    for (int r : {0, 1}) {
        auto cell = row(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->checkBox->isEnabled()) << r;
        // The result of the tap is not asserted; what counts is that the selection still holds two
        // users afterwards.
        ui.tap(cell->nameLabel);
    }
    EXPECT_EQ(picker->selectedUserArray.size(), 2u);

    // The check box of an unselected row: ticked adds, unticked removes.
    search("刘洋");
    // The new result replaces the earlier two users instead of being added to them, while the
    // selection is kept.
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 1; }));
    // This cell is held through the next taps. They don't rebuild the row, so its box stays
    // enabled and can be unticked again; after a reload the same user could not be unticked.
    auto liu = row(0);
    ASSERT_NE(liu, nullptr);
    EXPECT_TRUE(liu->checkBox->isEnabled());
    ASSERT_NE(ui.tap(liu->checkBox), nullptr);
    EXPECT_TRUE(liu->checkBox->checked());
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明", "李娜", "刘洋"}));
    EXPECT_EQ(stripRows(), 4);
    ui.tap(liu->checkBox);
    EXPECT_FALSE(liu->checkBox->checked());
    EXPECT_EQ(names(picker->selectedUserArray), (std::vector<std::string>{"王小明", "李娜"}));
    EXPECT_EQ(confirmTitle(), "OK(2)");
    // A row tap ticks again; rebuilt, the row shows him selected and closed to taps.
    ui.tap(liu->nameLabel);
    EXPECT_EQ(picker->selectedUserArray.size(), 3u);
    // Reload and layout together build the cells again, which is why the row is fetched anew below
    // instead of reading liu.
    picker->tableView->reloadData();
    ui.layout();
    EXPECT_FALSE(row(0)->checkBox->isEnabled());
    // The strip: the selected users in order, then the add tile.
    auto tile = std::dynamic_pointer_cast<application::AddGroupSelectedFriendListCell>(
        picker->selectedUserTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)));
    // Three users take rows 0 to 2, so row 2 is the user ticked last and row 3 the add tile.
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(tile->userProfile);
    EXPECT_EQ(tile->userProfile->chName, std::optional<std::string>("刘洋"));
    auto addTile = std::dynamic_pointer_cast<application::AddGroupSelectedFriendListCell>(
        picker->selectedUserTableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)));
    ASSERT_NE(addTile, nullptr);
    // The missing profile is what tells the add tile from a user's tile, as both have the same
    // cell class.
    EXPECT_FALSE(addTile->userProfile);
}

// On the screen a ticked row shows a filled box with a white tick, an unticked one an empty box
// with a grey outline on the white row.
TEST_F(MemberPickerTest, TheRowsShowATickedBoxAndAnEmptyBox) {
    picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
    push(picker);
    search("东方");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 2; }));
    ui.settle(0.5);
    ASSERT_NE(row(0), nullptr);
    ASSERT_NE(row(1), nullptr);
    // Row 0 is ticked and row 1 left alone, so one picture holds both states of the box.
    ui.tap(row(0)->nameLabel);
    ASSERT_TRUE(row(0)->checkBox->checked());
    ASSERT_FALSE(row(1)->checkBox->checked());
    // The tap changes the views; they are laid out before the screen is drawn from them.
    ui.layout();
    testing::ScreenShots::captureIfRequested("MemberPicker_TickedAndUnticked");
    // At scale 1 a point is one pixel, so positions in the window can be used as pixel positions.
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_NE(screen, nullptr);
    using platform::graphics::Rgba8;
    // Takes a position inside the check box of row r, converts it to the window and cuts it to a
    // whole pixel. The halves in the calls aim at the middle of a pixel: 4.5 lies in the pixel
    // from 4 to 5 when the box starts on a whole point.
    auto at = [&](int r, double x, double y) {
        const auto box = row(r)->checkBox;
        const auto p = box->convertPointToView(platform::ui::Point(x, y), window().get());
        return screen->pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Each channel may differ by up to 6: against the green's red part of 52, 58 passes and 59
    // does not. Alpha is not compared.
    auto near = [](Rgba8 p, Rgba8 q) {
        return std::abs(p.r - q.r) <= 6 && std::abs(p.g - q.g) <= 6 && std::abs(p.b - q.b) <= 6;
    };
    const Rgba8 white{255, 255, 255, 255};
    const Rgba8 green{52, 168, 83, 255};
    const Rgba8 outline{160, 164, 170, 255};
    // Ticked: the box's corners filled, the tick's stroke white across it.
    EXPECT_TRUE(near(at(0, 4.5, 4.5), green));
    EXPECT_TRUE(near(at(0, 17.5, 17.5), green));
    EXPECT_TRUE(near(at(0, 9.5, 17.5), white));
    EXPECT_TRUE(near(at(0, 13.5, 11.5), white));
    // Unticked: the outline on all four sides, white inside, the row's white outside.
    for (const auto& [x, y] : {std::pair{1.5, 11.5}, {20.5, 11.5}, {11.5, 1.5}, {11.5, 20.5}})
        EXPECT_TRUE(near(at(1, x, y), outline)) << x << "," << y;
    EXPECT_TRUE(near(at(1, 11.5, 11.5), white));
    // The same place is green in the ticked box, so white here shows that the filling is gone and
    // not just the tick.
    EXPECT_TRUE(near(at(1, 4.5, 17.5), white));
    // A negative x lies left of the box, on the row itself.
    EXPECT_TRUE(near(at(1, -2.5, 11.5), white));
}

// The search bars of the picker and of the group list take the accent tint only on systems
// that tint a search bar (OS 7 and later).
TEST_F(MemberPickerTest, TheSearchBarsTakeTheAccentTintFromOS7On) {
    // The last entry has three parts, so a version is covered that can't be read as one plain
    // decimal number.
    const std::pair<const char*, bool> systems[] = {{"6.1", false}, {"7.0", true}, {"7.1.2", true}};
    for (const auto& [version, tinted] : systems) {
        SCOPED_TRACE(version);
        // Set before the controllers are created, so both are built under the version whose tint
        // is checked.
        platform::Device::setProfile(Value::dictionary({{"systemVersion", version}}));
        // An empty optional stands for a bar without a tint and can be compared with tintColor
        // directly.
        const std::optional<platform::ui::UIColor> expected =
            tinted ? std::optional(platform::ui::UIColor::fromHex("0xe64125")) : std::nullopt;
        picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
        push(picker);
        EXPECT_EQ(picker->searchBar->tintColor(), expected);
        auto list = application::CommunicationListViewController::create(moc, home);
        push(list);
        ASSERT_NE(list->searchBar(), nullptr);
        EXPECT_EQ(list->searchBar()->tintColor(), expected);
        // The list's first load ends while its own system version is still set, before the next
        // round changes it.
        ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad(); }));
        // Takes the picker and the list off together, so each round starts from home.
        nav->popToRootViewControllerAnimated(false);
        ui.settle(0.5);
    }
}

TEST_F(MemberPickerTest, AddingMembersThroughAChatOnTheStackAnnouncesThemAndCloses) {
    ASSERT_TRUE(logInToChat());
    auto zhang = listenAs("10003");
    ASSERT_NE(zhang, nullptr);
    auto chat = CommunicatChatViewController::createForGroup(group(501, "佩尔玛会员群"), 1, moc);
    push(chat);
    // The chat's earlier messages are there before the picker opens, so the notice looked for
    // later comes on top of a loaded chat.
    ASSERT_TRUE(waitFor([&] { return chat->allMessages().size() >= 3; }));
    auto opener = std::make_shared<RecordingOpener>();
    picker = CommunicatAddGroupViewController::create(
        moc, home, {profile(10001, "王小明"), profile(10002, "李娜"), profile(10003, "张伟")},
        group(501, "佩尔玛会员群"), 2);
    // Set before the confirm, since the answer to the request is what the opener is told about.
    picker->delegate = opener;
    push(picker);
    search("刘洋");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 1; }));
    ui.tap(row(0)->nameLabel);
    search("陈");
    // The earlier search also left one result, so the size alone would be true at once with 刘洋
    // still listed. The id makes the test wait for the new result.
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 1 &&
                                     picker->arraySearchResult[0].userID == 10004; }));
    ui.tap(row(0)->nameLabel);
    ui.tap(picker->selectedButton);
    EXPECT_EQ(refreshNotices, 1);
    // The picker closes to the chat below it, which is still the same controller, instead of
    // opening a second chat for the group.
    ASSERT_TRUE(waitFor([&] { return nav->topViewController() == chat; }));
    const auto joined = bodiesOf("/chatgroupService/JoinChatGroup");
    ASSERT_EQ(joined.size(), 1u);
    // The request holds the complete member list, not just the new ones: the three given at the
    // start, then 10005 and 10004 in the order they were ticked.
    EXPECT_EQ(joined[0]["special"],
              Value::dictionary({{"groupId", 501}, {"userIDList", "10001,10002,10003,10005,10004"}}));
    EXPECT_EQ(bannerText(), tpvlib::TpvTextPool::textForKey("ICchatJoinGroupStep0Msg"));
    // A successful addition tells the opener twice over, by a refresh and by a change; the answers
    // in the next test bring just the change.
    EXPECT_EQ(opener->refreshes, 1);
    EXPECT_EQ(opener->changes, (std::vector<bool>{true}));
    // The notice reached the group: 李娜 answers it there.
    EXPECT_TRUE(waitFor([&] {
        // Each turn goes through the list again, as the answer is added to the chat when it
        // arrives.
        for (const auto& m : chat->allMessages())
            if (m->text() == std::optional<std::string>("收到：刘洋, 陈静, 被王小明邀请加入此群"))
                return true;
        return false;
    }));
    // The notice names the two who were added and not the three already in the group. A comma and
    // a space follow each name, the last one included.
    EXPECT_EQ(groupTextHeard(*zhang, "501"),
              std::optional<std::string>("刘洋, 陈静, 被王小明邀请加入此群"));
}

TEST_F(MemberPickerTest, EveryAnswerToAnAdditionClosesThePickerWithItsOwnBanner) {
    struct Case {
        const char* code;
        const char* bannerKey;  // none: no banner
    };
    // Two codes have a text of their own, while 500 closes the picker without a word.
    const Case cases[] = {{"307", "ICchatJoinGroupStep1Msg"},
                          {"308", "ICchatJoinGroupStep2Msg"},
                          {"500", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears the banner of the round before, which would otherwise still be read in this one.
        tpvlib::TpvUIUtils::resetForTesting();
        // The same path is routed again in each round; for the first case the body is
        // {"code":"307"}.
        sandbox->chatGroupServer().route(
            "POST", "/chatgroupService/JoinChatGroup",
            testing::HttpStandInServer::Reply::json(std::string(R"({"code":")") + c.code + "\"}"));
        auto opener = std::make_shared<RecordingOpener>();
        // Nobody is added here: the selection is the member alone, and confirming still sends the
        // request.
        picker = CommunicatAddGroupViewController::create(
            moc, home, {profile(10001, "王小明")}, group(501, "佩尔玛会员群"), 2);
        picker->delegate = opener;
        push(picker);
        ui.tap(picker->selectedButton);
        // The banner is read after the picker has closed, so an empty one in the third case is not
        // just an answer that has yet to come.
        ASSERT_TRUE(waitFor([&] { return nav->topViewController() == home; }));
        EXPECT_EQ(bannerText(), c.bannerKey ? tpvlib::TpvTextPool::textForKey(c.bannerKey) : "");
        EXPECT_EQ(opener->changes, (std::vector<bool>{true}));
        // Unlike an addition that succeeds, none of these answers asks the opener to refresh its
        // group list.
        EXPECT_EQ(opener->refreshes, 0);
    }
}

TEST(MemberPickerGroupName, NamesAreCutAtTwentyCharactersNeverInsideOne) {
    // Users with a name and nothing else, since the group's name is made from the names.
    auto users = [](std::initializer_list<const char*> list) {
        std::vector<datastore::UserBaseInfo> out;
        for (const char* n : list) {
            datastore::UserBaseInfo u;
            u.chName = std::string(n);
            out.push_back(u);
        }
        return out;
    };
    struct Case {
        std::vector<datastore::UserBaseInfo> users;
        std::string name;
    };
    // The commas count towards the twenty. In the second case six names and six commas take 13 + 6
    // = 19, which leaves room for one character of 孙丽. In the third, 10 letters and a comma leave
    // 9 of the next name, up to s. In the fourth, 17 + 1 + 2 is exactly 20. In the fifth, 18 + 1 +
    // 2 would be 21, so the last character goes whole and the name ends in a comma at 19.
    const Case cases[] = {
        {users({"王小明", "张伟"}), "王小明,张伟"},
        {users({"王小明", "张伟", "李娜", "陈静", "刘洋", "赵敏", "孙丽"}), "王小明,张伟,李娜,陈静,刘洋,赵敏,孙"},
        {users({"abcdefghij", "klmnopqrst"}), "abcdefghij,klmnopqrs"},
        // A character outside the basic plane counts two and is never split.
        {users({"一二三四五六七八九十一二三四五六七", "😀"}), "一二三四五六七八九十一二三四五六七,😀"},
        {users({"一二三四五六七八九十一二三四五六七八", "😀"}), "一二三四五六七八九十一二三四五六七八,"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommunicatAddGroupViewController::groupNameOf(c.users), c.name);
}

// Paging against a stand-in directory of 25 matching users.
class MemberPickerPagingTest : public AppScreenTest {
  protected:
    // The order matters: the database, the server's address, the user and the route all stand
    // before the picker is created and pushed, and each test begins with the picker on the screen.
    void SetUp() override {
        AppScreenTest::SetUp();
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        platform::Settings::instance().set("appServerBaseURL", server.baseURL());
        application::AppManager::instance().setUserId("10001");
        // The answer depends on the page number alone. The keyword is ignored, so every text finds
        // the same 25 users, and nothing is remembered between requests, so a new search can start
        // at page 1 again.
        server.route("GET", "/UserService/UserProfile", [](const testing::HttpStandInServer::Request& r) {
            const Value special =
                Value::fromJSON(r.queryValue("ReqContent").value_or("")).value_or(Value())["special"];
            const std::int64_t page = special["pageNo"].intValue();
            Value list = Value::array();
            // Page 1 gives the users 0 to 19 and page 2 the users 20 to 24. Page 3 would start at
            // 40, beyond the 25, so its list is empty.
            for (std::int64_t i = (page - 1) * 20; i < page * 20 && i < 25; ++i)
                list.append(profileEntry(static_cast<std::int32_t>(20000 + i),
                                         "张" + std::to_string(i), "东方"));
            return testing::HttpStandInServer::Reply::json(
                Value::dictionary({{"code", "200"}, {"content", Value::dictionary({{"userList", list}})}})
                    .toJSON());
        });
        application::AppManager::instance().setCommon(Value::dictionary({{"userId", "10001"}}));
        picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
        push(picker);
    }
    void TearDown() override {
        // The picker is released while the database is still open.
        picker.reset();
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }
    // Lays out on each turn, so rows and footer are in place while the app works. It is satisfied
    // by n requests or more, so a test that needs the exact number checks pagesAsked or
    // requestCount afterwards.
    bool runUntilRequests(std::size_t n) {
        return loop().runUntil([&] { ui.layout(); return server.requestCount() >= n; }, 10);
    }
    // The page numbers in the order the server got them, which shows repeated and skipped pages
    // that a count would hide.
    std::vector<std::int64_t> pagesAsked() const {
        std::vector<std::int64_t> out;
        for (const auto& r : server.requests())
            out.push_back(Value::fromJSON(r.queryValue("ReqContent").value_or(""))
                              .value_or(Value())["special"]["pageNo"]
                              .intValue());
        return out;
    }
    // Content height less visible height is the offset at which the last row touches the bottom.
    // Going 10 points further pulls past the end: with 1200 and 400 points the list is scrolled to
    // 810.
    void scrollToEnd() {
        const double bottom =
            picker->tableView->contentSize().height - picker->tableView->bounds().size.height;
        ui.scrollTo(picker->tableView, {0, bottom + 10});
    }
    // Does not clear the bar, unlike the other fixture's helper, so a second search needs a
    // clearText before it.
    void searchFor(const std::string& text) {
        ASSERT_TRUE(ui.typeText(picker->searchBar->textField(), text));
        ASSERT_TRUE(ui.pressReturn());
    }
    std::shared_ptr<CommunicatAddGroupViewController> picker;
};

TEST_F(MemberPickerPagingTest, TheFooterPagesUntilAPageComesBackEmptyAndANewSearchPagesAgain) {
    searchFor("张");
    ASSERT_TRUE(runUntilRequests(1));
    // The request being counted does not mean that its answer has been handled, so the result is
    // waited for separately.
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 20; }, 10))
        << picker->arraySearchResult.size() << " " << server.requests()[0].target << " " << bannerText();
    ui.settle(0.5);
    // Twenty users and the row of the footer.
    EXPECT_EQ(picker->tableView->numberOfRowsInSection(0), 21);
    // Status 1 is the idle footer, ready to ask for another page; 3, further down, is the one that
    // has reached the end.
    EXPECT_EQ(picker->getFooterRefreshViewStatus(), 1);

    scrollToEnd();
    ASSERT_TRUE(runUntilRequests(2));
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 25; }, 10))
        << picker->arraySearchResult.size() << " pages " << pagesAsked().size() << " last "
        << server.requests().back().target;
    ui.settle(0.5);
    // The second page brought 5 users instead of 20, yet the footer is idle again: a short page
    // does not end the paging, an empty one does.
    EXPECT_EQ(picker->getFooterRefreshViewStatus(), 1);

    scrollToEnd();
    ASSERT_TRUE(runUntilRequests(3));
    ASSERT_TRUE(loop().runUntil([&] { return picker->getFooterRefreshViewStatus() == 3; }, 10));
    // The empty page leaves the users found so far in the list.
    EXPECT_EQ(picker->arraySearchResult.size(), 25u);
    EXPECT_EQ(picker->footerRefreshView->statusLabel()->text(), "No more results");
    EXPECT_EQ(pagesAsked(), (std::vector<std::int64_t>{1, 2, 3}));
    // Exhausted: scrolling asks nothing more.
    scrollToEnd();
    // Gives a fourth request time to show before the count is checked.
    ui.settle(0.5);
    EXPECT_EQ(server.requestCount(), 3u);

    // A new search starts at page 1 with the footer idle, and pages again.
    ASSERT_TRUE(ui.clearText(picker->searchBar->textField()));
    searchFor("东方");
    ASSERT_TRUE(runUntilRequests(4));
    // The list goes from 25 back to 20, so the first page of a new search replaces the old users,
    // while later pages are added to them.
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 20; }, 10));
    ui.settle(0.5);
    EXPECT_EQ(picker->getFooterRefreshViewStatus(), 1);
    scrollToEnd();
    ASSERT_TRUE(runUntilRequests(5));
    // The numbering has started over: without that the new search would have asked for page 4 and
    // got nothing.
    EXPECT_EQ(pagesAsked(), (std::vector<std::int64_t>{1, 2, 3, 1, 2}));
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 25; }, 10));
}

// The list starts scrolled down by the search bar's height; the first page of a search shows
// from its first user, whole (the avatar of the first row drawn at its place under the bar).
TEST_F(MemberPickerPagingTest, TheListStartsScrolledByTheBarAndASearchShowsItsFirstUserWhole) {
    EXPECT_EQ(picker->tableView->contentOffset().y, picker->searchBar->frame().size.height);
    // Without this check a bar of height 0 would let the line above pass with a list that isn't
    // scrolled at all.
    EXPECT_GT(picker->searchBar->frame().size.height, 0);
    searchFor("张");
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 20; }, 10));
    ui.settle(0.5);
    EXPECT_EQ(picker->tableView->contentOffset().y, 0);
    auto first = std::dynamic_pointer_cast<AddGroupFriendListCell>(
        picker->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(first, nullptr);
    // Compared with the full row height, so a row partly covered by the bar or cut at the edge
    // fails.
    EXPECT_EQ(ui.visibleRect(*first).size.height, AddGroupFriendListCell::kHeight);
    testing::ScreenShots::captureIfRequested("MemberPicker_FirstPage");
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    // The avatar is drawn by itself as the picture to compare the screen with, so the test needs
    // no stored image.
    auto avatar = platform::ui::UIViewRenderer::renderToImage(*first->portImageView, 1);
    ASSERT_TRUE(screen && avatar);
    // The table's place in window coordinates, which are the pixels of the screen drawn at scale
    // 1.
    const auto table = picker->tableView->convertRectToView(picker->tableView->bounds(), nullptr);
    // Where the first row's avatar stands with the list at its top: 37, 11 in the row.
    int same = 0;
    // Samples at 5, 10 and so on to 35 in both directions, 7 by 7 or 49 points, away from the
    // avatar's edge.
    for (int y = 5; y < 40; y += 5) {
        for (int x = 5; x < 40; x += 5) {
            const auto shown = screen->pixel(static_cast<int>(table.minX()) + 37 + x,
                                             static_cast<int>(table.minY()) + 11 + y);
            const auto drawn = avatar->pixel(x, y);
            // The three channel differences are added up and must stay below 12 together, so 4 + 4
            // + 3 passes and 4 + 4 + 4 does not.
            if (std::abs(shown.r - drawn.r) + std::abs(shown.g - drawn.g) +
                    std::abs(shown.b - drawn.b) < 12)
                ++same;
        }
    }
    // Up to four of the samples may differ. A row moved or covered would change more of them
    // wherever the avatar isn't plain.
    EXPECT_GE(same, 45);  // of 49
}

// The index bar of a picker given one takes the picker's style, and is asked for its titles
// again when a user leaves the selection.
TEST_F(MemberPickerPagingTest, AnIndexBarGivenToThePickerIsStyledAndRefreshedOnADeselection) {
    // Counts how often the bar asks for its titles, which is how a refresh is noticed from
    // outside.
    struct Letters : application::AlphabetIndexViewDataSource {
        std::vector<std::string> sectionIndexTitlesForIndexView(
            application::AlphabetIndexView&) override {
            ++asked;
            return {"A", "B", "Z"};
        }
        void sectionForSectionIndexTitle(application::AlphabetIndexView&, const std::string&,
                                         int) override {}
        int asked = 0;
    };
    auto letters = std::make_shared<Letters>();
    auto bar = application::AlphabetIndexView::create(picker->tableView->frame());
    // These values differ from the picker's own, so the checks below prove that it replaced them:
    // the red font by grey, the margin 40 by 12, the margin 0 by 8 and the white background by a
    // clear one.
    bar->fontColor = platform::ui::UIColor(1, 0, 0, 1);
    bar->upperMargin = 40;
    bar->rightMargin = 0;
    bar->setBackgroundColor(platform::ui::UIColor::whiteColor());
    bar->setDataSource(letters);
    // configureIndexView works on the picker's indexView, so the bar has to be handed over before
    // the call.
    picker->indexView = bar;
    picker->view()->addSubview(bar);
    picker->configureIndexView();
    // The titles are built again after the styling, so the labels measured below have the new font
    // and margins.
    bar->refreshIndexItems();
    EXPECT_EQ(bar->font, platform::ui::UIFont("HelveticaNeue-Bold", 14));
    EXPECT_EQ(bar->selectedItemFont, platform::ui::UIFont("HelveticaNeue-Bold", 30));
    EXPECT_EQ(bar->selectedItemFontColor, platform::ui::UIColor::black());
    EXPECT_EQ(bar->backgroundColor()->alpha(), 0);
    EXPECT_FALSE(bar->curtainColor.has_value());
    EXPECT_FALSE(bar->curtainFade || bar->curtainStays || bar->curtainMargins);
    EXPECT_TRUE(bar->curtainMoves);
    EXPECT_FALSE(bar->ergonomicHeight);
    EXPECT_EQ(bar->upperMargin, 12);
    EXPECT_EQ(bar->lowerMargin, 12);
    EXPECT_EQ(bar->rightMargin, 8);
    EXPECT_EQ(bar->itemsAligment, platform::graphics::TextAlignment::Center);
    EXPECT_EQ(bar->maxItemDeflection, 0);
    EXPECT_EQ(bar->rangeOfDeflection, 3);
    EXPECT_FALSE(bar->darkening);
    EXPECT_TRUE(bar->fading);
    EXPECT_TRUE(bar->getSelectedItemsAfterPanGestureIsFinished);
    // The titles are drawn grey (0.3) on the clear bar, in the column 8 points from the edge.
    ui.layout();
    auto screen = platform::ui::UIViewRenderer::renderScreen(1);
    ASSERT_TRUE(screen);
    ASSERT_EQ(bar->itemLabels().size(), 3u);
    const auto column = bar->itemLabels()[0]->convertRectToView(bar->itemLabels()[0]->bounds(),
                                                                 nullptr);
    EXPECT_EQ(column.maxX(), window()->bounds().size.width - 8);
    // Starts at the sum for white, 765, the highest a pixel can have, so any darker pixel lowers
    // it.
    int darkest = 255 * 3;
    bool red = false;
    for (double y = column.minY(); y < column.maxY(); y += 1) {
        for (double x = column.minX(); x < column.maxX(); x += 1) {
            const auto p = screen->pixel(static_cast<int>(x), static_cast<int>(y));
            darkest = std::min(darkest, p.r + p.g + p.b);
            // Catches strokes still in the red the bar was given at first, including the paler
            // pixels at their edges.
            if (p.r > 150 && p.g < 80) red = true;
        }
    }
    // Grey 0.3 gives 3 * 0.3 * 255 = 229.5. The margin of 30 accepts sums from 199.5 to 259.5, so
    // black titles would fail as well as pale ones.
    EXPECT_NEAR(darkest, 3 * 0.3 * 255, 30);
    EXPECT_FALSE(red);

    // A user ticked and unticked again: the bar asks for its titles once more.
    searchFor("张");
    ASSERT_TRUE(loop().runUntil([&] { return picker->arraySearchResult.size() == 20; }, 10));
    ui.settle(0.5);
    auto first = std::dynamic_pointer_cast<AddGroupFriendListCell>(
        picker->tableView->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(first, nullptr);
    // The cell's two callbacks are called on the picker directly, as if the row had been ticked
    // and then unticked.
    picker->addGroupFriendListCell(*first, first->userProfile);
    // Read after the ticking, so a refresh made by the selection is not counted and the difference
    // belongs to the removal.
    const int before = letters->asked;
    picker->deleteGroupFriendListCell(*first, first->userProfile);
    EXPECT_EQ(letters->asked, before + 1);
}

// OK on a notice the picker is the owner of closes the picker.
TEST_F(MemberPickerPagingTest, TheOKOfANoticeThePickerOwnsClosesThePicker) {
    ASSERT_EQ(nav->topViewController(), picker);
    auto notice = CommonMethod::showAlert(picker, "提示", "已完成");
    ASSERT_TRUE(notice);
    ui.layout();
    ASSERT_TRUE(ui.tap(notice->okButton()));
    // The test gives up its own hold on the notice, so it does not keep it alive while it closes.
    notice.reset();
    ui.settle(1);
    EXPECT_EQ(nav->topViewController(), home);
    // One controller is left, so the picker was taken off the stack and not covered by another
    // screen.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(MemberPickerPagingTest, AFirstPageWithNobodyShowsTheEmptyListMessage) {
    // Takes the place of the paging route set up by the fixture, which would find 25 users for
    // this text too.
    server.route("GET", "/UserService/UserProfile",
                 testing::HttpStandInServer::Reply::json(R"({"code":"200","content":{"userList":[]}})"));
    searchFor("无此人");
    ASSERT_TRUE(runUntilRequests(1));
    // The message view does not exist until a first page comes back empty, so its creation is the
    // sign that the answer was handled.
    ASSERT_TRUE(loop().runUntil([&] { return picker->emptyMessageView != nullptr; }, 10));
    ui.settle(0.5);
    EXPECT_TRUE(picker->arraySearchResult.empty());
    // The list is made invisible and not removed; a check for the view's presence would not notice
    // that.
    EXPECT_EQ(picker->tableView->alpha(), 0);
    EXPECT_EQ(picker->title(), "人员列表");
}

}  // namespace

namespace {

// The picker keeps the directory's profiles as they were when it opened: later searches add to
// the directory, not to what the picker kept.
TEST_F(MemberPickerTest, ThePickerKeepsTheDirectorysProfilesAsTheyStoodWhenItOpened) {
    auto stored = std::make_shared<application::UserDataManager::ProfileList>();
    stored->push_back(profile(10002, "李娜"));
    stored->push_back(profile(10003, "张伟"));
    auto manager = application::UserDataManager::defaultManager();
    // The default manager is shared by the whole test program, so the list it held is kept and put
    // back at the end.
    const auto earlier = manager->userProfiles();
    // Set before the picker is created, since the picker takes its members from the manager as it
    // opens.
    manager->setUserProfiles(stored);
    picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
    push(picker);
    ASSERT_EQ(picker->memberList.size(), 2u);
    // Compares pointers: the picker has a list of its own, but the profiles in it are the very
    // objects of the directory.
    EXPECT_EQ(picker->memberList[0], (*stored)[0]);
    EXPECT_EQ(picker->memberList[1], (*stored)[1]);
    search("东方");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 2; }));
    // Both users found are appended, 2 + 2 = 4, although 张伟 was there already: the directory's
    // list is not checked for duplicates.
    EXPECT_EQ(stored->size(), 4u);
    EXPECT_EQ(picker->memberList.size(), 2u);
    manager->setUserProfiles(earlier);
}

TEST_F(MemberPickerTest, TheCachedDirectoryGroupsByLetterWithoutTheMember) {
    // One user under "#" and one without any letter, to tell apart two cases that look alike: the
    // first gets a section, the second gets none.
    datastore::UserBaseInfo odd;
    odd.userID = 10009;
    odd.chName = std::string("无字母");
    odd.firstChar = std::string("#");
    datastore::PelmarDBManager::instance().upinsertUserIntoDB(odd, 1797000000000.0);
    datastore::UserBaseInfo none;
    none.userID = 10010;
    none.chName = std::string("无索引");
    datastore::PelmarDBManager::instance().upinsertUserIntoDB(none, 1797000000000.0);
    for (const auto& m : testing::Sandbox::sampleMembers()) {
        // The user is read back whole and just the letter is changed, so the write keeps the name
        // and company stored by the fixture.
        auto user = *datastore::PelmarDBManager::instance().getUserInfoFromDB(m.userID);
        user.firstChar = m.initial;
        datastore::PelmarDBManager::instance().upinsertUserIntoDB(user, 1797000000000.0);
    }
    picker = CommunicatAddGroupViewController::create(moc, home, nullptr, 1);
    push(picker);
    // The full set of keys has 27 entries with "#" at its end, whereas the index built from the
    // users puts "#" first.
    EXPECT_EQ(picker->allKeys.size(), 27u);
    EXPECT_EQ(picker->allKeys.back(), "#");
    picker->initUsers();
    // W holds only the member himself, so it has no section; a user without a letter is left out.
    EXPECT_EQ(picker->indexKeys, (std::vector<std::string>{"#", "C", "L", "Z"}));
    std::vector<std::string> inL;
    // Position 2 is L in the keys just checked; keys and indexKeys run in the same order.
    for (const auto& u : picker->keys[2].valueList) inL.push_back(u.chName.value_or(""));
    // Sorted so that the order of the users within a section plays no part in the comparison.
    std::sort(inL.begin(), inL.end());
    EXPECT_EQ(inL, (std::vector<std::string>{"刘洋", "李娜"}));

    picker->updateSelectedUserList({profile(10002, "李娜"), profile(10004, "陈静")});
    // The member was selected at the start and is not in the list given, so 2 shows that the
    // selection is replaced and not added to.
    EXPECT_EQ(picker->selectedUserArray.size(), 2u);
}

// The new group's notice is part of its conversation: the chat opened again from the chat tab
// shows it, from the portal's history.
TEST_F(MemberPickerTest, TheNewGroupsNoticeIsShownWhenItsChatIsOpenedAgain) {
    ASSERT_TRUE(logInToChat());
    auto list = application::CommunicationListViewController::create(moc, home);
    push(list);
    ASSERT_TRUE(waitFor([&] { return !list->isFirstLoad(); }));
    list->addGroupButton()->sendActionsForControlEvents(platform::ui::UIControlEventTouchUpInside);
    ui.settle(1);
    picker = std::dynamic_pointer_cast<CommunicatAddGroupViewController>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    search("东方");
    ASSERT_TRUE(waitFor([&] { return picker->arraySearchResult.size() == 2; }));
    ASSERT_NE(ui.tap(row(0)->nameLabel), nullptr);
    ASSERT_NE(ui.tap(picker->selectedButton), nullptr);
    std::shared_ptr<CommunicatChatViewController> chat;
    // Takes whatever chat is on top at each call and keeps it in chat, so the same check serves
    // the first chat and the one opened again.
    auto noticeShown = [&] {
        chat = std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController());
        if (!chat) return false;
        for (const auto& m : chat->allMessages())
            if (m->text() == std::optional<std::string>("王小明创建了此群")) return true;
        return false;
    };
    ASSERT_TRUE(waitFor(noticeShown));
    ASSERT_EQ(chat->groupID, "601");
    // Wait for the server to take the notice before leaving.
    ASSERT_TRUE(waitFor([&] {
        // The chat shows the notice before it is certain to have left the app. Leaving earlier
        // could mean that the history has nothing to give when the chat is opened again.
        for (const auto& kept : sandbox->userServer().history())
            if (kept.targetID == "601") return true;
        return false;
    }));

    // Back to the chat tab, and the new group opened from its row.
    nav->popToViewController(list, false);
    // The return to the list is finished before its rows are looked for and tapped.
    ui.settle(0.5);
    std::shared_ptr<platform::ui::UITableViewCell> newGroupRow;
    ASSERT_TRUE(waitFor([&] {
        // The group's place in the list is used as its row number. The group may be known before
        // the table has a cell for it, so the wait goes on until there is one to tap.
        const auto groups = list->groups();
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i]->groupId() == 601)
                newGroupRow = list->tableView->cellForRowAtIndexPath(
                    NSIndexPath::indexPathForRow(static_cast<int>(i), 0));
        return newGroupRow != nullptr;
    }));
    ASSERT_NE(ui.tap(newGroupRow), nullptr);
    ui.layout();
    auto reopened = std::dynamic_pointer_cast<CommunicatChatViewController>(nav->topViewController());
    ASSERT_TRUE(reopened);
    // chat still holds the first controller here, which proves that a new one was opened and the
    // notice isn't left over from the old screen.
    ASSERT_NE(reopened, chat);
    ASSERT_TRUE(waitFor(noticeShown));
    // Exactly one message: the notice comes from the history once and is not doubled by a copy
    // kept from the first visit.
    ASSERT_EQ(reopened->allMessages().size(), 1u);
    EXPECT_EQ(reopened->allMessages()[0]->senderID(), std::optional<std::string>("10001"));
    EXPECT_TRUE(ui.isTextVisible("王小明创建了此群"));
}

}  // namespace
