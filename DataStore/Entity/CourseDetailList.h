#pragma once
// CourseDetailList: one course with its chapters, from the "course" of the course-chapter
// reply, from the course cache, or copied from another course object. Found again by
// trainingCourseID. timestamp is the reply's server time; isMyCourse is only set from the
// cache. The chapters are kept in the order they were added.

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class ChapterList;

class CourseDetailList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "CourseDetailList";

    DATASTORE_INT32_ATTRIBUTE(trainingCourseID, setTrainingCourseID)
    DATASTORE_TEXT_ATTRIBUTE(trainingCourseTitle, setTrainingCourseTitle)
    DATASTORE_TEXT_ATTRIBUTE(trainingCourseIntroduction, setTrainingCourseIntroduction)
    DATASTORE_INT32_ATTRIBUTE(chapterNumber, setChapterNumber)
    DATASTORE_INT32_ATTRIBUTE(completedChapterNumber, setCompletedChapterNumber)
    DATASTORE_DOUBLE_ATTRIBUTE(timestamp, setTimestamp)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)
    DATASTORE_INT32_ATTRIBUTE(isMyCourse, setIsMyCourse)

    std::vector<std::shared_ptr<ChapterList>> chapterLists() const;
    void addChapterListsObject(const std::shared_ptr<ChapterList>& chapter);

    // The course's fields from the reply's "course", with the reply's timestamp; isMyCourse
    // and the chapters are left alone.
    void updateData(const platform::Value& course, double timestamp);
    // Copies every field but isMyCourse and the chapters.
    void updateDataWithObject(const CourseDetailList& other);
};

}  // namespace datastore
