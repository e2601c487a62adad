#pragma once
// CourseListCache: the courses of each training category in courseListInfo, keyed by courseID,
// with whether the member has taken them. A taken course stays taken when a later list
// delivers it without the mark. The reads build new course objects in the given context from
// the rows, through EntityInstance; none is looked up first. Main thread only; failures leave
// the table as it was, reads give NO, nullptr or empty lists.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ManagedObjectContext;
}

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class CourseList;

class CourseListCache {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // The course's row in the category, taken when the flag says so or the stored row already
    // does.
    void upinsertCourse(const CourseList& course, std::int32_t isMyCourse, std::int32_t categoryID);
    // Whether the stored row of the course in the category is marked taken; NO when not stored.
    bool isMyCourse(std::int32_t courseId, std::int32_t categoryId);
    // Marks the course taken in the category.
    void updateCourseList(std::int32_t courseId, std::int32_t categoryId);
    // The category's taken courses, ascending by id.
    std::vector<std::shared_ptr<CourseList>> getMyCourseInMOC(const Context& moc,
                                                              std::int32_t categoryId);
    // The course of the category, nullptr when not stored.
    std::shared_ptr<CourseList> getCourseByCourseId(std::int32_t courseId, const Context& moc,
                                                    std::int32_t categoryId);
    // A new course in the context from a courseListInfo row; nullptr for a null context.
    std::shared_ptr<CourseList> parserCourse(const tpvlib::TpvStatement& row, const Context& moc);
    // Kept for callers that still call it; the mark is set through updateCourseList.
    void setIsMyCourse(std::int32_t courseId, std::int32_t isMycourse);
};

}  // namespace datastore
