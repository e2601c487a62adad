// The content caches over a real database file: each upsert read back into entities the way
// the offline loader reads it, the newest and oldest time reads (minima where the tables keep
// their oldest delivery), soft deletes, texts with quotes kept verbatim, and a closed
// database doing nothing.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Cache/AloneMarketingCache.h"
#include "DataStore/Cache/BookListCache.h"
#include "DataStore/Cache/CircleMarketingCahce.h"
#include "DataStore/Cache/InformationImageWallCache.h"
#include "DataStore/Cache/InformationListCache.h"
#include "DataStore/Cache/OrderListCache.h"
#include "DataStore/Cache/PelmarBusinessCategoryInfoCache.h"
#include "DataStore/Cache/PelmarBusinessDetaiImagesCache.h"
#include "DataStore/Cache/PelmarBusinessDetailInfoCache.h"
#include "DataStore/Entity/BookList.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "DataStore/Entity/ImageList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;
using platform::Value;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// Holds a single quote, double quotes, a semicolon, an SQL comment mark and non-ASCII characters.
// Reading it back unchanged shows that a text passes through as data and is not taken for part of
// a statement.
const std::string kQuotedInformation = "O'Brien's \"plan\"; drop table infoList; -- 计划";

// Every row of a query, each column read as text ("NULL" for NULL), in the query's order.
std::vector<std::vector<std::string>> rowsOf(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // this records the failure and the null check below ends the call.
    EXPECT_TRUE(statement && statement->isPrepared()) << sql;
    if (!statement) return out;
    while (statement->step() == TpvStatement::kRow) {
        std::vector<std::string> row;
        for (int column = 0; column < statement->columnCount(); ++column) {
            // A NULL column has no string, so it becomes the word NULL; a stored text "NULL" would
            // look the same. Floating-point columns show their decimal part, which is why times
            // appear as "1386466867000.0" in the expected rows.
            row.push_back(statement->getString(column).value_or("NULL"));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Adds an open database and entity builders to the shared entity fixture. The base set-up runs
// first, and a failed ASSERT in SetUp keeps the test body from running.
class DataStoreContentCachesTest : public datastore_test::EntityTest {
  protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }

    template <class T>
    std::shared_ptr<T> make() {
        // Entities are created through the context under the name their own type declares, so a
        // test needs just the type.
        return context_->insert<T>(T::kEntityName);
    }

    // Builds an item with the fields the time and delete tests depend on. lastUpdateTime is a text
    // here, although the cache later compares it as a number.
    std::shared_ptr<InformationList> info(int id, std::string lastUpdateTime, int isDelete = 0) {
        auto item = make<InformationList>();
        item->setInformationID(id);
        item->setTitle("item " + std::to_string(id));
        item->setLastUpdateTime(std::move(lastUpdateTime));
        item->setIsDelete(isDelete);
        return item;
    }
};

// ---- business detail trees, pictures and categories

TEST_F(DataStoreContentCachesTest, BusinessDetailTreeIsWrittenInPreOrderUnderItsParents) {
    // Seven entries, of which five are dictionaries: 7 at the top, 11 and 12 below it, 111 below
    // 11 and 121 below 12. The number 5 and the text "not a node" must be passed over without
    // stopping the walk.
    Value content = json(R"({"param1":"7","param2":"root","param3":null,"list1":[
        {"param1":"11","param2":"a","list1":[{"param1":"111","param2":"a1"}]},
        {"param1":"12","param2":"b","list1":[{"param1":"121","param2":"b1"}, 5]},
        "not a node"]})");
    PelmarBusinessDetailInfoCache cache;
    cache.upinsertBusinessDetails(content, Value(int64_t{1386466867000}), 3, context_);

    // Ordering by rowid shows the order of insertion, so the comparison also checks that 111 is
    // written before its parent's sibling 12.
    auto rows = rowsOf(
        "select categoryID, parentID, timestamp, param1, param2, param3, param4, isDelete "
        "from businessDetailInfo order by rowid");
    using Row = std::vector<std::string>;
    // The second column is the param1 of the enclosing node, or -1 at the top. An explicit JSON
    // null, as in the root's param3, is stored as an empty text, while a key that is not there,
    // such as param4, is stored as NULL.
    std::vector<Row> expected = {
        {"3", "-1", "1386466867000.0", "7", "root", "", "NULL", "0"},
        {"3", "7", "1386466867000.0", "11", "a", "NULL", "NULL", "0"},
        {"3", "11", "1386466867000.0", "111", "a1", "NULL", "NULL", "0"},
        {"3", "7", "1386466867000.0", "12", "b", "NULL", "NULL", "0"},
        {"3", "12", "1386466867000.0", "121", "b1", "NULL", "NULL", "0"},
    };
    EXPECT_EQ(rows, expected);

    // The same node delivered again under the same parent replaces its row.
    cache.upinsertBusinessDetails(json(R"({"param1":"7","param2":"root","param4":"new"})"),
                                  Value("1386466868000"), 3, context_);
    // The count stays at five although the new delivery has no list1: replacing a node leaves the
    // rows of its former children in place.
    EXPECT_EQ(rowsOf("select count(*) from businessDetailInfo")[0][0], "5");
    // The time came in as a text this time and is still stored as a number, so number and text
    // deliveries can be compared with each other.
    EXPECT_EQ(rowsOf("select param4, timestamp from businessDetailInfo where parentID = -1"),
              (std::vector<Row>{{"new", "1386466868000.0"}}));

    // A reply without a dictionary writes nothing.
    cache.upinsertBusinessDetails(Value("junk"), Value(1), 4, context_);
    // 0 stands for no stored delivery, so category 4 got no row from the text "junk".
    EXPECT_EQ(cache.getLatestBusinessDetailInfoTime(4), 0);
}

