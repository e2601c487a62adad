#include "DataStore/Cache/CourseListCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/CourseList.h"
#include "DataStore/Entity/EntityInstance.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void CourseListCache::upinsertCourse(const CourseList& course, std::int32_t isMyCourseFlag,
                                     std::int32_t categoryID) {
    const bool taken = isMyCourse(course.courseID(), categoryID);
    cachequeries::run(
        "REPLACE INTO courseListInfo(courseID, courseTitle, courseType, chapterNumber, "
        "isMyCourse, categoryID) VALUES(?,?,?,?,?,?)",
        [&](TpvStatement& s) {
            s.bindInt32(course.courseID(), 1);
            s.bindString(course.courseName(), 2);
            s.bindInt32(course.courseType(), 3);
            s.bindInt32(course.chapterNumber(), 4);
            s.bindInt32(taken ? 1 : isMyCourseFlag, 5);
            s.bindInt32(categoryID, 6);
        });
}

bool CourseListCache::isMyCourse(std::int32_t courseId, std::int32_t categoryId) {
    auto statement = TpvDBConnection::statementWithQuery(
        "SELECT * FROM courseListInfo WHERE courseID = ? AND categoryID = ?");
    if (!statement) return false;
    statement->bindInt32(courseId, 1);
    statement->bindInt32(categoryId, 2);
    bool taken = false;
    while (statement->step() == TpvStatement::kRow) taken = statement->getInt32(4) == 1;
    return taken;
}

void CourseListCache::updateCourseList(std::int32_t courseId, std::int32_t categoryId) {
    cachequeries::run(
        "UPDATE courseListInfo SET isMyCourse = 1 WHERE courseID = ? AND  categoryID = ?",
        [&](TpvStatement& s) {
            s.bindInt32(courseId, 1);
            s.bindInt32(categoryId, 2);
        });
}

std::vector<std::shared_ptr<CourseList>> CourseListCache::getMyCourseInMOC(
    const Context& moc, std::int32_t categoryId) {
    std::vector<std::shared_ptr<CourseList>> courses;
    auto statement = TpvDBConnection::statementWithQuery(
        "SELECT * FROM courseListInfo WHERE categoryID = ? AND isMyCourse = 1 ORDER BY courseID "
        "ASC");
    if (!statement) return courses;
    statement->bindInt32(categoryId, 1);
    while (statement->step() == TpvStatement::kRow) {
        if (auto course = parserCourse(*statement, moc)) courses.push_back(std::move(course));
    }
    return courses;
}

std::shared_ptr<CourseList> CourseListCache::getCourseByCourseId(std::int32_t courseId,
                                                                 const Context& moc,
                                                                 std::int32_t categoryId) {
    auto statement = TpvDBConnection::statementWithQuery(
        "SELECT * FROM courseListInfo WHERE courseID = ? AND categoryID = ?");
    if (!statement) return nullptr;
    statement->bindInt32(courseId, 1);
    statement->bindInt32(categoryId, 2);
    std::shared_ptr<CourseList> course;
    // The key is the course alone, so at most one row comes back; the last one wins regardless.
    while (statement->step() == TpvStatement::kRow) course = parserCourse(*statement, moc);
    return course;
}

std::shared_ptr<CourseList> CourseListCache::parserCourse(const TpvStatement& row,
                                                          const Context& moc) {
    auto course = EntityInstance::getCourseEntity(moc);
    if (!course) return nullptr;
    course->setCourseID(row.getInt32(0));
    course->setCourseName(row.getString(1));
    course->setCourseType(row.getInt32(2));
    course->setChapterNumber(row.getInt32(3));
    return course;
}

void CourseListCache::setIsMyCourse(std::int32_t /*courseId*/, std::int32_t /*isMycourse*/) {}

}  // namespace datastore
