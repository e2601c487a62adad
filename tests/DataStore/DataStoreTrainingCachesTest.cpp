// The training caches over a real database file: chapters with their download state (stored,
// progressing, completed, cleared, and kept across a reopen of the file), courses and their
// taken mark, course details, and the rows read back into entities of a context.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataStore/Cache/ChapterListInfoCache.h"
#include "DataStore/Cache/CourseInfoCache.h"
#include "DataStore/Cache/CourseListCache.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStoreEntityTestSupport.h"

using namespace datastore;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// Holds both kinds of quotes, a semicolon, an SQL comment mark and Chinese characters. It reads
// back unchanged only if the caches bind it as a value instead of pasting it into the statement.
const std::string kQuotedChapter =
    "Chapter 'one' \"intro\"; delete from chapterListInfo; -- 第一章";

// Runs the three caches over one database file. Entities made in context_ serve as input for the
// store calls; results are checked through the caches' readers and, for download state, directly
// in the table.
class DataStoreTrainingCachesTest : public datastore_test::EntityTest {
  protected:
    // The caches depend on the shared connection being open. Some tests close it themselves and
    // must open it again before they expect data.
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }

    // Builds a chapter whose package address follows from its id: chapter 70 names 70.zip every
    // time. Two calls with one id therefore name the same package, which the tests on kept
    // downloads rely on.
    std::shared_ptr<ChapterList> chapter(int course, int id, double percentage = 0) {
        auto c = context_->insert<ChapterList>(ChapterList::kEntityName);
        c->setCourseID(course);
        c->setChapterID(id);
        c->setChapterTitle("chapter " + std::to_string(id));
        c->setChapterFileURL("ftp://files/" + std::to_string(id) + ".zip");
        c->setChapterCompletion("0/1");
        c->setPercentage(percentage);
        c->setIsDownloaded(1);  // never taken from the object
        return c;
    }

    // The chapter number is the last digit of the id, so course 5 has 5 and a test can tell from
    // it which course was read.
    std::shared_ptr<CourseList> course(int id, const std::string& name) {
        auto c = context_->insert<CourseList>(CourseList::kEntityName);
        c->setCourseID(id);
        c->setCourseName(name);
        c->setCourseType(2);
        c->setChapterNumber(id % 10);
        return c;
    }

    // percentage, isDownloaded, downloadedSize, fileSize of a stored chapter.
    static std::vector<double> downloadState(int chapterId) {
        // Reads the row itself, so a mistake in the cache's readers cannot hide one in its
        // writers. Only the chapter id selects it, so tests must not reuse a chapter id in two
        // courses.
        auto statement = TpvDBConnection::statementWithQuery(
            "select percentage, isDownloaded, downloadedSize, fileSize from chapterListInfo "
            "where chapterID = ?");
        statement->bindInt32(chapterId, 1);
        // No row gives an empty vector, which differs from the four zeros of a stored chapter
        // without a download.
        if (statement->step() != TpvStatement::kRow) return {};
        return {statement->getDouble(0), statement->getDouble(1), statement->getDouble(2),
                statement->getDouble(3)};
    }

    // Keeps the order of the list, so comparing ids also checks sorting.
    static std::vector<int> idsOf(const std::vector<std::shared_ptr<ChapterList>>& chapters) {
        std::vector<int> ids;
        for (const auto& c : chapters) ids.push_back(c->chapterID());
        return ids;
    }

    ChapterListInfoCache chapters_;
    CourseListCache courses_;
    CourseInfoCache details_;
};