// For these tables "latest" means the minimum: with deliveries at 2000 and 1000 the answer is
// 1000, whichever was written last. Details are grouped by category, pictures by project, and
// categories are taken over the whole table.
TEST_F(DataStoreContentCachesTest, BusinessLatestTimesAreTheOldestStoredDeliveries) {
    PelmarBusinessDetailInfoCache details;
    details.upinsertBusinessDetails(json(R"({"param1":"1","param2":"x"})"), Value(2000), 9,
                                    context_);
    details.upinsertBusinessDetails(json(R"({"param1":"2","param2":"y"})"), Value(1000), 9,
                                    context_);
    details.upinsertBusinessDetails(json(R"({"param1":"3"})"), Value(500), 8, context_);
    EXPECT_EQ(details.getLatestBusinessDetailInfoTime(9), 1000);
    // The 500 belongs to category 8 and must not pull the answer for category 9 below 1000.
    EXPECT_EQ(details.getLatestBusinessDetailInfoTime(8), 500);
    EXPECT_EQ(details.getLatestBusinessDetailInfoTime(10), 0);

    PelmarBusinessDetaiImagesCache images;
    // The sort order is ten times the id, so a read that mixed up the two columns would show:
    // picture 2 must give back 20.
    auto picture = [&](int id, int project) {
        auto image = make<BusinessImageList>();
        image->setImageID(id);
        image->setProjectId(project);
        image->setImageURL("http://img/" + std::to_string(id) + ".jpg");
        image->setTitle(kQuotedInformation);
        image->setSortOrder(id * 10);
        return image;
    };
    // The three calls pass the time as an integer, a floating-point number and a text. All three
    // must end up as comparable numbers, as the reads of 1000 and 3000 below show.
    images.upinsertBusinessDetailImages({picture(1, 5), picture(2, 5)}, Value(2000), context_);
    images.upinsertBusinessDetailImages({picture(3, 5)}, Value(1000.0), context_);
    images.upinsertBusinessDetailImages({picture(1, 6)}, Value("3000"), context_);
    EXPECT_EQ(images.getLatestBusinessDetailImageTime(5), 1000);
    EXPECT_EQ(images.getLatestBusinessDetailImageTime(6), 3000);
    EXPECT_EQ(images.getLatestBusinessDetailImageTime(7), 0);
    EXPECT_TRUE(images.getAllImagesInfoByProjectId(5).empty());

    // Rows read back into pictures as the loader does; the same image id in two projects is
    // two rows.
    auto row = selectRow("businessDetailImages", "imageID = 2 and projectId = 5");
    auto back = make<BusinessImageList>();
    // The entity fills itself from the row, so this also checks that the table's columns match
    // what the entity reads.
    back->updateDataWithStmt(*row);
    EXPECT_EQ(back->imageID(), 2);
    EXPECT_EQ(back->projectId(), 5);
    EXPECT_EQ(back->imageURL(), "http://img/2.jpg");
    EXPECT_EQ(back->title(), kQuotedInformation);
    EXPECT_EQ(back->sortOrder(), 20);
    // No target was set, so the column must come back as no value and not as an empty text.
    EXPECT_EQ(back->target(), std::nullopt);
    // Image 1 was stored for projects 5 and 6. Were the image id alone the key, the later write
    // would have replaced the earlier one and left a single row.
    EXPECT_EQ(rowsOf("select count(*) from businessDetailImages where imageID = 1")[0][0], "2");

    PelmarBusinessCategoryInfoCache categories;
    EXPECT_EQ(categories.getLatestBusinessCategoryTime(), 0);
    // The ids come as the text "1" and the number 2; both forms are accepted in one list.
    categories.upinsertBusinessCategories(json(R"([{"param1":"1"},{"param1":2}])"), Value(2000),
                                          context_);
    categories.upinsertBusinessCategories(json(R"([{"param1":"3"}])"), Value(1000), context_);
    EXPECT_EQ(categories.getLatestBusinessCategoryTime(), 1000);
}

