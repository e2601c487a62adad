#include "DataStore/Cache/CourseInfoCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/CourseDetailList.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void CourseInfoCache::upinsertCourseInfo(const CourseDetailList& course, std::int32_t isMyCourse) {
    cachequeries::run("INSERT OR REPLACE INTO courseInfo VALUES(?,?,?,?,?,?,?,?)",
                      [&](TpvStatement& s) {
                          s.bindInt32(course.trainingCourseID(), 1);
                          s.bindString(course.trainingCourseTitle(), 2);
                          s.bindString(course.trainingCourseIntroduction(), 3);
                          s.bindInt32(course.chapterNumber(), 4);
                          s.bindInt32(course.completedChapterNumber(), 5);
                          s.bindDouble(course.timestamp(), 6);
                          s.bindInt32(isMyCourse, 7);
                          s.bindInt32(course.isDelete(), 8);
                      });
}

double CourseInfoCache::getLatestCourseInfoTime(std::int32_t courseId) {
    return cachequeries::firstDouble(
        "select timestamp from courseInfo where trainingCourseId = ? order by timestamp desc "
        "limit 1",
        [&](TpvStatement& s) { s.bindInt32(courseId, 1); });
}

CourseDetailList& CourseInfoCache::getCourseDetailByCourseId(std::int32_t courseId,
                                                             CourseDetailList& course) {
    auto statement =
        TpvDBConnection::statementWithQuery("select * from courseInfo where trainingCourseID = ?");
    if (!statement) return course;
    statement->bindInt32(courseId, 1);
    if (statement->step() == TpvStatement::kRow) parseCourseDetail(*statement, course);
    return course;
}

void CourseInfoCache::updateCourseDetailList(CourseDetailList& course) {
    getCourseDetailByCourseId(course.trainingCourseID(), course);
}

CourseDetailList& CourseInfoCache::parseCourseDetail(const TpvStatement& row,
                                                     CourseDetailList& course) {
    course.setTrainingCourseID(row.getInt32(0));
    course.setTrainingCourseTitle(row.getString(1));
    course.setTrainingCourseIntroduction(row.getString(2));
    course.setChapterNumber(row.getInt32(3));
    course.setCompletedChapterNumber(row.getInt32(4));
    course.setTimestamp(row.getDouble(5));
    course.setIsMyCourse(row.getInt32(6));
    course.setIsDelete(row.getInt32(7));
    return course;
}

std::shared_ptr<CourseDetailList> CourseInfoCache::parseCourseDetail(const TpvStatement& row) {
    auto course = std::make_shared<CourseDetailList>();
    parseCourseDetail(row, *course);
    return course;
}

std::vector<std::shared_ptr<CourseDetailList>> CourseInfoCache::getMyCourse() {
    std::vector<std::shared_ptr<CourseDetailList>> courses;
    auto statement = TpvDBConnection::statementWithQuery(
        "SELECT * FROM courseInfo WHERE isMyCourse = 1 ORDER BY trainingCourseID ASC");
    if (!statement) return courses;
    while (statement->step() == TpvStatement::kRow) {
        courses.push_back(parseCourseDetail(*statement));
    }
    return courses;
}

}  // namespace datastore
