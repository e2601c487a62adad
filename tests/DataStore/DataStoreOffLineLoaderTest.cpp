// The offline loader on a real database file: pages of the information list, loaders that stop
// at a failed save and those that go on, event pictures for new events only, the business
// trees, a course rebuilt once, the private-letter user, room messages newest first, and the
// marketing library tree, which ends on a cycle or an endless chain in its parent links.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DataStore/Cache/OffLineDBCacheManager.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/BusinessItemModel.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/PrivateUserListDataModal.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "DataStoreEntityTestSupport.h"
#include "Vocen/VocenMessage.h"

using namespace datastore;
using platform::FetchRequest;
using platform::Value;
using tpvlib::TpvCoreDataUtils;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

using Columns = std::vector<std::pair<std::string, Value>>;

// Fixture for loaders that read the business database and fill context_. Tests write rows with
// plain SQL through put, exec and node, call a loader, then check its result code or returned list
// and the objects now in context_. Rows go through the same TpvDBConnection the loaders use, so
// nothing has to be handed over between the two steps.
class DataStoreOffLineLoader : public datastore_test::EntityTest {
  protected:
    // The base set-up comes first. A failed ASSERT in SetUp makes gtest skip the test body, so no
    // test runs without an open database.
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }

    // One row by column names; the others stay NULL or take their default.
    static void put(const std::string& table, const Columns& columns) {
        // Both lists grow in step, so columns eventId and url give "eventId,url" and "?,?". Table
        // and column names are pasted into the SQL and must be literals of the test; values are
        // bound, so quotes in them do no harm.
        std::string names, marks;
        for (const auto& [name, value] : columns) {
            names += (names.empty() ? "" : ",") + name;
            marks += marks.empty() ? "?" : ",?";
        }
        const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES(" + marks + ")";
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        // ASSERT returns from put only, not from the test that called it: the failure is recorded
        // and the caller goes on. It also requires put to return void.
        ASSERT_TRUE(statement && statement->isPrepared()) << sql;
        // SQL parameters count from 1, and the values are bound in the order their names were
        // listed.
        int index = 1;
        for (const auto& column : columns) statement->bindValue(column.second, index++);
        ASSERT_EQ(statement->step(), TpvStatement::kDone) << sql;
    }
    // Runs one statement without parameters. The first step must already report kDone, so it suits
    // DROP, CREATE and DELETE but not a query that yields rows.
    static void exec(const char* sql) {
        auto statement = TpvDBConnection::statementWithQuery(sql);
        ASSERT_TRUE(statement && statement->isPrepared()) << sql;
        ASSERT_EQ(statement->step(), TpvStatement::kDone) << sql;
    }

    // Collects one integer attribute over all objects of an entity in context_. A set drops
    // duplicates and order, so a test that must rule out doubled objects also checks count.
    std::set<int> ids(const std::string& entity, const std::string& key) {
        std::set<int> out;
        for (auto& o : TpvCoreDataUtils::fetchObjectsFromMOC(context_, entity, std::nullopt)) {
            out.insert(static_cast<int>(o->value(key).intValue()));
        }
        return out;
    }

    // From here on, saves of context_ fail, until setSaveFailure is given nullopt. Rows in the
    // database are not touched by this.
    void failSaves() {
        context_->setSaveFailure(
            platform::ManagedObjectContext::Error{"NSCocoaErrorDomain", 1570, "invalid"});
    }

    // A marketing-library row: id, parent, sort key (param5).
    static void node(const std::string& id, const std::string& parent, const std::string& sort) {
        // Ids, parents and sort keys are all bound as text, so "10" sorts before "9". Parent "-1"
        // puts a row at the top of the tree.
        put("aloneMarketing", {{"param1", Value(id)},
                               {"param2", Value("name " + id)},
                               {"param5", Value(sort)},
                               {"parentId", Value(parent)}});
    }

    // The tree as "id(child,child)" text.
    static std::string shape(const std::vector<std::shared_ptr<ChildSubCategory>>& list) {
        // Walks depth first and keeps the order of each list, so one string comparison checks both
        // nesting and sorting. Entry 1 with children 12 and 11, where 12 holds 121, gives
        // "1(12(121),11)"; an entry without children gets no parentheses.
        std::string out;
        for (const auto& n : list) {
            if (!out.empty()) out += ",";
            out += n->param(1).stringValue();
            if (!n->list1.empty()) out += "(" + shape(n->list1) + ")";
        }
        return out;
    }
    // Counts levels: an empty list is 0, a list of leaves 1, a leaf under one parent 2.
    static std::size_t depth(const std::vector<std::shared_ptr<ChildSubCategory>>& list) {
        std::size_t deepest = 0;
        for (const auto& n : list) deepest = std::max(deepest, depth(n->list1));
        // Without the test for an empty list, the missing children of a leaf would count as one
        // more level.
        return list.empty() ? 0 : deepest + 1;
    }
};