TEST_F(DataStoreContentCachesTest, BusinessCategoryFieldsAreStoredAsTexts) {
    PelmarBusinessCategoryInfoCache cache;
    // One entry covers the conversions: the number 12 becomes the text "12", while null, the array
    // [1] and keys that are not there, such as param19, become NULL. The bare text "skipped" gives
    // no row.
    Value list = json(R"([{"param1":"4","param2":"Food","param3":12,"param4":null,
                           "param5":[1],"param20":"last"}, "skipped"])");
    // Set on the parsed value instead of in the JSON source, where the double quotes in this text
    // would need escaping.
    list.mutableArray()[0].set("param6", Value(kQuotedInformation));
    cache.upinsertBusinessCategories(list, Value(1386466867000.0), context_);
    auto rows = rowsOf(
        "select typeof(param1), param1, param2, param3, param4, param5, param6, param19, "
        "param20, timestamp, isDelete from businessCategoryInfo");
    ASSERT_EQ(rows.size(), 1u);
    // param1 arrives as the text "4" but is kept as an integer, unlike the other fields. That lets
    // the later delivery with the number 4 find the same row.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"integer", "4", "Food", "12", "NULL", "NULL",
                                                 kQuotedInformation, "NULL", "last",
                                                 "1386466867000.0", "0"}));
    // The same category again replaces its row.
    cache.upinsertBusinessCategories(json(R"([{"param1":4,"param2":"Drink"}])"), Value(1),
                                     context_);
    // One row with "Drink" shows that "4" and 4 count as the same category.
    EXPECT_EQ(rowsOf("select param2 from businessCategoryInfo"),
              (std::vector<std::vector<std::string>>{{"Drink"}}));
}

// ---- information items and the image wall

TEST_F(DataStoreContentCachesTest, InformationItemsReadBackIntoEntities) {
    auto item = info(5, "1386466867000");
    item->setClientID(2);
    item->setZipURL("http://zip/5.zip");
    item->setSortOrder(3);
    item->setComment(4);
    item->setReader(40);
    item->setLinkType(1);
    item->setLink(kQuotedInformation);
    item->setInformationType(6);
    // Overrides the "item 5" title given by info(), so two columns of the row carry the quoted
    // text.
    item->setTitle(kQuotedInformation);
    InformationListCache cache;
    cache.upinsertInfomationInfo({item, info(6, "1386466868000")}, 1386466869000.0);

    auto row = selectRow("infoList", "informationID = 5");
    auto back = make<InformationList>();
    back->updateDataWithStmt(*row);
    EXPECT_EQ(back->informationID(), 5);
    EXPECT_EQ(back->title(), kQuotedInformation);
    EXPECT_EQ(back->lastUpdateTime(), "1386466867000");
    EXPECT_EQ(back->clientID(), 2);
    EXPECT_EQ(back->zipURL(), "http://zip/5.zip");
    // No htmlURL was set on the item, so it reads back as no value.
    EXPECT_EQ(back->htmlURL(), std::nullopt);
    EXPECT_EQ(back->sortOrder(), 3);
    EXPECT_EQ(back->comment(), 4);
    EXPECT_EQ(back->reader(), 40);
    EXPECT_EQ(back->linkType(), 1);
    EXPECT_EQ(back->link(), kQuotedInformation);
    EXPECT_EQ(back->informationType(), 6);
    EXPECT_EQ(back->isDelete(), 0);
    // Column 12 holds the time passed to the upsert, which is separate from the item's own
    // lastUpdateTime of 1386466867000. The index depends on the column order of infoList.
    EXPECT_EQ(row->getDouble(12), 1386466869000.0);
    EXPECT_EQ(rowsOf("select count(*) from infoList")[0][0], "2");
}