// Whether a repeated store keeps the download depends on chapterFileURL: the same address keeps
// it, another one clears it.
TEST_F(DataStoreTrainingCachesTest, StoredChapterKeepsItsDownloadForTheSamePackageOnly) {
    // A chapter new to the table: its percentage as a whole number, not downloaded, no sizes.
    struct Case {
        int id;
        double percentage;
        double stored;
    };
    // The fraction is cut off and not rounded: 0.5 and 0.999 are stored as 0, and only 1.0 gives
    // 1. Even then isDownloaded stays 0, although the object says 1.
    for (Case c : {Case{70, 0.0, 0}, Case{71, 0.5, 0}, Case{72, 0.999, 0}, Case{73, 1.0, 1}}) {
        chapters_.upinsertChapterInfo(*chapter(7, c.id, c.percentage));
        EXPECT_EQ(downloadState(c.id), (std::vector<double>{c.stored, 0, 0, 0})) << c.percentage;
    }
    // Stored again naming the same package: the progress, then the completed download, stay.
    chapters_.updateChapterPercentage(7, 70, 0.3, 100, 300);
    // The object brings 0.5, but the row keeps 0.3 and its sizes: recorded progress wins over what
    // a refresh delivers.
    chapters_.upinsertChapterInfo(*chapter(7, 70, 0.5));
    EXPECT_EQ(downloadState(70), (std::vector<double>{0.3, 0, 100, 300}));
    chapters_.updateChapterDownloaded(7, 70, 1);
    chapters_.upinsertChapterInfo(*chapter(7, 70, 0.5));
    EXPECT_TRUE(chapters_.isDownloaded(7, 70));
    // Another package starts it over.
    auto moved = chapter(7, 70, 0.5);
    // With the new address the mark and both sizes go back to 0, and the object's 0.5 is cut to 0
    // as for a new chapter.
    moved->setChapterFileURL("ftp://files/70-v2.zip");
    chapters_.upinsertChapterInfo(*moved);
    EXPECT_FALSE(chapters_.isDownloaded(7, 70));
    EXPECT_EQ(downloadState(70), (std::vector<double>{0, 0, 0, 0}));
}

// Two readers judge progress differently. The course list takes a course with any progress, while
// isDownloading and the chapter list ask for a minimum, so a course can be listed with no chapters
// to show.
TEST_F(DataStoreTrainingCachesTest, ProgressBelowTheThresholdStillListsTheCourse) {
    chapters_.upinsertChapterInfo(*chapter(7, 70));
    chapters_.upinsertChapterInfo(*chapter(8, 80));
    chapters_.upinsertChapterInfo(*chapter(3, 30));
    EXPECT_TRUE(chapters_.getAllDownloadingCourseId().empty());

    // 5 of 10000 is 0.0005: enough for the course list, too little for the other two.
    chapters_.updateChapterPercentage(7, 70, 0.0005, 5, 10000);
    EXPECT_FALSE(chapters_.isDownloading(7, 70));
    EXPECT_EQ(chapters_.getAllDownloadingCourseId(), std::vector<std::int32_t>{7});
    EXPECT_TRUE(chapters_.getDownloadingChapterDetailsByCourseId(7, context_).empty());

    chapters_.updateChapterPercentage(7, 70, 0.25, 2500, 10000);
    chapters_.updateChapterPercentage(3, 30, 0.5, 1, 2);
    EXPECT_TRUE(chapters_.isDownloading(7, 70));
    EXPECT_EQ(downloadState(70), (std::vector<double>{0.25, 0, 2500, 10000}));
    // Course 3 was stored and updated after 7 yet comes first, so the ids are returned in
    // ascending order.
    EXPECT_EQ(chapters_.getAllDownloadingCourseId(), (std::vector<std::int32_t>{3, 7}));
    // The wrong course for the chapter matches nothing.
    EXPECT_FALSE(chapters_.isDownloading(8, 70));
    // An update must match both course and chapter. Chapter 70 belongs to course 7, so this one
    // changes no row.
    chapters_.updateChapterPercentage(8, 70, 0.9, 9, 10);
    EXPECT_EQ(downloadState(70), (std::vector<double>{0.25, 0, 2500, 10000}));
}

