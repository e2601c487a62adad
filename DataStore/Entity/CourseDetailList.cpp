#include "DataStore/Entity/CourseDetailList.h"

#include "DataStore/Entity/ChapterList.h"

namespace datastore {

std::vector<std::shared_ptr<ChapterList>> CourseDetailList::chapterLists() const {
    return typedToMany<ChapterList>("chapterLists");
}

void CourseDetailList::addChapterListsObject(const std::shared_ptr<ChapterList>& chapter) {
    addToManyWithInverse("chapterLists", chapter, "courseDetailList");
}

void CourseDetailList::updateData(const platform::Value& course, double timestamp) {
    fillInt("trainingCourseID", course, "trainingCourseID");
    fillText("trainingCourseTitle", course, "trainingCourseTitle");
    fillText("trainingCourseIntroduction", course, "trainingCourseIntroduction");
    fillInt("chapterNumber", course, "chapterNumber");
    fillInt("completedChapterNumber", course, "completedChapterNumber");
    setTimestamp(timestamp);
    fillInt("isDelete", course, "isDelete");
}

void CourseDetailList::updateDataWithObject(const CourseDetailList& other) {
    if (&other == this) return;
    copyAttributes(other, {"trainingCourseID", "trainingCourseTitle", "trainingCourseIntroduction",
                           "chapterNumber", "completedChapterNumber", "timestamp", "isDelete"});
}

}  // namespace datastore