// The expected page is worked out in memory from the same rows and compared with what the loader
// puts into the context.
TEST_F(DataStoreOffLineLoader, InformationListTakesOnePageOfTheOrderedRows) {
    std::vector<std::pair<int, int>> order;  // (sortOrder, id) of the rows not deleted
    for (int id = 1; id <= 75; ++id) {
        // Scatters the keys so that neither insertion order nor id order gives the right page: ids
        // 1, 2 and 3 get 4, 8 and 1. With only 11 keys for 75 rows there are many ties, which have
        // to be broken by id.
        const int sortOrder = (id * 37) % 11;
        // Ids 15, 30, 45, 60 and 75 are marked deleted, which leaves 70 rows to page through.
        const bool deleted = id % 15 == 0;
        put("infoList", {{"informationID", id},
                         {"title", "info " + std::to_string(id)},
                         {"sortOrder", sortOrder},
                         {"isDelete", deleted ? 1 : 0}});
        if (!deleted) order.emplace_back(sortOrder, id);
    }
    // Pairs compare by sortOrder first and by id second, the order the loader's pages must follow.
    std::sort(order.begin(), order.end());
    std::set<int> expected;
    // Pages count from 0, so page 2 of 20 rows covers positions 40 to 59. Were the deleted rows
    // counted, or ties broken another way, the ids would differ.
    for (std::size_t i = 40; i < 60; ++i) expected.insert(order[i].second);

    EXPECT_EQ(OffLineDBCacheManager::handleInformationListDB(2, 20, context_), 200);
    EXPECT_EQ(ids("InformationList", "informationID"), expected);
    // Loaded again, the same objects are refilled.
    EXPECT_EQ(OffLineDBCacheManager::handleInformationListDB(2, 20, context_), 200);
    // Twenty and not forty: the second load finds its rows' objects by id instead of inserting new
    // ones.
    EXPECT_EQ(count("InformationList"), 20u);
    // Page 9 would start at position 180, past the 70 rows. An empty page still counts as success,
    // and the objects of the earlier page stay in the context.
    EXPECT_EQ(OffLineDBCacheManager::handleInformationListDB(9, 20, context_), 200);
    EXPECT_EQ(count("InformationList"), 20u);
}

