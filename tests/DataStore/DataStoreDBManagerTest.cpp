// The database facade over a real database file: one shared object, calls reaching each cache
// family, the course and download overviews it builds itself, the clear-cache command emptying
// exactly the tables it is given (and refusing names outside the offline schema), and the
// entity delete on an object context.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataStore/Cache/CommonTableCache.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/ChatGroupDataModal.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/InformationList.h"
#include "DataStore/Entity/OrderList.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;
using platform::Value;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// The tables the clear-cache command of the me and more screens names.
const std::vector<std::string> kClearedTables = {"aloneMarketing",
                                                 "bookList",
                                                 "businessCategoryInfo",
                                                 "businessDetailImages",
                                                 "businessDetailInfo",
                                                 "chapterListInfo",
                                                 "chats",
                                                 "circleMarketingApply",
                                                 "circleMarketingImage",
                                                 "circleMarketingInfo",
                                                 "commonTable",
                                                 "communicateGroupList",
                                                 "courseInfo",
                                                 "courseListInfo",
                                                 "images",
                                                 "infoList",
                                                 "infoScrollWallImages",
                                                 "orderList"};
const std::vector<std::string> kSurvivingTables = {
    "chatsImage", "chatsVoice", "user", "userProfile", "messageList", "customer", "message"};

class DataStoreDBManagerTest : public datastore_test::EntityTest {
  protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }

    // -1 when the table does not exist.
    static int rowCount(const std::string& table) {
        auto exists = TpvDBConnection::statementWithQuery(
            "select count(*) from sqlite_master where type = 'table' and name = ?");
        exists->bindString(table, 1);
        if (exists->step() != TpvStatement::kRow || exists->getInt32(0) != 1) return -1;
        const std::string sql = "select count(*) from " + table;
        auto count = TpvDBConnection::statementWithQuery(sql.c_str());
        if (!count || count->step() != TpvStatement::kRow) return -1;
        return count->getInt32(0);
    }

    static void addEmptyRow(const std::string& table) {
        const std::string sql = "insert into " + table + " default values";
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        ASSERT_TRUE(statement && statement->isPrepared()) << table;
        ASSERT_EQ(statement->step(), TpvStatement::kDone) << table;
    }

    std::shared_ptr<ChapterList> chapter(int course, int id) {
        auto c = context_->insert<ChapterList>(ChapterList::kEntityName);
        c->setCourseID(course);
        c->setChapterID(id);
        c->setChapterTitle("chapter " + std::to_string(id));
        return c;
    }

    std::shared_ptr<CourseDetailList> detail(int id, const std::string& title) {
        auto d = context_->insert<CourseDetailList>(CourseDetailList::kEntityName);
        d->setTrainingCourseID(id);
        d->setTrainingCourseTitle(title);
        d->setTimestamp(1000.0 + id);
        return d;
    }

    PelmarDBManager& db_ = PelmarDBManager::instance();
};

TEST_F(DataStoreDBManagerTest, EveryCallerSharesOneInstance) {
    EXPECT_EQ(&PelmarDBManager::instance(), &db_);
    // Its caches work on whatever database is open now.
    db_.upinsertCommonTable("k", "v");
    EXPECT_EQ(PelmarDBManager::instance().getCommon("k"), "v");
}

