#pragma once
// ChapterList: one chapter of a course, from an element of the course's chapter list, from the
// chapter cache (through EntityInstance), or copied from another chapter object. Found again
// by chapterID. percentage (0 to 1 of the file received), isDownloaded and isDelete are the
// chapter's download state, which replies do not carry; index is the chapter's position in the
// reply, set by the parser.

#include <memory>

#include "DataStore/Entity/EntityObject.h"

namespace datastore {

class CourseDetailList;

class ChapterList : public EntityObject {
  public:
    static constexpr const char* kEntityName = "ChapterList";

    DATASTORE_INT32_ATTRIBUTE(chapterID, setChapterID)
    DATASTORE_INT32_ATTRIBUTE(courseID, setCourseID)
    DATASTORE_TEXT_ATTRIBUTE(chapterTitle, setChapterTitle)
    DATASTORE_TEXT_ATTRIBUTE(chapterFileURL, setChapterFileURL)
    DATASTORE_TEXT_ATTRIBUTE(chapterCompletion, setChapterCompletion)
    DATASTORE_DOUBLE_ATTRIBUTE(percentage, setPercentage)
    DATASTORE_INT32_ATTRIBUTE(isDownloaded, setIsDownloaded)
    DATASTORE_INT32_ATTRIBUTE(isDelete, setIsDelete)
    DATASTORE_INT32_ATTRIBUTE(index, setIndex)

    // The course whose chapterLists holds the chapter.
    std::shared_ptr<CourseDetailList> courseDetailList() const;
    void setCourseDetailList(const std::shared_ptr<CourseDetailList>& course);

    // The chapter's fields from its entry, under the given course id; the download state, the
    // index and the course relationship are left alone.
    void updateData(const platform::Value& entry, std::int32_t courseId);
    // Copies every field but index, and the other chapter's course when both chapters are in
    // one context. Copying a chapter onto itself changes nothing.
    void updateDataWithObject(const ChapterList& other);
};

}  // namespace datastore