// Completion moves a chapter from the downloading lists to the downloaded ones, and deleting takes
// it out of both.
TEST_F(DataStoreTrainingCachesTest, CompletedDownloadIsListedUntilTheChapterIsDeleted) {
    chapters_.upinsertChapterInfo(*chapter(7, 70));
    chapters_.upinsertChapterInfo(*chapter(7, 71));
    chapters_.updateChapterPercentage(7, 70, 0.6, 6, 10);
    chapters_.updateChapterDownloaded(7, 70, 1);
    EXPECT_TRUE(chapters_.isDownloaded(7, 70));
    EXPECT_FALSE(chapters_.isDownloading(7, 70));
    // Completing sets the percentage to 1 and the mark to 1 but leaves the sizes as last reported,
    // 6 of 10. Do not work out completion from the sizes.
    EXPECT_EQ(downloadState(70), (std::vector<double>{1, 1, 6, 10}));
    EXPECT_EQ(chapters_.getAllDownloadedCourseId(), std::vector<std::int32_t>{7});
    EXPECT_TRUE(chapters_.getAllDownloadingCourseId().empty());
    EXPECT_EQ(idsOf(chapters_.getAllDownloadedChapters(context_)), std::vector<int>{70});

    // The chapter comes first here, while the other calls take the course first. Both are plain
    // numbers, so a swap would compile and simply match no row.
    chapters_.deleteChapterWithChapter(70, 7);
    EXPECT_FALSE(chapters_.isDownloaded(7, 70));
    EXPECT_FALSE(chapters_.isDownloading(7, 70));
    EXPECT_TRUE(chapters_.getAllDownloadedCourseId().empty());
    EXPECT_EQ(downloadState(70), (std::vector<double>{0, 0, 0, 0}));
    // The row itself stays.
    EXPECT_EQ(idsOf(chapters_.getChapterDetailSetByCourseId(7, context_)),
              (std::vector<int>{71, 70}));

    chapters_.updateChapterPercentage(7, 71, 0.4, 4, 10);
    // Clears the same four columns as a delete, here for a download that was still in progress.
    chapters_.resetDownloadInfo(7, 71);
    EXPECT_EQ(downloadState(71), (std::vector<double>{0, 0, 0, 0}));
}

// Progress and completion have to come from the file, so the connection is closed and opened again
// halfway.
TEST_F(DataStoreTrainingCachesTest, DownloadStateSurvivesReopeningTheFile) {
    chapters_.upinsertChapterInfo(*chapter(7, 70));
    chapters_.upinsertChapterInfo(*chapter(7, 71));
    chapters_.upinsertChapterInfo(*chapter(9, 90));
    chapters_.updateChapterPercentage(7, 70, 0.42, 420, 1000);
    chapters_.updateChapterDownloaded(9, 90, 1);
    TpvDBConnection::closeDB();

    // Closed: progress reports and reads do nothing.
    chapters_.updateChapterPercentage(7, 71, 0.9, 9, 10);
    EXPECT_FALSE(chapters_.isDownloaded(9, 90));
    EXPECT_TRUE(chapters_.getAllDownloadedCourseId().empty());
    EXPECT_TRUE(chapters_.getChapterDetailSetByCourseId(7, context_).empty());

    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_TRUE(chapters_.isDownloading(7, 70));
    // The progress reported for chapter 71 while the file was closed is lost; it is not held back
    // and written later.
    EXPECT_FALSE(chapters_.isDownloading(7, 71));
    EXPECT_TRUE(chapters_.isDownloaded(9, 90));
    EXPECT_EQ(downloadState(70), (std::vector<double>{0.42, 0, 420, 1000}));
    EXPECT_EQ(chapters_.getAllDownloadingCourseId(), std::vector<std::int32_t>{7});
    EXPECT_EQ(chapters_.getAllDownloadedCourseId(), std::vector<std::int32_t>{9});

    auto downloading = chapters_.getDownloadingChapterDetailsByCourseId(7, context_);
    ASSERT_EQ(downloading.size(), 1u);
    // The entity holds the percentage as a float while the table holds a double, hence the float
    // comparison with 0.42f.
    EXPECT_FLOAT_EQ(downloading[0]->percentage(), 0.42f);
    EXPECT_EQ(downloading[0]->isDownloaded(), 0);
}

