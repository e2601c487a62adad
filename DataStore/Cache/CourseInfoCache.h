#pragma once
// CourseInfoCache: the course details in courseInfo, keyed by trainingCourseID, with the reply
// time each was delivered with and whether the member has taken the course. Main thread only;
// failures leave the table as it was, reads give 0 or nothing.

#include <cstdint>
#include <memory>
#include <vector>

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class CourseDetailList;

class CourseInfoCache {
  public:
    // The course's row with the taken flag; its chapters are stored by the chapter cache.
    void upinsertCourseInfo(const CourseDetailList& course, std::int32_t isMyCourse);
    // The reply time stored for the course, 0 when it is not stored.
    double getLatestCourseInfoTime(std::int32_t courseId);
    // Fills course from the stored row of courseId; leaves it as it is when there is none.
    // Returns course.
    CourseDetailList& getCourseDetailByCourseId(std::int32_t courseId, CourseDetailList& course);
    // getCourseDetailByCourseId with the course's own id.
    void updateCourseDetailList(CourseDetailList& course);
    // Fills course from a courseInfo row and returns it.
    static CourseDetailList& parseCourseDetail(const tpvlib::TpvStatement& row,
                                               CourseDetailList& course);
    // A new course object, in no context, from a courseInfo row.
    static std::shared_ptr<CourseDetailList> parseCourseDetail(const tpvlib::TpvStatement& row);
    // The taken courses, ascending by id, as new objects in no context.
    std::vector<std::shared_ptr<CourseDetailList>> getMyCourse();
};

}  // namespace datastore