TEST_F(DataStoreDBManagerTest, CallsReachEachCacheFamily) {
    // Key/value: what the facade stores the cache itself reads back.
    db_.upinsertCommonTable(CommonTableCache::kInformationShareWeixinKey, "https://share/");
    EXPECT_EQ(CommonTableCache().getCommon(CommonTableCache::kInformationShareWeixinKey),
              "https://share/");
    EXPECT_EQ(db_.getCommon("absent"), std::nullopt);

    // Users.
    UserBaseInfo user;
    user.userID = 31;
    user.chName = "Wang Li";
    db_.upinsertUserIntoDB(user, 1386466867.0);
    ASSERT_TRUE(db_.getUserInfoFromDB(31).has_value());
    EXPECT_EQ(db_.getUserInfoFromDB(31)->chName, "Wang Li");
    EXPECT_EQ(db_.getLatestUserTimestamp(), 1386466867.0);
    EXPECT_EQ(db_.isFriend(31), 0);
    db_.updateIsFriendWithId(Value(31), true);
    EXPECT_EQ(db_.isFriend(31), 1);

    // Courses by category, under the facade's own names.
    auto course = context_->insert<CourseList>(CourseList::kEntityName);
    course->setCourseID(8);
    course->setCourseName("Safety");
    db_.upinsertCourses({course}, 0, 3);
    EXPECT_FALSE(db_.isMyCourseByCourseId(8, 3));
    db_.updateCourse(8, 3);
    EXPECT_TRUE(db_.isMyCourseByCourseId(8, 3));
    EXPECT_FALSE(db_.isMyCourseByCourseId(8, 4));
    auto mine = db_.getMyCourseListInMOC(context_, 3);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->courseID(), 8);

    // Chapters' download state.
    db_.upinsertCourseDetail({[&] {
                                 auto d = detail(8, "Safety");
                                 d->addChapterListsObject(chapter(8, 80));
                                 return d;
                             }()},
                             1);
    EXPECT_FALSE(db_.isDownloading(8, 80));
    db_.updateChapterPercentage(8, 80, 0.5, 50, 100);
    EXPECT_TRUE(db_.isDownloading(8, 80));
    db_.updateChapterDownloaded(8, 80, 1);
    EXPECT_TRUE(db_.isDownloaded(8, 80));
    db_.deleteChapterWithChapterId(80, 8);
    EXPECT_FALSE(db_.isDownloaded(8, 80));

    // Information comment counters.
    auto item = context_->insert<InformationList>(InformationList::kEntityName);
    item->setInformationID(5);
    item->setTitle("news");
    item->setLastUpdateTime("1386466867000");
    db_.upinsertInfomationInfo({item}, 1386466867.0);
    EXPECT_EQ(db_.getInformationCommentCount(5), 0);
    db_.updateInformationCommentCount(5, 9);
    db_.updateInformationCommentReader(5, 120);
    EXPECT_EQ(db_.getInformationCommentCount(5), 9);
    EXPECT_EQ(db_.getInformationCommentReader(5), 120);
    EXPECT_EQ(db_.getInformationCommentCount(6), 0);

    // Orders: the list loop and the whole-number newest time.
    EXPECT_EQ(db_.getLatestOrderListTimestamp(), 0);
    auto order = [&](const std::string& id, const std::string& timestamp) {
        auto o = context_->insert<OrderList>(OrderList::kEntityName);
        o->setOrderID(id);
        o->setTimestamp(timestamp);
        return o;
    };
    db_.upinsertOrderList({order("A-1", "1386466000000"), order("A-2", "1386466867000")});
    EXPECT_EQ(rowCount("orderList"), 2);
    EXPECT_EQ(db_.getLatestOrderListTimestamp(), 1386466867000);
    db_.upinsertOrderList({});
    EXPECT_EQ(rowCount("orderList"), 2);
}

TEST_F(DataStoreDBManagerTest, SettingAGroupDeletedByNumberSoftDeletesItLikeDeleteGroup) {
    auto group = [&](int id) {
        auto g = context_->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName);
        g->setGroupId(id);
        g->setGroupName("group " + std::to_string(id));
        return g;
    };
    db_.upinsertCommunicateGroupList("u1", {group(42), group(43), group(44)}, Value(2000.0),
                                     context_);
    EXPECT_EQ(db_.getLatestCommunicateGroupListTime(), 2000.0);
    db_.setGroupDeleted(Value(42));
    db_.deleteGroup(44);
    EXPECT_EQ(db_.getGroupIsDeleted("42"), 1);
    EXPECT_EQ(db_.getGroupIsDeleted("43"), 0);
    EXPECT_EQ(db_.getGroupIsDeleted("44"), 1);
    db_.deleteAllGroupListData();
    EXPECT_EQ(rowCount("communicateGroupList"), 0);
}

TEST_F(DataStoreDBManagerTest, CourseDetailsAreStoredWithTheirChapters) {
    auto withChapters = detail(1, "With chapters");
    withChapters->addChapterListsObject(chapter(1, 10));
    withChapters->addChapterListsObject(chapter(1, 11));
    auto bare = detail(2, "No chapters");
    db_.upinsertCourseDetail({withChapters, bare}, 1);

    EXPECT_EQ(rowCount("courseInfo"), 2);
    EXPECT_EQ(rowCount("chapterListInfo"), 2);
    EXPECT_EQ(db_.getLatestCourseInfoTime(1), 1001.0);
    EXPECT_EQ(db_.getLatestCourseInfoTime(2), 1002.0);
    auto taken = db_.getMyCourse();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1]->trainingCourseTitle(), "No chapters");

    db_.upinsertCourseDetail({}, 1);
    EXPECT_EQ(rowCount("courseInfo"), 2);
    EXPECT_EQ(db_.getCourseDetailByCourseId(1, *bare), nullptr);
}

