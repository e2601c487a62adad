#pragma once
// CourseList: one course of a training category, from an element of a category's course list
// or a row of the course cache (through EntityInstance).

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class TrainingList;

class CourseList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "CourseList";

    DATASTORE_INT32_ATTRIBUTE(courseID, setCourseID)
    DATASTORE_TEXT_ATTRIBUTE(courseName, setCourseName)
    DATASTORE_INT32_ATTRIBUTE(courseType, setCourseType)
    DATASTORE_INT32_ATTRIBUTE(chapterNumber, setChapterNumber)

    std::shared_ptr<TrainingList> trainingList() const;
    void setTrainingList(const std::shared_ptr<TrainingList>& category);

    void updateData(const platform::Value& entry);
};

}  // namespace datastore