// Comment and reader counts are separate columns changed in place: setting 300 readers on item 5
// leaves its 12 comments alone, and item 6 keeps a comment count of 0.
TEST_F(DataStoreContentCachesTest, InformationCountsAreUpdatedAndReadPerItem) {
    InformationListCache cache;
    cache.upinsertInfomationInfo({info(5, "1"), info(6, "2")}, 0);
    cache.updateInformationCommentCount(5, 12);
    cache.updateInformationCommentReader(5, 300);
    cache.updateInformationCommentReader(6, 7);
    // There is no item 99. The read below gives 0 and not 1, so an update does not create the item
    // it misses.
    cache.updateInformationCommentReader(99, 1);
    EXPECT_EQ(cache.getInformationCommentCount(5), 12);
    EXPECT_EQ(cache.getInformationCommentReader(5), 300);
    EXPECT_EQ(cache.getInformationCommentCount(6), 0);
    EXPECT_EQ(cache.getInformationCommentReader(6), 7);
    EXPECT_EQ(cache.getInformationCommentReader(99), 0);
    EXPECT_EQ(cache.getInformationCommentCount(99), 0);
}

TEST_F(DataStoreContentCachesTest, InformationNewestAndOldestSkipItemsDeletedAsOld) {
    InformationListCache cache;
    EXPECT_EQ(cache.getLatestInfomationTimestamp(), 0);
    EXPECT_EQ(cache.getOldestInfomationTimestamp(), 0);
    // Item 4 has the highest time but is already marked deleted, so the newest must be item 3. The
    // times come from the items themselves; the 1 passed as the delivery time plays no part in the
    // answers.
    cache.upinsertInfomationInfo({info(1, "1386000000000"), info(2, "1386100000000"),
                                  info(3, "1386200000000"), info(4, "1386300000000", 1)},
                                 1);
    EXPECT_EQ(cache.getLatestInfomationTimestamp(), 1386200000000.0);
    EXPECT_EQ(cache.getOldestInfomationTimestamp(), 1386000000000.0);

    // Everything older than the given time is marked deleted.
    cache.deleteOldInfomationFromTimestamp(1386100000000);
    EXPECT_EQ(
        rowsOf("select informationID, isDelete from infoList order by informationID"),
        (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "0"}, {"3", "0"}, {"4", "1"}}));
    // With item 1 marked, the oldest moves up to item 2, while the newest is unaffected.
    EXPECT_EQ(cache.getOldestInfomationTimestamp(), 1386100000000.0);
    EXPECT_EQ(cache.getLatestInfomationTimestamp(), 1386200000000.0);

    // Times compare as numbers, not as texts: "999" is older than "1000" though it sorts after.
    cache.upinsertInfomationInfo({info(5, "999"), info(6, "1000")}, 1);
    // As texts "999" sorts after "1000", since 9 is greater than 1, and item 5 would be kept. As
    // numbers 999 < 1000, so it is marked; item 6 equals the limit and stays.
    cache.deleteOldInfomationFromTimestamp(1000);
    EXPECT_EQ(rowsOf("select informationID, isDelete from infoList where informationID >= 5 "
                     "order by informationID"),
              (std::vector<std::vector<std::string>>{{"5", "1"}, {"6", "0"}}));
    // Later than every stored time, so no live item is left and the newest falls back to 0, as for
    // an empty table.
    cache.deleteOldInfomationFromTimestamp(9000000000000);
    EXPECT_EQ(cache.getLatestInfomationTimestamp(), 0);
}