// Both loaders save as they go and give up with -1 when a save fails, so a failure shows in the
// result and in how few objects exist.
TEST_F(DataStoreOffLineLoader, UpsertLoadersStopAtTheFirstFailedSave) {
    for (int id = 1; id <= 3; ++id) {
        put("infoList", {{"informationID", id}, {"sortOrder", id}, {"isDelete", 0}});
        put("communicateGroupList", {{"userId", "u1"},
                                     {"groupId", 100 + id},
                                     {"displayIndex", id},
                                     {"groupName", "g" + std::to_string(id)},
                                     {"isDelete", 0}});
    }
    failSaves();
    EXPECT_EQ(OffLineDBCacheManager::handleInformationListDB(0, 10, context_), -1);
    EXPECT_EQ(OffLineDBCacheManager::handleCommunicateGroupListDB("u1", context_), -1);
    // The row taken in before the failure stays in the context.
    EXPECT_EQ(count("InformationList"), 1u);
    // Group 101 has the lowest displayIndex and is taken first; 102 and 103 are never reached.
    EXPECT_EQ(ids("ChatGroupDataModal", "groupId"), (std::set<int>{101}));

    // With saves working again the same call completes. Group 101, left over from the failed run,
    // is filled again and not doubled, which the count of 3 at the end confirms.
    context_->setSaveFailure(std::nullopt);
    EXPECT_EQ(OffLineDBCacheManager::handleCommunicateGroupListDB("u1", context_), 200);
    EXPECT_EQ(ids("ChatGroupDataModal", "groupId"), (std::set<int>{101, 102, 103}));
    // Another member's groups are not this member's.
    EXPECT_EQ(OffLineDBCacheManager::handleCommunicateGroupListDB("u2", context_), 200);
    // "u2" has no rows: the loader reports success, adds nothing and removes nothing of "u1".
    EXPECT_EQ(count("ChatGroupDataModal"), 3u);
}

// Pictures are attached only when the loader creates the event, so an event already in the context
// keeps the pictures it has.
TEST_F(DataStoreOffLineLoader, NewEventsGetEveryCachedPictureKnownEventsKeepTheirs) {
    put("circleMarketingInfo",
        {{"eventId", 1}, {"eventType", 0}, {"displayIndex", 2}, {"isDelete", 0}});
    put("circleMarketingInfo",
        {{"eventId", 2}, {"eventType", 0}, {"displayIndex", 1}, {"isDelete", 0}});
    // Another event type. The loader is called with type 0, so event 3 must not appear.
    put("circleMarketingInfo", {{"eventId", 3}, {"eventType", 1}, {"isDelete", 0}});
    for (const char* url : {"a.jpg", "b.jpg", "c.jpg"}) {
        put("circleMarketingImage", {{"eventId", 1}, {"url", url}, {"isDelete", 0}});
    }
    // A deleted picture of a new event must not be attached.
    put("circleMarketingImage", {{"eventId", 1}, {"url", "gone.jpg"}, {"isDelete", 1}});

    // Event 2 is in the context before the load and carries its own picture. The cached.jpg row
    // below would show up as a second picture if the loader treated the event as new.
    auto known = context_->insert<EventList>(EventList::kEntityName);
    known->setEventId(2);
    auto own = context_->insert<EventImageList>(EventImageList::kEntityName);
    own->setImageUrl(std::string("own.jpg"));
    known->addEventImageListObject(own);
    put("circleMarketingImage", {{"eventId", 2}, {"url", "cached.jpg"}, {"isDelete", 0}});

    EXPECT_EQ(OffLineDBCacheManager::handleCircleMarketingDB(0, context_), 200);
    EXPECT_EQ(ids("EventList", "eventId"), (std::set<int>{1, 2}));
    auto first = std::dynamic_pointer_cast<EventList>(TpvCoreDataUtils::fetchObjectFromMOC(
        context_, "EventList", FetchRequest::equals("eventId", 1)));
    ASSERT_TRUE(first);
    std::vector<std::string> urls;
    for (auto& image : first->eventImageList()) urls.push_back(image->imageUrl().value_or(""));
    // The order of the pictures is not part of the check, so they are sorted before comparing.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(known->eventImageList().size(), 1u);
    EXPECT_EQ(known->eventImageList()[0]->imageUrl(), "own.jpg");

    // Loaded again: no picture is added twice. Save failures do not change the result.
    failSaves();
    // Still 200 with failing saves, unlike the information and group loaders, which return -1.
    // Event 1 is now known, so its three pictures are not attached again.
    EXPECT_EQ(OffLineDBCacheManager::handleCircleMarketingDB(0, context_), 200);
    EXPECT_EQ(first->eventImageList().size(), 3u);
}

