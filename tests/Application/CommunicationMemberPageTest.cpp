// The member information page: what it shows from the offline cache (sections for the member's
// own stored property groups, header and content rows, the hidden footer buttons) and the
// friend request sent to the stand-in application server.
#include <memory>
#include <string>

#include "AppScreenTestEnvironment.h"
#include "Application/Project/Controller/Communication/CommunicationPersonalInfoViewController.h"
#include "Application/Project/Controller/Me/OmtPersonalInfoViewController.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/EntityModel.h"
#include "StoredProfileProperty.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using application::CommunicationPersonalInfoViewController;
using application::PersonalInfoCell;

namespace {

// Each test writes the member's property rows into the offline database first, then builds a page
// for that member's id, pushes it and reads the table the page has made. The rows have to be in
// place before the page is pushed, because what the page shows comes from the cache and not from
// the server.
class MemberPageTest : public AppScreenTest {
  protected:
    void SetUp() override {
        AppScreenTest::SetUp();
        datastore::EntityModel::registerEntities();
        // A connection left open by an earlier test is closed first, so the database prepared on
        // the next line is opened for this test.
        tpvlib::TpvDBConnection::closeDB();
        ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        // Set before a page exists, so the friend request of the last test goes to the fixture's
        // own server.
        platform::Settings::instance().set("chatGroupServiceBaseURL", server.baseURL());
    }
    void TearDown() override {
        tpvlib::TpvDBConnection::closeDB();
        AppScreenTest::TearDown();
    }

    // The group number decides the section and the index decides the row's place within it.
    static void property(int user, int group, int index, const std::string& name,
                         const std::string& value) {
        testing::storeProfileProperty(user, group, index, name, value);
    }

    // Takes the section before the row, while indexPathForRow takes the row first. The result is
    // null when the cell is of another class.
    std::shared_ptr<PersonalInfoCell> cellAt(CommunicationPersonalInfoViewController& page, int s,
                                             int r) {
        return std::dynamic_pointer_cast<PersonalInfoCell>(page.tableViewCellForRowAtIndexPath(
            *page.mainTable(), platform::ui::NSIndexPath::indexPathForRow(r, s)));
    }
};

TEST_F(MemberPageTest, TheMembersOwnGroupsShowInAscendingOrderWithHeaderAndContentRows) {
    // Group 3 is stored before group 1, so a page that kept the order of storing would fail the
    // checks below.
    property(10002, 3, 1, "公司", "佩尔玛会员服务");
    property(10002, 1, 1, "头像", "http://127.0.0.1:1/face.png");
    property(10002, 1, 2, "姓名", "李娜");
    property(10002, 1, 3, "英文名", "Na Li");
    // A property with an empty name and value still gets a row: it is the fourth of group 1 and
    // has its own height.
    property(10002, 1, 4, "", "");
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        moc, nullptr, 10002, std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{},
        false);
    push(page);
    EXPECT_EQ(page->title(), "个人信息");
    // An ASSERT, since the next lines index both sections.
    ASSERT_EQ(page->numberOfRows().size(), 2u);
    EXPECT_EQ(page->numberOfRows()[0].size(), 4u);
    EXPECT_EQ(page->numberOfRows()[1][0].propName(), "公司");  // group 3, not an empty group 2