TEST_F(DataStoreContentCachesTest, ImageWallReadsBackAndItsNewestTimeSkipsDeleted) {
    auto picture = [&](int id, int isDelete) {
        auto image = make<ImageList>();
        image->setImageID(id);
        image->setImageURL("http://wall/" + std::to_string(id));
        image->setSortOrder(id);
        image->setTarget("t" + std::to_string(id));
        image->setTitle(kQuotedInformation);
        image->setIsDelete(isDelete);
        return image;
    };
    InformationImageWallCache cache;
    EXPECT_EQ(cache.getLatestInfoImageWallTime(), 0);
    cache.upinsertInfomationImageWall({picture(1, 0), picture(2, 0)}, 1000);
    // Picture 3 is the most recent delivery but is marked deleted, so the newest time stays at
    // 1000. Unlike the information items, pictures are dated by the time passed to the upsert.
    cache.upinsertInfomationImageWall({picture(3, 1)}, 3000);
    EXPECT_EQ(cache.getLatestInfoImageWallTime(), 1000);
    // Delivering picture 2 again gives its row the new time, which raises the newest from 1000 to
    // 2000.
    cache.upinsertInfomationImageWall({picture(2, 0)}, 2000);
    EXPECT_EQ(cache.getLatestInfoImageWallTime(), 2000);

    auto row = selectRow("infoScrollWallImages", "imageID = 2");
    auto back = make<ImageList>();
    back->updateDataWithStmt(*row);
    EXPECT_EQ(back->imageID(), 2);
    EXPECT_EQ(back->imageURL(), "http://wall/2");
    EXPECT_EQ(back->sortOrder(), 2);
    EXPECT_EQ(back->target(), "t2");
    EXPECT_EQ(back->title(), kQuotedInformation);
    EXPECT_EQ(back->isDelete(), 0);
}

// ---- the marketing library and marketing events

TEST_F(DataStoreContentCachesTest, MarketingLibraryTreeIsWrittenInPreOrderWithNullIdsAsMinusOne) {
    // The parent id is set apart from the parsed fields, because a node carries it as its own
    // member. Text that does not parse would give a node filled from an empty value.
    auto node = [](const char* entry, Value parent) {
        auto n = std::make_shared<ChildSubCategory>();
        auto parsed = Value::fromJSON(entry);
        n->parserData(parsed.value_or(Value()));
        n->parentId = std::move(parent);
        return n;
    };
    auto root = node(R"({"param1":null,"param2":"Root","param3":42,"param20":"z"})", Value::null());
    auto child = node(R"({"param1":"c1","param2":"Child"})", Value("root-id"));
    auto grandchild = node(R"({"param1":"g1","param2":"Grand"})", Value("c1"));
    auto second = node(R"({"param1":"s1"})", Value::null());
    second->setParam(2, Value(kQuotedInformation));
    child->list1.push_back(grandchild);
    root->list1.push_back(child);
    // A tree that refers back to itself is written once per node.
    grandchild->list1.push_back(root);

    AloneMarketingCache cache;
    EXPECT_EQ(cache.getLatestAloneMarketingTime(), 0);
    cache.upinsertAloneMarketing({root, second}, 1386466867000.0);

    auto rows = rowsOf(
        "select param1, param2, param3, param4, param20, parentId, timestamp, isDelete "
        "from aloneMarketing order by rowid");
    using Row = std::vector<std::string>;
    // Four rows for four nodes, children before the next top-level node. A null param1 or parentId
    // becomes -1. The child's parent is "root-id", taken from its own parentId and not from the
    // root's param1, which is how this tree differs from the business details.
    EXPECT_EQ(rows,
              (std::vector<Row>{
                  {"-1", "Root", "42", "NULL", "z", "-1", "1386466867000.0", "0"},
                  {"c1", "Child", "NULL", "NULL", "NULL", "root-id", "1386466867000.0", "0"},
                  {"g1", "Grand", "NULL", "NULL", "NULL", "c1", "1386466867000.0", "0"},
                  {"s1", kQuotedInformation, "NULL", "NULL", "NULL", "-1", "1386466867000.0", "0"},
              }));
    EXPECT_EQ(cache.getLatestAloneMarketingTime(), 1386466867000.0);

    // The loader's reading of a row gives the node's fields back.
    auto row = selectRow("aloneMarketing", "param1 = 's1'");
    ChildSubCategory back;
    // Reads the row the other way, from columns into params, without any list1 children.
    back.parserDataWithData(*row);
    EXPECT_EQ(back.param(1), Value("s1"));
    EXPECT_EQ(back.param(2), Value(kQuotedInformation));
    // A NULL column comes back as an absent value, and asking for param 21 gives an absent value
    // too.
    EXPECT_TRUE(back.param(3).isAbsent());
    EXPECT_TRUE(back.param(21).isAbsent());
    // Clean the cycle up so the nodes are freed.
    grandchild->list1.clear();
}

