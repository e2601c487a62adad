#include "DataStore/Cache/ChapterListInfoCache.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/ChapterList.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "DataStore/Entity/EntityInstance.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

constexpr const char* kClearDownload =
    "UPDATE chapterListInfo SET percentage = 0.0, downloadedSize = 0.0 , fileSize = 0.0, "
    "isDownloaded = 0 where chapterId = ? and courseID = ?";

// A chapter new to the table starts as not downloaded. A chapter the server sends again keeps
// its download state (progress, completion and sizes) while it names the same package for the
// same course: the member's file is still that package. Another package starts it over.
constexpr const char* kUpsertChapter =
    "INSERT INTO chapterListInfo VALUES(?,?,?,?,?,?,?,?,?,?) ON CONFLICT(chapterID) DO UPDATE SET "
    "courseID = excluded.courseID, chapterTitle = excluded.chapterTitle, "
    "chapterFileURL = excluded.chapterFileURL, chapterCompletion = excluded.chapterCompletion, "
    "isDelete = excluded.isDelete, "
    "percentage = CASE WHEN chapterFileURL IS excluded.chapterFileURL AND "
    "courseID IS excluded.courseID THEN percentage ELSE excluded.percentage END, "
    "isDownloaded = CASE WHEN chapterFileURL IS excluded.chapterFileURL AND "
    "courseID IS excluded.courseID THEN isDownloaded ELSE 0 END, "
    "downloadedSize = CASE WHEN chapterFileURL IS excluded.chapterFileURL AND "
    "courseID IS excluded.courseID THEN downloadedSize ELSE 0.0 END, "
    "fileSize = CASE WHEN chapterFileURL IS excluded.chapterFileURL AND "
    "courseID IS excluded.courseID THEN fileSize ELSE 0.0 END";

// The whole part of a fraction, within the 32-bit range.
std::int32_t wholePart(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

std::vector<std::int32_t> courseIds(const char* sql) {
    std::vector<std::int32_t> ids;
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return ids;
    while (statement->step() == TpvStatement::kRow) ids.push_back(statement->getInt32(0));
    return ids;
}

}  // namespace

void ChapterListInfoCache::upinsertChapterInfo(const ChapterList& chapter) {
    cachequeries::run(kUpsertChapter, [&](TpvStatement& s) {
        s.bindInt32(chapter.chapterID(), 1);
        s.bindInt32(chapter.courseID(), 2);
        s.bindString(chapter.chapterTitle(), 3);
        s.bindString(chapter.chapterFileURL(), 4);
        s.bindString(chapter.chapterCompletion(), 5);
        s.bindInt32(wholePart(static_cast<float>(chapter.percentage())), 6);
        s.bindInt32(0, 7);
        s.bindInt32(chapter.isDelete(), 8);
        s.bindDouble(0.0, 9);
        s.bindDouble(0.0, 10);
    });
}

void ChapterListInfoCache::updateChapterDownloaded(std::int32_t courseId, std::int32_t chapterId,
                                                   std::int32_t isDownloaded) {
    cachequeries::run(
        "update chapterListInfo set isDownloaded = ?,percentage = 1.0  where chapterId = ? and "
        "courseID = ?",
        [&](TpvStatement& s) {
            s.bindInt32(isDownloaded, 1);
            s.bindInt32(chapterId, 2);
            s.bindInt32(courseId, 3);
        });
}

void ChapterListInfoCache::updateChapterPercentage(std::int32_t courseId, std::int32_t chapterId,
                                                   double percentage, double fileDownloadedSize,
                                                   double fileSize) {
    cachequeries::run(
        "update chapterListInfo set percentage = ?, downloadedSize = ? , fileSize = ? where "
        "chapterId = ? and courseID = ?",
        [&](TpvStatement& s) {
            s.bindDouble(percentage, 1);
            s.bindDouble(fileDownloadedSize, 2);
            s.bindDouble(fileSize, 3);
            s.bindInt32(chapterId, 4);
            s.bindInt32(courseId, 5);
        });
}

void ChapterListInfoCache::deleteChapterWithChapter(std::int32_t chapterId, std::int32_t courseId) {
    cachequeries::run(kClearDownload, [&](TpvStatement& s) {
        s.bindInt32(chapterId, 1);
        s.bindInt32(courseId, 2);
    });
}

void ChapterListInfoCache::resetDownloadInfo(std::int32_t courseId, std::int32_t chapterId) {
    deleteChapterWithChapter(chapterId, courseId);
}

bool ChapterListInfoCache::isDownloading(std::int32_t courseId, std::int32_t chapterId) {
    return cachequeries::hasRow(
        "SELECT * FROM chapterListInfo WHERE courseID=? AND chapterID = ? AND isDownloaded = 0 "
        "AND percentage > 0.001",
        [&](TpvStatement& s) {
            s.bindInt32(courseId, 1);
            s.bindInt32(chapterId, 2);
        });
}