    auto table = page->mainTable();
    auto header = cellAt(*page, 0, 0);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->cellStyle(), PersonalInfoCell::kHeader);
    // The header stands in row 0, the portrait's place, but its text is joined from the properties
    // at index 2 and 3 with a space between them.
    EXPECT_EQ(header->nameLabel()->text(), "李娜 Na Li");
    // The flag tells the row's place in its group: 8 for the first, 9 for one in between and 10
    // for the last, here row 3 of four.
    EXPECT_EQ(header->indexFlag(), 8);
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(*table, platform::ui::NSIndexPath::indexPathForRow(0, 0)), 110.0);
    auto name = cellAt(*page, 0, 1);
    EXPECT_EQ(name->titleLabel()->text(), "姓名");
    EXPECT_EQ(name->subTitLabel()->text(), "李娜");
    EXPECT_EQ(name->indexFlag(), 9);
    EXPECT_EQ(cellAt(*page, 0, 3)->indexFlag(), 10);
    EXPECT_EQ(cellAt(*page, 1, 0)->indexFlag(), 8);  // a one-row group: the top picture
    // A row with neither name nor value: 5 + 10 + its 10-point gap.
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(*table, platform::ui::NSIndexPath::indexPathForRow(3, 0)), 25.0);

    // The footer is there, its buttons are not shown.
    ASSERT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->tableFooterView()->frame().size.height, 80);
    EXPECT_TRUE(page->friendButton()->isHidden());
    EXPECT_TRUE(page->letterButton()->isHidden());
}

TEST_F(MemberPageTest, TheMeAreasMemberPageShowsTheSameRows) {
    property(10002, 1, 1, "头像", "");
    property(10002, 1, 2, "姓名", "李娜");
    property(10002, 2, 1, "公司", "佩尔玛会员服务");
    auto page = std::make_shared<application::OmtPersonalInfoViewController>(
        moc, nullptr, 10002, std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{},
        false);
    push(page);
    EXPECT_EQ(page->title(), "个人信息");
    ASSERT_EQ(page->numberOfRows().size(), 2u);
    for (const char* text : {"李娜", "姓名", "公司", "佩尔玛会员服务"})
        EXPECT_TRUE(ui.isTextVisible(text)) << text;
}

TEST_F(MemberPageTest, AMemberWithoutStoredPropertiesGivesAnEmptyPage) {
    // Nothing is stored for 10009. With no section the page leaves out the footer too, where a
    // member with properties gets one 80 points high.
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        moc, nullptr, 10009, std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{},
        false);
    push(page);
    EXPECT_EQ(page->numberOfSectionsInTableView(*page->mainTable()), 0);
    EXPECT_EQ(page->mainTable()->tableFooterView(), nullptr);
}

TEST_F(MemberPageTest, ADeleteFriendRequestThatSucceedsChangesTheButtonAndTheCache) {
    // One property is enough to give the page a section.
    property(10002, 1, 1, "头像", "");
    // The friend flag is written straight into the cache before the page is built; REPLACE lets
    // this work whether or not the user has a row.
    auto s = tpvlib::TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO user (userId, isFriend) VALUES (10002, 1)");
    ASSERT_TRUE(s);
    // The statement takes effect when it is stepped, not when it is prepared.
    s->step();
    ASSERT_EQ(datastore::PelmarDBManager::instance().isFriend(10002), 1);
    // The route must stand before deleteUser sends its request.
    server.route("POST", "/chatgroupService/SubmitPrivateLetter",
                 testing::HttpStandInServer::Reply::json(
                     R"({"code":"200","description":"","timestamp":"0"})"));
    auto page = std::make_shared<CommunicationPersonalInfoViewController>(
        moc, nullptr, 10002, std::weak_ptr<application::CommunicationPersonalInfoViewControllerDelegate>{},
        false);
    push(page);
    EXPECT_TRUE(page->isFriend());
    EXPECT_EQ(page->friendButton()->currentTitle(), "删除好友");
    // Called directly, because the footer's button is hidden and could not be tapped.
    page->deleteUser();
    // The answer arrives while the run loop turns. Title and cache are read after the flag has
    // changed, since before that they would still show the friend.
    ASSERT_TRUE(loop().runUntil([&] { return !page->isFriend(); }, 10));
    EXPECT_EQ(page->friendButton()->currentTitle(), "加为好友");
    EXPECT_EQ(datastore::PelmarDBManager::instance().isFriend(10002), 0);
    const auto sent = server.requests().back();
    auto body = platform::Value::fromJSON(sent.body);
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["special"]["userId"].intValue(), 10002);
    // Type 2 is what deleteUser sends for a removal.
    EXPECT_EQ((*body)["special"]["type"].intValue(), 2);
}

}  // namespace