TEST_F(DataStoreContentCachesTest, EventsAreWrittenWithTheirPicturesAndSignUpItems) {
    auto event = make<EventList>();
    event->setEventId(31);
    event->setEventType(2);
    event->setApplyCount(8);
    event->setDisplayIndex(1);
    event->setStartTime(1386466867000.0);
    event->setEndTime(1386553267000.0);
    event->setStartTimeStr("2013-12-08");
    event->setEndTimeStr("2013-12-09");
    event->setEventTheme("theme");
    event->setEventPurpose("purpose");
    event->setPartakes("all");
    event->setEventDescription(kQuotedInformation);
    event->setEventAddress("Hall 1");
    event->setEventTitle("Open day");
    event->setEventUrl("http://event/31");
    event->setApplyCheck(1);
    event->setZipUrl("http://event/31.zip");
    event->setApplyStatus(2);
    // The addresses are added in the order c, a, b, so that the stored index shows the order of
    // adding and not an alphabetical one.
    for (const char* url : {"http://p/c.jpg", "http://p/a.jpg", "http://p/b.jpg"}) {
        auto image = make<EventImageList>();
        image->setImageUrl(url);
        event->addEventImageListObject(image);
    }
    for (int id : {4, 9}) {
        auto item = make<EventApplyList>();
        item->setApplyId(id);
        item->setApplyTitle("Q" + std::to_string(id));
        // Item 4 has an answer with quotes and item 9 has none, so the apply table is checked with
        // a text and with NULL.
        item->setApplyResult(id == 4 ? std::optional<std::string>(kQuotedInformation)
                                     : std::nullopt);
        event->addEventApplyListObject(item);
    }
    // An event without pictures or sign-up items, to check that such an event still gets its own
    // row.
    auto plain = make<EventList>();
    plain->setEventId(32);
    plain->setEventType(2);

    CircleMarketingCahce cache;
    // One call fills three tables: the event rows, their pictures and their sign-up items, the
    // last two tied to the event by eventId.
    cache.upinsertCircleMarketing({event, plain}, 1386466900000.0);

    using Rows = std::vector<std::vector<std::string>>;
    // imageIndex is not set on the pictures; it is numbered from 1 in list order. The image type
    // was not set either and is stored as -1.
    EXPECT_EQ(rowsOf("select eventId, imageIndex, imageType, url, isDelete from "
                     "circleMarketingImage order by imageIndex"),
              (Rows{{"31", "1", "-1", "http://p/c.jpg", "0"},
                    {"31", "2", "-1", "http://p/a.jpg", "0"},
                    {"31", "3", "-1", "http://p/b.jpg", "0"}}));
    EXPECT_EQ(rowsOf("select eventId, applyId, applyResult, applyTitle, isDelete from "
                     "circleMarketingApply order by applyId"),
              (Rows{{"31", "4", kQuotedInformation, "Q4", "0"}, {"31", "9", "NULL", "Q9", "0"}}));
    // Both events of the batch carry the one time passed to the upsert, not their own start or end
    // time.
    EXPECT_EQ(rowsOf("select eventId, timestamp from circleMarketingInfo order by eventId"),
              (Rows{{"31", "1386466900000.0"}, {"32", "1386466900000.0"}}));
    EXPECT_EQ(rowsOf("select count(*) from circleMarketingImage where eventId = 32")[0][0], "0");

    auto row = selectRow("circleMarketingInfo", "eventId = 31");
    auto back = make<EventList>();
    back->updateDataWithStmt(*row);
    EXPECT_EQ(back->eventType(), 2);
    EXPECT_EQ(back->applyCount(), 8);
    EXPECT_EQ(back->displayIndex(), 1);
    EXPECT_EQ(back->startTime(), 1386466867000.0);
    EXPECT_EQ(back->endTime(), 1386553267000.0);
    EXPECT_EQ(back->startTimeStr(), "2013-12-08");
    EXPECT_EQ(back->endTimeStr(), "2013-12-09");
    EXPECT_EQ(back->eventTheme(), "theme");
    EXPECT_EQ(back->eventPurpose(), "purpose");
    EXPECT_EQ(back->partakes(), "all");
    EXPECT_EQ(back->eventDescription(), kQuotedInformation);
    EXPECT_EQ(back->eventAddress(), "Hall 1");
    EXPECT_EQ(back->eventTitle(), "Open day");
    EXPECT_EQ(back->eventUrl(), "http://event/31");
    // These three columns are checked in the table itself; the checks above cover the fields read
    // back through the entity.
    EXPECT_EQ(rowsOf("select applyCheck, zipUrl, applyStatus from circleMarketingInfo where "
                     "eventId = 31"),
              (Rows{{"1", "http://event/31.zip", "2"}}));
}

