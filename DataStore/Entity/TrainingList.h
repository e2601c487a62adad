#pragma once
// TrainingList: one training category with its courses, from an entry of the category-course
// reply. Found again by trainingCategoryID; its courses are added by the reply parser when the
// category is new and are kept in the reply's order.

#include <memory>
#include <vector>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class CourseList;

class TrainingList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "TrainingList";

    DATASTORE_INT32_ATTRIBUTE(trainingCategoryID, setTrainingCategoryID)
    DATASTORE_TEXT_ATTRIBUTE(trainingCategoryName, setTrainingCategoryName)
    DATASTORE_INT32_ATTRIBUTE(courseNumber, setCourseNumber)

    std::vector<std::shared_ptr<CourseList>> courseLists() const;
    void addCourseListsObject(const std::shared_ptr<CourseList>& course);

    // The category's own fields (int "trainingCategoryID", text "trainingCategoryName", int
    // "courseNumber"); the courses under "courseList" are left to the parser.
    void updateData(const platform::Value& entry);
};

}  // namespace datastore