// This loader has two results, both checked here: the returned list of dictionaries and one
// BusinessItemModel per row in the context.
TEST_F(DataStoreOffLineLoader, BusinessCategoriesIncludeDeletedRowsAndFillTheModel) {
    // The highest id goes in first and is marked deleted. It must come back last, which shows that
    // the list is ordered by param1 and that isDelete does not filter it.
    put("businessCategoryInfo",
        {{"param1", 5}, {"param3", "five"}, {"param7", "1"}, {"isDelete", 1}});
    put("businessCategoryInfo",
        {{"param1", 4}, {"param3", "four"}, {"param7", "2"}, {"isDelete", 0}});
    put("businessCategoryInfo",
        {{"param1", 3}, {"param3", "three"}, {"param7", "2"}, {"isDelete", 0}});
    auto list = OffLineDBCacheManager::handleBusinessCategoryDB(context_);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["param1"].intValue(), 3);
    // The id has to arrive as a number and not as its text.
    EXPECT_TRUE(list[0]["param1"].isInteger());
    EXPECT_EQ(list[1]["param1"].intValue(), 4);
    EXPECT_EQ(list[2]["param1"].intValue(), 5);
    EXPECT_EQ(list[2]["param3"].stringValue(), "five");
    // A column that was never set is read as null.
    EXPECT_TRUE(list[2]["param20"].isNull());
    // The model's businessId comes from param1 and, as the check on four shows, its itemName from
    // param3.
    EXPECT_EQ(ids("BusinessItemModel", "businessId"), (std::set<int>{3, 4, 5}));
    auto four = std::dynamic_pointer_cast<BusinessItemModel>(TpvCoreDataUtils::fetchObjectFromMOC(
        context_, "BusinessItemModel", FetchRequest::equals("businessId", 4)));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->itemName(), "four");
}

// Top entries have parentID 0, and their children are found by matching parentID with the param1
// of the entry above.
TEST_F(DataStoreOffLineLoader, BusinessDetailIsATwoLevelTree) {
    // param1 is stored as text while parentID is an integer, so the link from child 11 to parent 1
    // has to match "1" with 1.
    auto row = [](int parent, int id, const char* name, int deleted) {
        put("businessDetailInfo", {{"categoryID", 9},
                                   {"parentID", parent},
                                   {"param1", std::to_string(id)},
                                   {"param2", "0"},
                                   {"param3", name},
                                   {"isDelete", deleted}});
    };
    // Entry 3 is deleted and has to be left out, unlike in the category list. The rows 1, 11 and
    // 111 form a chain of three levels, one more than the loader reads.
    row(0, 1, "top one", 0);
    row(0, 2, "top two", 0);
    row(0, 3, "gone", 1);
    row(1, 11, "child", 0);
    row(11, 111, "grandchild", 0);
    // A top entry of another category, which must not turn up in the tree of category 9.
    put("businessDetailInfo",
        {{"categoryID", 8}, {"parentID", 0}, {"param1", "7"}, {"isDelete", 0}});

    auto tree = OffLineDBCacheManager::handleBusinessDetailDB(9, context_);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0]["param1"].intValue(), 1);
    EXPECT_EQ(tree[0]["param3"].stringValue(), "top one");
    // list1 is an array only where children exist; an entry without any has nil there, not an
    // empty array. Check it before indexing.
    ASSERT_TRUE(tree[0]["list1"].arrayItems());
    ASSERT_EQ(tree[0]["list1"].arrayItems()->size(), 1u);
    EXPECT_EQ(tree[0]["list1"][0]["param3"].stringValue(), "child");
    // Deeper levels are not read.
    EXPECT_TRUE(tree[0]["list1"][0]["list1"].isNil());
    EXPECT_TRUE(tree[1]["list1"].isNil());
    // A category without rows gives an empty list.
    EXPECT_TRUE(OffLineDBCacheManager::handleBusinessDetailDB(1, context_).empty());
}