TEST_F(DataStoreDBManagerTest, DownloadOverviewBuildsOneFilledDetailPerCourse) {
    const auto before = count(CourseDetailList::kEntityName);
    EXPECT_TRUE(db_.getAllDownloadingCourseDetail(context_).empty());
    EXPECT_TRUE(db_.getAllDownloadedCourseDetail(context_).empty());
    EXPECT_EQ(count(CourseDetailList::kEntityName), before);

    auto first = detail(5, "Five");
    first->addChapterListsObject(chapter(5, 50));
    first->addChapterListsObject(chapter(5, 51));
    auto second = detail(3, "Three");
    second->addChapterListsObject(chapter(3, 30));
    db_.upinsertCourseDetail({first, second}, 0);
    db_.updateChapterPercentage(5, 50, 0.4, 40, 100);
    db_.updateChapterPercentage(3, 30, 0.2, 20, 100);
    db_.updateChapterDownloaded(5, 51, 1);

    auto downloading = db_.getAllDownloadingCourseDetail(context_);
    ASSERT_EQ(downloading.size(), 2u);
    EXPECT_EQ(downloading[0]->trainingCourseID(), 3);
    EXPECT_EQ(downloading[0]->trainingCourseTitle(), "Three");
    EXPECT_EQ(downloading[1]->trainingCourseID(), 5);
    EXPECT_EQ(downloading[1]->trainingCourseTitle(), "Five");
    ASSERT_EQ(downloading[1]->chapterLists().size(), 1u);
    EXPECT_EQ(downloading[1]->chapterLists()[0]->chapterID(), 50);

    auto downloaded = db_.getAllDownloadedCourseDetail(context_);
    ASSERT_EQ(downloaded.size(), 1u);
    EXPECT_EQ(downloaded[0]->trainingCourseID(), 5);
    ASSERT_EQ(downloaded[0]->chapterLists().size(), 1u);
    EXPECT_EQ(downloaded[0]->chapterLists()[0]->chapterID(), 51);
    // Every call makes new objects in the context.
    EXPECT_EQ(count(CourseDetailList::kEntityName), before + 2 + 3);
}

TEST_F(DataStoreDBManagerTest, ClearCacheEmptiesExactlyTheNamedTablesAndKeepsThem) {
    for (const auto& table : TpvDBConnection::tableNames()) addEmptyRow(table);
    for (const auto& table : TpvDBConnection::tableNames()) ASSERT_EQ(rowCount(table), 1) << table;

    EXPECT_TRUE(db_.dropTables(kClearedTables));
    for (const auto& table : kClearedTables) EXPECT_EQ(rowCount(table), 0) << table;
    for (const auto& table : kSurvivingTables) EXPECT_EQ(rowCount(table), 1) << table;
    EXPECT_EQ(kClearedTables.size() + kSurvivingTables.size(),
              TpvDBConnection::tableNames().size());

    // The emptied tables still take rows.
    db_.upinsertCommonTable("after", "clear");
    EXPECT_EQ(db_.getCommon("after"), "clear");
    EXPECT_TRUE(db_.dropTables({}));
}

TEST_F(DataStoreDBManagerTest, ClearCacheRefusesNamesOutsideTheSchemaAndGoesOn) {
    for (const auto& table : {"user", "commonTable", "orderList"}) addEmptyRow(table);
    const std::vector<std::string> names = {"user; delete from commonTable",
                                            "commonTable",
                                            "sqlite_master",
                                            "USER",
                                            "",
                                            "user --",
                                            "orderList"};
    EXPECT_FALSE(db_.dropTables(names));
    EXPECT_EQ(rowCount("user"), 1);
    EXPECT_EQ(rowCount("commonTable"), 0);
    EXPECT_EQ(rowCount("orderList"), 0);
}

TEST_F(DataStoreDBManagerTest, ClearCacheWithTheDatabaseClosedDoesNothing) {
    addEmptyRow("bookList");
    TpvDBConnection::closeDB();
    EXPECT_TRUE(db_.dropTables({"bookList"}));
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(rowCount("bookList"), 1);
}

TEST_F(DataStoreDBManagerTest, DeleteEntityRemovesEveryObjectOfTheNamedEntities) {
    for (int id : {1, 2}) {
        context_->insert<ChatGroupDataModal>(ChatGroupDataModal::kEntityName)->setGroupId(id);
    }
    detail(7, "kept");
    ASSERT_TRUE(context_->save());

    // Nothing named: nothing deleted, nothing saved.
    detail(8, "unsaved");
    EXPECT_TRUE(db_.deleteEntity({}, context_));
    EXPECT_TRUE(context_->hasChanges());
    EXPECT_EQ(count(ChatGroupDataModal::kEntityName), 2u);

    EXPECT_TRUE(db_.deleteEntity({ChatGroupDataModal::kEntityName}, context_));
    EXPECT_EQ(count(ChatGroupDataModal::kEntityName), 0u);
    EXPECT_EQ(count(CourseDetailList::kEntityName), 2u);
    EXPECT_FALSE(context_->hasChanges());
}

}  // namespace