bool ChapterListInfoCache::isDownloaded(std::int32_t courseId, std::int32_t chapterId) {
    return cachequeries::hasRow(
        "SELECT * FROM chapterListInfo WHERE courseID=? AND chapterID = ? AND isDownloaded = 1",
        [&](TpvStatement& s) {
            s.bindInt32(courseId, 1);
            s.bindInt32(chapterId, 2);
        });
}

std::vector<std::int32_t> ChapterListInfoCache::getAllDownloadingCourseId() {
    return courseIds(
        "SELECT courseID FROM chapterListInfo WHERE isDownloaded = 0 AND isDelete = 0 and "
        "percentage > 0 GROUP BY courseID ORDER BY courseID");
}

std::vector<std::int32_t> ChapterListInfoCache::getAllDownloadedCourseId() {
    return courseIds(
        "SELECT courseID FROM chapterListInfo WHERE isDownloaded = 1 AND isDelete = 0 GROUP BY "
        "courseID ORDER BY courseID");
}

namespace {

std::vector<std::shared_ptr<ChapterList>> readChapters(ChapterListInfoCache& cache, const char* sql,
                                                       const std::int32_t* course,
                                                       const ChapterListInfoCache::Context& moc) {
    std::vector<std::shared_ptr<ChapterList>> chapters;
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return chapters;
    if (course) statement->bindInt32(*course, 1);
    while (statement->step() == TpvStatement::kRow) {
        if (auto chapter = cache.parseChapterList(*statement, moc)) {
            chapters.push_back(std::move(chapter));
        }
    }
    return chapters;
}

}  // namespace

std::vector<std::shared_ptr<ChapterList>> ChapterListInfoCache::getAllDownloadedChapters(
    const Context& moc) {
    return readChapters(*this,
                        "select * from chapterListInfo where isDownloaded = 1 and isDelete = 0",
                        nullptr, moc);
}

std::vector<std::shared_ptr<ChapterList>> ChapterListInfoCache::getChapterDetailSetByCourseId(
    std::int32_t courseId, const Context& moc) {
    return readChapters(*this,
                        "select * from chapterListInfo where courseID=? order by chapterID DESC",
                        &courseId, moc);
}

std::vector<std::shared_ptr<ChapterList>>
ChapterListInfoCache::getDownloadingChapterDetailsByCourseId(std::int32_t courseId,
                                                             const Context& moc) {
    return readChapters(*this,
                        "select * from chapterListInfo where courseID=? and isDownloaded = 0 and "
                        "percentage > 0.001 order by chapterID DESC",
                        &courseId, moc);
}

std::vector<std::shared_ptr<ChapterList>>
ChapterListInfoCache::getDownloadedChapterDetailsByCourseId(std::int32_t courseId,
                                                            const Context& moc) {
    return readChapters(*this,
                        "select * from chapterListInfo where courseID=? and isDownloaded = 1 "
                        "order by chapterID DESC",
                        &courseId, moc);
}

void ChapterListInfoCache::updateCourseChapters(CourseDetailList& course, const Context& moc) {
    for (auto& chapter : getChapterDetailSetByCourseId(course.trainingCourseID(), moc)) {
        course.addChapterListsObject(chapter);
    }
}

void ChapterListInfoCache::updateDownloadingCourseChapters(CourseDetailList& course,
                                                           const Context& moc) {
    for (auto& chapter : getDownloadingChapterDetailsByCourseId(course.trainingCourseID(), moc)) {
        course.addChapterListsObject(chapter);
    }
}

void ChapterListInfoCache::updateDownloadedCourseChapters(CourseDetailList& course,
                                                          const Context& moc) {
    for (auto& chapter : getDownloadedChapterDetailsByCourseId(course.trainingCourseID(), moc)) {
        course.addChapterListsObject(chapter);
    }
}

std::shared_ptr<ChapterList> ChapterListInfoCache::parseChapterList(const TpvStatement& row,
                                                                    const Context& moc) {
    auto chapter = EntityInstance::getChapterListEntity(moc);
    if (!chapter) return nullptr;
    chapter->setChapterID(row.getInt32(0));
    chapter->setCourseID(row.getInt32(1));
    chapter->setChapterTitle(row.getString(2));
    chapter->setChapterFileURL(row.getString(3));
    chapter->setChapterCompletion(row.getString(4));
    // The percentage is read through its text, as a float, as the download screens expect.
    float percentage = 0.0f;
    if (auto text = row.getString(5)) {
        std::from_chars(text->data(), text->data() + text->size(), percentage);
    }
    chapter->setPercentage(percentage);
    chapter->setIsDownloaded(row.getInt32(6));
    chapter->setIsDelete(row.getInt32(7));
    return chapter;
}

}  // namespace datastore