// The answer depends on type, delete mark and delivery time together. For type 1 the times are
// 1000, 2000 and a deleted 5000, which gives 2000. The 3000 belongs to type 2, and type 3 has no
// events and gives 0.
TEST_F(DataStoreContentCachesTest, EventNewestTimeIsPerListTypeAndSkipsDeleted) {
    auto event = [&](int id, int type, int isDelete) {
        auto e = make<EventList>();
        e->setEventId(id);
        e->setEventType(type);
        e->setIsDelete(isDelete);
        return e;
    };
    CircleMarketingCahce cache;
    cache.upinsertCircleMarketing({event(1, 1, 0)}, 1000);
    cache.upinsertCircleMarketing({event(2, 1, 0)}, 2000);
    cache.upinsertCircleMarketing({event(3, 1, 1)}, 5000);
    cache.upinsertCircleMarketing({event(4, 2, 0)}, 3000);
    EXPECT_EQ(cache.getLatestCircleMarketingTime(1), 2000);
    EXPECT_EQ(cache.getLatestCircleMarketingTime(2), 3000);
    EXPECT_EQ(cache.getLatestCircleMarketingTime(3), 0);
}

// ---- orders and books

TEST_F(DataStoreContentCachesTest, OrdersStoreStatusAndAmountAsWholeNumbers) {
    OrderListCache cache;
    EXPECT_EQ(cache.getLastestOrderListTimestamp(), 0);
    auto order = make<OrderList>();
    // The order is filled from a reply whose types vary: status is a text, the amount has a
    // fraction and the timestamp is a text with a fraction. The key "username" ends up in the
    // userName column.
    order->updateData(json(R"({"orderId":"A-1","orderCode":"C'1","orderDate":"2013-12-08",
        "status":"3","statusDesc":"Shipped","totalAmount":12.5,"totalQty":2,
        "username":"Li","vipLevel":4,"timestamp":"1386466867000.75"})"));
    cache.upinsertOrderListIntoDB(*order);
    auto older = make<OrderList>();
    older->setOrderID("A-0");
    older->setTimestamp("1386466000000");
    // The older order is written last, so the newest timestamp cannot come from the last row
    // inserted.
    cache.upinsertOrderListIntoDB(*older);

    // Status "3" is stored as an integer, and the amount 12.5 loses its fraction and becomes 12;
    // it is not rounded up to 13.
    EXPECT_EQ(rowsOf("select orderID, orderCode, orderDate, statusDesc, typeof(status), status, "
                     "totalAmount, totalQty, userName, vipLevel from orderList where orderID = "
                     "'A-1'"),
              (std::vector<std::vector<std::string>>{
                  {"A-1", "C'1", "2013-12-08", "Shipped", "integer", "3", "12", "2", "Li", "4"}}));
    // The text "1386466867000.75" is read as a number and its fraction dropped.
    EXPECT_EQ(cache.getLastestOrderListTimestamp(), 1386466867000);
}

