#include "DataStore/Entity/TrainingList.h"

#include "DataStore/Entity/CourseList.h"

namespace datastore {

std::vector<std::shared_ptr<CourseList>> TrainingList::courseLists() const {
    return typedToMany<CourseList>("courseLists");
}

void TrainingList::addCourseListsObject(const std::shared_ptr<CourseList>& course) {
    addToManyWithInverse("courseLists", course, "trainingList");
}

void TrainingList::updateData(const platform::Value& entry) {
    fillInt("trainingCategoryID", entry, "trainingCategoryID");
    fillText("trainingCategoryName", entry, "trainingCategoryName");
    fillInt("courseNumber", entry, "courseNumber");
}

}  // namespace datastore
