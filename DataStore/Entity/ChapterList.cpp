#include "DataStore/Entity/ChapterList.h"

#include "DataStore/Entity/CourseDetailList.h"

namespace datastore {

std::shared_ptr<CourseDetailList> ChapterList::courseDetailList() const {
    return typedToOne<CourseDetailList>("courseDetailList");
}

void ChapterList::setCourseDetailList(const std::shared_ptr<CourseDetailList>& course) {
    setToOneWithInverse("courseDetailList", course, "chapterLists");
}

void ChapterList::updateData(const platform::Value& entry, std::int32_t courseId) {
    fillInt("chapterID", entry, "chapterID");
    setCourseID(courseId);
    fillText("chapterTitle", entry, "chapterTitle");
    fillText("chapterFileURL", entry, "chapterFileURL");
    fillText("chapterCompletion", entry, "chapterCompletion");
}

void ChapterList::updateDataWithObject(const ChapterList& other) {
    if (&other == this) return;
    copyAttributes(other, {"chapterID", "courseID", "chapterTitle", "chapterFileURL",
                           "chapterCompletion", "percentage", "isDownloaded", "isDelete"});
    // A course of another context cannot be referred to from here.
    if (other.context() == context()) setCourseDetailList(other.courseDetailList());
}

}  // namespace datastore