TEST_F(DataStoreContentCachesTest, BooksReadBackByIdAndNewestTimeSkipsDeleted) {
    // Sets a distinct bookTitle and title, since a book has both and a swapped column would
    // otherwise go unseen. The id also serves as sort order.
    auto book = [&](int id, int isDelete) {
        auto b = make<BookList>();
        b->setBookID(id);
        b->setBookImage("http://book/" + std::to_string(id) + ".png");
        b->setBookTitle(kQuotedInformation);
        b->setBookCategory("Sales");
        b->setClientID(2);
        b->setInformationType(7);
        b->setLastUpdateTime("1386466867000");
        b->setCommendReason("Good");
        b->setZipURL("http://book/z.zip");
        b->setSortOrder(id);
        b->setReader(10);
        b->setLinkType(1);
        b->setLink("http://link");
        b->setComment(3);
        b->setTitle("Item title");
        b->setIsDelete(isDelete);
        return b;
    };
    BookListCache cache;
    EXPECT_EQ(cache.getLatestBookListTime(), 0);
    cache.upinsertBookListInfo({book(1, 0), book(2, 0)}, 1000);
    cache.upinsertBookListInfo({book(3, 1)}, 9000);
    // Book 3 was delivered at 9000 but is marked deleted, so the answer stays with the batch of
    // 1000.
    EXPECT_EQ(cache.getLatestBookListTime(), 1000);

    auto found = cache.booklistWithBookId(2);
    ASSERT_TRUE(found);
    // The cache hands back a statement that has not been stepped yet. The caller must step to the
    // row before an entity can read its columns.
    ASSERT_EQ(found->step(), TpvStatement::kRow);
    auto back = make<BookList>();
    back->updateDataByData(*found);
    EXPECT_EQ(back->bookID(), 2);
    EXPECT_EQ(back->bookImage(), "http://book/2.png");
    EXPECT_EQ(back->bookTitle(), kQuotedInformation);
    EXPECT_EQ(back->bookCategory(), "Sales");
    EXPECT_EQ(back->clientID(), 2);
    EXPECT_EQ(back->informationType(), 7);
    EXPECT_EQ(back->lastUpdateTime(), "1386466867000");
    EXPECT_EQ(back->commendReason(), "Good");
    EXPECT_EQ(back->zipURL(), "http://book/z.zip");
    EXPECT_EQ(back->sortOrder(), 2);
    EXPECT_EQ(back->reader(), 10);
    EXPECT_EQ(back->linkType(), 1);
    EXPECT_EQ(back->link(), "http://link");
    EXPECT_EQ(back->comment(), 3);
    EXPECT_EQ(back->title(), "Item title");
    // A second step finds nothing more, so the id matches a single row.
    EXPECT_EQ(found->step(), TpvStatement::kDone);

    auto missing = cache.booklistWithBookId(99);
    // An unknown id still gives a statement, one that is done at its first step. A null pointer is
    // the answer for a closed database, so callers have to tell the two cases apart.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->step(), TpvStatement::kDone);
}

// Runs the upserts, updates and reads of several caches without a connection. Entities can still
// be built, as they come from the context, and the time and count reads fall back to 0.
TEST_F(DataStoreContentCachesTest, ClosedDatabaseWritesNothingAndReadsZero) {
    TpvDBConnection::closeDB();
    InformationListCache information;
    information.upinsertInfomationInfo({info(1, "1386000000000")}, 1000);
    information.updateInformationCommentCount(1, 5);
    information.deleteOldInfomationFromTimestamp(9);
    EXPECT_EQ(information.getLatestInfomationTimestamp(), 0);
    EXPECT_EQ(information.getInformationCommentCount(1), 0);
    PelmarBusinessDetailInfoCache details;
    details.upinsertBusinessDetails(json(R"({"param1":"1"})"), Value(1000), 1, context_);
    EXPECT_EQ(details.getLatestBusinessDetailInfoTime(1), 0);
    OrderListCache orders;
    auto order = make<OrderList>();
    order->setTimestamp("5");
    orders.upinsertOrderListIntoDB(*order);
    EXPECT_EQ(orders.getLastestOrderListTimestamp(), 0);
    EXPECT_EQ(BookListCache().booklistWithBookId(1), nullptr);

    // The reads of 0 above would look the same if rows had been written somewhere. Opening the
    // database again and counting shows that no write was held back and carried out later.
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    for (const char* table : {"infoList", "businessDetailInfo", "orderList"}) {
        EXPECT_EQ(rowsOf(std::string("select count(*) from ") + table)[0][0], "0") << table;
    }
}

}  // namespace