// Chapters are stored from context_ and read into other contexts or course objects, so what is
// checked has been through the table.
TEST_F(DataStoreTrainingCachesTest, ChapterRowsBecomeChapterEntitiesOfTheCourse) {
    auto first = chapter(7, 70);
    first->setChapterTitle(kQuotedChapter);
    first->setChapterCompletion(std::nullopt);
    first->setIsDelete(1);
    chapters_.upinsertChapterInfo(*first);
    chapters_.upinsertChapterInfo(*chapter(7, 72));
    chapters_.upinsertChapterInfo(*chapter(7, 71));
    chapters_.upinsertChapterInfo(*chapter(8, 80));
    chapters_.updateChapterDownloaded(7, 71, 1);
    chapters_.updateChapterPercentage(7, 72, 0.5, 5, 10);

    // A new context starts empty, so the count of 3 below proves that the reader made its objects
    // in the context it was given.
    auto fresh = platform::ManagedObjectContext::create();
    auto all = chapters_.getChapterDetailSetByCourseId(7, fresh);
    EXPECT_EQ(idsOf(all), (std::vector<int>{72, 71, 70}));
    EXPECT_EQ(tpvlib::TpvCoreDataUtils::objectCountsFromMOC(fresh, ChapterList::kEntityName,
                                                            std::nullopt),
              3u);
    // Order is by falling id, so index 2 is chapter 70, index 1 is 71 and index 0 is 72.
    const auto& read = all[2];
    EXPECT_EQ(read->courseID(), 7);
    EXPECT_EQ(read->chapterTitle(), kQuotedChapter);
    EXPECT_EQ(read->chapterFileURL(), "ftp://files/70.zip");
    // An unset completion is stored as such and does not come back as an empty text.
    EXPECT_EQ(read->chapterCompletion(), std::nullopt);
    EXPECT_EQ(read->isDelete(), 1);
    EXPECT_EQ(read->isDownloaded(), 0);
    EXPECT_EQ(all[1]->isDownloaded(), 1);
    // updateChapterDownloaded alone brought the percentage to 1; no progress was ever reported for
    // chapter 71.
    EXPECT_FLOAT_EQ(all[1]->percentage(), 1.0f);
    EXPECT_FLOAT_EQ(all[0]->percentage(), 0.5f);

    // A deleted chapter is left out of the downloaded chapters of every course.
    chapters_.updateChapterDownloaded(7, 70, 1);
    // Chapter 70 is marked deleted: the list over all courses drops it, while the list for one
    // course still has it. A caller that switches between the two has to allow for that.
    EXPECT_EQ(idsOf(chapters_.getAllDownloadedChapters(fresh)), std::vector<int>{71});
    EXPECT_EQ(idsOf(chapters_.getDownloadedChapterDetailsByCourseId(7, fresh)),
              (std::vector<int>{71, 70}));

    // Only the course id is set: the call finds the chapters by it and attaches them to the
    // object.
    auto detail = context_->insert<CourseDetailList>(CourseDetailList::kEntityName);
    detail->setTrainingCourseID(7);
    chapters_.updateCourseChapters(*detail, context_);
    EXPECT_EQ(idsOf(detail->chapterLists()), (std::vector<int>{72, 71, 70}));
    // Attaching also sets the link back from each chapter to its course.
    for (const auto& c : detail->chapterLists()) EXPECT_EQ(c->courseDetailList(), detail);

    // The same call in two narrower forms: 72 is half loaded, 71 and 70 are complete.
    auto downloading = context_->insert<CourseDetailList>(CourseDetailList::kEntityName);
    downloading->setTrainingCourseID(7);
    chapters_.updateDownloadingCourseChapters(*downloading, context_);
    EXPECT_EQ(idsOf(downloading->chapterLists()), std::vector<int>{72});
    auto downloaded = context_->insert<CourseDetailList>(CourseDetailList::kEntityName);
    downloaded->setTrainingCourseID(7);
    chapters_.updateDownloadedCourseChapters(*downloaded, context_);
    EXPECT_EQ(idsOf(downloaded->chapterLists()), (std::vector<int>{71, 70}));

    // With no context to make objects in, the result is empty although the course has rows.
    EXPECT_TRUE(chapters_.getChapterDetailSetByCourseId(7, nullptr).empty());
}

