#include "DataStore/Entity/CourseList.h"

#include "DataStore/Entity/TrainingList.h"

namespace datastore {

std::shared_ptr<TrainingList> CourseList::trainingList() const {
    return typedToOne<TrainingList>("trainingList");
}

void CourseList::setTrainingList(const std::shared_ptr<TrainingList>& category) {
    setToOneWithInverse("trainingList", category, "courseLists");
}

void CourseList::updateData(const platform::Value& entry) {
    fillInt("courseID", entry, "courseID");
    fillText("courseName", entry, "courseName");
    fillInt("courseType", entry, "courseType");
    fillInt("chapterNumber", entry, "chapterNumber");
}

}  // namespace datastore