// Loading the same course again must double neither the detail object nor its chapters.
TEST_F(DataStoreOffLineLoader, ACourseLoadedTwiceLeavesOneDetail) {
    put("courseInfo",
        {{"trainingCourseID", 12}, {"trainingCourseTitle", "Sales"}, {"isDelete", 0}});
    put("chapterListInfo",
        {{"chapterID", 1}, {"courseID", 12}, {"chapterTitle", "one"}, {"isDelete", 0}});
    put("chapterListInfo",
        {{"chapterID", 2}, {"courseID", 12}, {"chapterTitle", "two"}, {"isDelete", 0}});
    EXPECT_EQ(OffLineDBCacheManager::handleCoureseChapterDB(12, context_), 200);
    EXPECT_EQ(OffLineDBCacheManager::handleCoureseChapterDB(12, context_), 200);
    auto details =
        TpvCoreDataUtils::fetchObjectsFromMOC(context_, "CourseDetailList", std::nullopt);
    ASSERT_EQ(details.size(), 1u);
    auto course = std::dynamic_pointer_cast<CourseDetailList>(details[0]);
    EXPECT_EQ(course->trainingCourseTitle(), "Sales");
    EXPECT_EQ(course->chapterLists().size(), 2u);
    // A failed save gives 1 here and -1 in the information and group loaders, so callers cannot
    // compare against one failure code for all of them.
    failSaves();
    EXPECT_EQ(OffLineDBCacheManager::handleCoureseChapterDB(12, context_), 1);
}

// The loader takes the id as a number or as text, and both forms must lead to the same object.
TEST_F(DataStoreOffLineLoader, PrivateLetterUserComesFromTheUserCache) {
    UserBaseInfo user;
    user.userID = 77;
    user.chName = "王小明";
    // The user is put into the user cache first; the loader takes the name from there.
    PelmarDBManager::instance().upinsertUserIntoDB(user, 1.0);
    EXPECT_EQ(OffLineDBCacheManager::handlePrivateUserListDataModal(77, context_), 200);
    EXPECT_EQ(OffLineDBCacheManager::handlePrivateUserListDataModal(std::string("77"), context_),
              200);
    auto users =
        TpvCoreDataUtils::fetchObjectsFromMOC(context_, "PrivateUserListDataModal", std::nullopt);
    // The number 77 and the text "77" were both loaded, yet there is one object.
    ASSERT_EQ(users.size(), 1u);
    auto found = std::dynamic_pointer_cast<PrivateUserListDataModal>(users[0]);
    EXPECT_EQ(found->userId(), 77);
    EXPECT_EQ(found->userName(), "王小明");
    // An id the cache does not know is listed by its id alone; no id lists no one.
    EXPECT_EQ(OffLineDBCacheManager::handlePrivateUserListDataModal(78, context_), 200);
    // "x" is not a number and 0 is no id: both calls report 200 without adding an object, so 200
    // does not mean that a user was listed.
    EXPECT_EQ(OffLineDBCacheManager::handlePrivateUserListDataModal(std::string("x"), context_),
              200);
    EXPECT_EQ(OffLineDBCacheManager::handlePrivateUserListDataModal(0, context_), 200);
    ASSERT_EQ(count("PrivateUserListDataModal"), 2u);
    auto unknown = std::dynamic_pointer_cast<PrivateUserListDataModal>(TpvCoreDataUtils::fetchObjectFromMOC(
        context_, "PrivateUserListDataModal", platform::FetchRequest::equals("userId", platform::Value(78))));
    ASSERT_NE(unknown, nullptr);
    // For an unknown user the name stays unset, not empty, and displayIndex reads 0.
    EXPECT_EQ(unknown->userName(), std::nullopt);
    EXPECT_EQ(unknown->displayIndex(), 0);
}