// A course can be marked as taken in two ways, when it is stored or later by updateCourseList, and
// a refresh that brings 0 must not undo either.
TEST_F(DataStoreTrainingCachesTest, TakenMarkSurvivesListRefreshes) {
    EXPECT_FALSE(courses_.isMyCourse(1, 100));
    // The second argument is the mark, the third the category. Course 1 is stored unmarked and
    // marked by updateCourseList below, course 2 is marked at once, and course 3 stays unmarked.
    courses_.upinsertCourse(*course(1, "Taken"), 0, 100);
    courses_.upinsertCourse(*course(2, "Untaken"), 1, 100);
    courses_.upinsertCourse(*course(3, "Other"), 0, 100);
    courses_.updateCourseList(1, 100);
    EXPECT_TRUE(courses_.isMyCourse(1, 100));
    EXPECT_TRUE(courses_.isMyCourse(2, 100));
    EXPECT_FALSE(courses_.isMyCourse(3, 100));
    // The mark belongs to the course in that category.
    EXPECT_FALSE(courses_.isMyCourse(1, 200));

    // A refresh that delivers the taken course without the mark keeps it.
    courses_.upinsertCourse(*course(1, "Taken, renamed"), 0, 100);
    // The refresh passed 0 as the mark, yet the stored 1 stays; the new name is taken over, as the
    // list read below shows.
    EXPECT_TRUE(courses_.isMyCourse(1, 100));
    courses_.setIsMyCourse(3, 1);
    EXPECT_FALSE(courses_.isMyCourse(3, 100));

    auto fresh = platform::ManagedObjectContext::create();
    // Only marked courses of the category come back, here 1 and 2 and not 3.
    auto mine = courses_.getMyCourseInMOC(fresh, 100);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->courseID(), 1);
    EXPECT_EQ(mine[0]->courseName(), "Taken, renamed");
    EXPECT_EQ(mine[0]->courseType(), 2);
    EXPECT_EQ(mine[0]->chapterNumber(), 1);
    EXPECT_EQ(mine[1]->courseID(), 2);
    // Every read makes new objects.
    courses_.getMyCourseInMOC(fresh, 100);
    // Two reads of two courses make four objects, so a caller that reads again into one context
    // collects duplicates.
    EXPECT_EQ(
        tpvlib::TpvCoreDataUtils::objectCountsFromMOC(fresh, CourseList::kEntityName, std::nullopt),
        4u);
    EXPECT_TRUE(courses_.getMyCourseInMOC(fresh, 200).empty());
}

// A course is found only when both its id and its category match; otherwise the result is null.
TEST_F(DataStoreTrainingCachesTest, CourseLookupByIdAndCategory) {
    courses_.upinsertCourse(*course(5, kQuotedChapter), 0, 100);
    auto found = courses_.getCourseByCourseId(5, context_, 100);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->courseName(), kQuotedChapter);
    EXPECT_EQ(found->chapterNumber(), 5);
    EXPECT_EQ(courses_.getCourseByCourseId(5, context_, 101), nullptr);
    EXPECT_EQ(courses_.getCourseByCourseId(6, context_, 100), nullptr);
    EXPECT_EQ(courses_.getCourseByCourseId(5, nullptr, 100), nullptr);
    // The course belongs to one category at a time: storing it under another moves it.
    courses_.upinsertCourse(*course(5, "moved"), 0, 101);
    // The second store changed the category in the existing row, so the old category no longer
    // finds the course.
    EXPECT_EQ(courses_.getCourseByCourseId(5, context_, 100), nullptr);
    ASSERT_TRUE(courses_.getCourseByCourseId(5, context_, 101));
}