// Page numbers count from 0 here too, over the group's room messages sorted by falling time.
TEST_F(DataStoreOffLineLoader, RoomMessagesComeNewestFirstByPage) {
    for (int i = 1; i <= 5; ++i) {
        // The data column holds the time, with a fraction on purpose: message 3 gets 1003.9 and
        // must read back as 1003, cut off and not rounded.
        put("chats", {{"uuid", "m" + std::to_string(i)},
                      {"type", 0},
                      {"isRoomMsg", 1},
                      {"data", 1000.9 + i},
                      {"text", "text " + std::to_string(i)},
                      {"isPrivate", 0},
                      {"groupID", "g1"}});
    }
    // Both extra rows carry the latest time, so either would head the first page if the loader
    // forgot to filter. One is in the right group but is no room message, the other is a room
    // message of another group.
    put("chats", {{"uuid", "p"}, {"isRoomMsg", 0}, {"data", 9999.0}, {"groupID", "g1"}});
    put("chats", {{"uuid", "o"}, {"isRoomMsg", 1}, {"data", 9999.0}, {"groupID", "g2"}});
    // Newest first the messages are 5, 4, 3, 2, 1. Page 1 of size 2 skips 5 and 4 and returns 3
    // and 2.
    auto page = OffLineDBCacheManager::handleGroupChatMessages("g1", 1, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]->text(), "text 3");
    EXPECT_EQ(page[0]->date(), 1003);
    EXPECT_TRUE(page[0]->isRoomMsg());
    EXPECT_EQ(page[1]->text(), "text 2");
    // A page larger than the group returns what there is: the five room messages, without row "p".
    EXPECT_EQ(OffLineDBCacheManager::handleGroupChatMessages("g1", 0, 10).size(), 5u);
}

// The tree grows from parent "-1" downwards, with siblings ordered by param5.
TEST_F(DataStoreOffLineLoader, MarketingLibraryTreeFollowsParentsInSortOrder) {
    // Ids run against the sort keys at both levels: 2 ("a") comes before 1 ("b"), and below 1, 12
    // ("y") comes before 11 ("z"). Sorting by id or by insertion would give another text.
    node("1", "-1", "b");
    node("2", "-1", "a");
    node("11", "1", "z");
    node("12", "1", "y");
    node("121", "12", "a");
    node("-1", "-1", "a");  // the root's own row is not a category
    // No row has the id 404, so the walk down from "-1" never reaches this one.
    node("9", "404", "a");  // an orphan
    auto tree = OffLineDBCacheManager::handleAloneMarketingDB(context_);
    EXPECT_EQ(shape(tree), "2,1(12(121),11)");
    // Index 1 is entry "1", because "2" sorts ahead of it.
    EXPECT_EQ(tree[1]->param(2).stringValue(), "name 1");
}

// An older or damaged file may lack the primary key: then rows can name each other as parents.
TEST_F(DataStoreOffLineLoader, MarketingLibraryTreeEndsOnACycleAndOnAnEndlessChain) {
    // The table is made again without a key on param1, so that one id can stand in several rows
    // with different parents.
    exec("DROP TABLE aloneMarketing");
    exec(
        "CREATE TABLE aloneMarketing (param1 TEXT, param2 TEXT, param3 TEXT, param4 TEXT, "
        "param5 TEXT, param6 TEXT, param7 TEXT, param8 TEXT, param9 TEXT, param10 TEXT, "
        "param11 TEXT, param12 TEXT, param13 TEXT, param14 TEXT, param15 TEXT, param16 TEXT, "
        "param17 TEXT, param18 TEXT, param19 TEXT, param20 TEXT, parentId TEXT, "
        "timestamp double, isDelete integer)");
    // Traced from "-1": 1 is taken, then 2 below it. Below 2 stand 1, dropped because it is
    // already an ancestor, and 3, which is kept. Below 3 stands only 3 itself, dropped likewise.
    // That leaves "1(2(3))".
    node("1", "-1", "a");
    node("2", "1", "a");
    node("1", "2", "a");  // back to the top: 1 -> 2 -> 1 -> ...
    node("3", "3", "a");  // its own parent, reached through 2
    node("3", "2", "b");
    auto tree = OffLineDBCacheManager::handleAloneMarketingDB(context_);
    EXPECT_EQ(shape(tree), "1(2(3))");

    exec("DELETE FROM aloneMarketing");
    // A chain of 200 entries, 0 to 199, each the parent of the next. No id repeats, so the cycle
    // check never fires and only the depth limit can end the walk.
    node("0", "-1", "a");
    for (int i = 1; i < 200; ++i) node(std::to_string(i), std::to_string(i - 1), "a");
    auto chain = OffLineDBCacheManager::handleAloneMarketingDB(context_);
    // This holds only while kMaxTreeDepth is at most 200; a higher limit needs a longer chain
    // here.
    EXPECT_EQ(depth(chain), OffLineDBCacheManager::kMaxTreeDepth);
}