// Covers the detail cache: storing, reading into an object the caller supplies, listing the taken
// courses, and what is returned once the file is closed.
TEST_F(DataStoreTrainingCachesTest, CourseDetailsReadBackAndNewestTime) {
    auto detail = context_->insert<CourseDetailList>(CourseDetailList::kEntityName);
    detail->setTrainingCourseID(7);
    detail->setTrainingCourseTitle(kQuotedChapter);
    detail->setTrainingCourseIntroduction("Intro");
    detail->setChapterNumber(3);
    detail->setCompletedChapterNumber(1);
    // Milliseconds at this size do not fit in 32 bits; a double holds them exactly, so the
    // equality checks below are sound.
    detail->setTimestamp(1386466867000.0);
    // 0 means that nothing is stored for the course; it is not an error.
    EXPECT_EQ(details_.getLatestCourseInfoTime(7), 0);
    // The second argument becomes the isMyCourse mark, read back as 1 below. Course 8 is stored
    // with 0 and so stays out of getMyCourse.
    details_.upinsertCourseInfo(*detail, 1);
    EXPECT_EQ(details_.getLatestCourseInfoTime(7), 1386466867000.0);
    EXPECT_EQ(details_.getLatestCourseInfoTime(8), 0);

    // Made without a context: the cache reads its values from the object and needs none.
    auto other = std::make_shared<CourseDetailList>();
    other->setTrainingCourseID(8);
    other->setTrainingCourseTitle("Not mine");
    other->setTimestamp(1);
    details_.upinsertCourseInfo(*other, 0);

    // A course not stored leaves the object as it was.
    auto missing = std::make_shared<CourseDetailList>();
    missing->setTrainingCourseTitle("kept");
    // Returns the very object it was given, whether or not a row was found. For an unknown id not
    // even the id is written, so trainingCourseID stays 0 and tells the caller that nothing was
    // read.
    CourseDetailList& same = details_.getCourseDetailByCourseId(99, *missing);
    EXPECT_EQ(&same, missing.get());
    EXPECT_EQ(missing->trainingCourseTitle(), "kept");
    EXPECT_EQ(missing->trainingCourseID(), 0);

    auto back = std::make_shared<CourseDetailList>();
    // updateCourseDetailList takes the id from the object itself, so it has to be set before the
    // call.
    back->setTrainingCourseID(7);
    details_.updateCourseDetailList(*back);
    EXPECT_EQ(back->trainingCourseTitle(), kQuotedChapter);
    EXPECT_EQ(back->trainingCourseIntroduction(), "Intro");
    EXPECT_EQ(back->chapterNumber(), 3);
    EXPECT_EQ(back->completedChapterNumber(), 1);
    EXPECT_EQ(back->timestamp(), 1386466867000.0);
    EXPECT_EQ(back->isMyCourse(), 1);
    EXPECT_EQ(back->isDelete(), 0);

    auto mine = details_.getMyCourse();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->trainingCourseID(), 7);
    // These objects belong to no context; they live only as long as the caller holds them.
    EXPECT_EQ(mine[0]->context(), nullptr);

    // With the file closed each reader falls back to its empty answer: no courses, time 0, not
    // taken. Callers cannot tell this from a course that was never stored.
    TpvDBConnection::closeDB();
    EXPECT_TRUE(details_.getMyCourse().empty());
    EXPECT_EQ(details_.getLatestCourseInfoTime(7), 0);
    EXPECT_FALSE(courses_.isMyCourse(1, 100));
}

}  // namespace