// A reply's tree, stored and read back: the root (a null id) is kept as "-1" and left out, its
// children hang below "-1", and every level is ordered by its key as text.
TEST_F(DataStoreOffLineLoader, AReplyTreeIsStoredAndReadBackWithoutItsRoot) {
    // The sort keys mix digits, a number (10) and text with a letter ("9x"), so ordering by number
    // and ordering by text give different trees.
    const Value reply = Value::fromJSON(R"({"param1":null,"param3":"root","list1":[
        {"param1":"a","param3":"A","param5":"9","list1":[
            {"param1":"a1","param5":"2"},{"param1":"a2","param5":"10","param7":"2026/12/01 09:30:00"}]},
        {"param1":"b","param3":"B","param5":10},
        {"param1":"c","param5":"9x"}]})")
                            .value_or(Value());
    // The second argument is the parent id given to the outermost entry; entries below it take the
    // id of the entry that holds them.
    auto tree = ChildSubCategory::parseTree(reply, Value("-1"));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_TRUE(tree[0]->param(1).isNull());
    EXPECT_EQ(tree[0]->parentId.stringValue(), "-1");
    ASSERT_EQ(tree[0]->list1.size(), 3u);
    // The root's own id is null, so its children carry a null parentId in memory. "-1" takes its
    // place when the tree is stored.
    EXPECT_TRUE(tree[0]->list1[0]->parentId.isNull());
    EXPECT_EQ(tree[0]->list1[0]->list1[1]->parentId.stringValue(), "a");
    // The JSON number 10 is readable as the text "10", the form in which it is later sorted.
    EXPECT_EQ(tree[0]->list1[1]->param(5).stringValue(), "10");
    EXPECT_TRUE(tree[0]->list1[1]->list1.empty());
    // A key missing from the JSON is absent, while the root's param1, given as null, is null. The
    // two stay apart.
    EXPECT_TRUE(tree[0]->list1[2]->param(3).isAbsent());

    PelmarDBManager::instance().upinsertAloneMarketing(tree, 1700000000000.0);
    auto stored = OffLineDBCacheManager::handleAloneMarketingDB(context_);
    // As text "10" < "9" < "9x", which gives b, a, c; below a, "10" < "2" puts a2 before a1.
    // Numeric order would put a before b and a1 before a2.
    EXPECT_EQ(shape(stored), "b,a(a2,a1),c");
    EXPECT_EQ(stored[1]->list1[0]->param(7).stringValue(), "2026/12/01 09:30:00");
    // The time passed when storing is the one returned as the latest.
    EXPECT_EQ(PelmarDBManager::instance().getLatestAloneMarketingTime(), 1700000000000.0);

    // Something that is not an entry gives no tree; a very deep one is cut at the depth limit.
    EXPECT_TRUE(ChildSubCategory::parseTree(Value("x"), Value("-1")).empty());
    // Built from the inside out: the leaf is wrapped 100 times, giving 101 levels with "99"
    // outermost. The check below needs kMaxDepth to be no more than 101.
    Value deep = Value::dictionary({{"param1", "leaf"}});
    for (int i = 0; i < 100; ++i)
        deep = Value::dictionary({{"param1", std::to_string(i)}, {"list1", Value::array({deep})}});
    EXPECT_EQ(depth(ChildSubCategory::parseTree(deep, Value("-1"))),
              static_cast<std::size_t>(ChildSubCategory::kMaxDepth));
}

}  // namespace
