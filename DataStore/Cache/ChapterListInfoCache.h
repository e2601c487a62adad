#pragma once
// ChapterListInfoCache: the chapters of the training courses in chapterListInfo, keyed by
// chapterID, with their download state: percentage (0 to 1 of the file received), isDownloaded
// (1 once complete) and the received and total sizes in bytes. A chapter is downloading while it
// is not complete and its percentage is above 0.001 (above 0 for the list of courses), and
// downloaded when complete.
//
// Storing a chapter from a reply keeps its download state while the chapter names the same
// package as before (the member's file is that package); a new chapter, or one whose package
// changed, starts as not downloaded. A chapter whose file has gone is reset by the screen that
// finds it gone (resetDownloadInfo).
//
// The list reads build new chapter objects in the given context from the rows, through
// EntityInstance; none is looked up first. Main thread only (the download progress arrives
// on the main queue); failures leave the table as it was, reads give NO or empty lists.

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

class ChapterList;
class CourseDetailList;

class ChapterListInfoCache {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // The chapter's row: its percentage as a whole number (so 1 only for a complete chapter),
    // not downloaded, both sizes 0; a row already there for the same package keeps its
    // download state.
    void upinsertChapterInfo(const ChapterList& chapter);
    // Sets the complete flag and the percentage to 1.
    void updateChapterDownloaded(std::int32_t courseId, std::int32_t chapterId,
                                 std::int32_t isDownloaded);
    void updateChapterPercentage(std::int32_t courseId, std::int32_t chapterId, double percentage,
                                 double fileDownloadedSize, double fileSize);
    // Clears the chapter's download state; the row stays and the caller removes the file.
    void deleteChapterWithChapter(std::int32_t chapterId, std::int32_t courseId);
    // The same clearing, for a chapter whose file has gone.
    void resetDownloadInfo(std::int32_t courseId, std::int32_t chapterId);

    bool isDownloading(std::int32_t courseId, std::int32_t chapterId);
    bool isDownloaded(std::int32_t courseId, std::int32_t chapterId);

    // Course ids, each once, ascending, of the live chapters being downloaded (any progress) or
    // downloaded.
    std::vector<std::int32_t> getAllDownloadingCourseId();
    std::vector<std::int32_t> getAllDownloadedCourseId();

    std::vector<std::shared_ptr<ChapterList>> getAllDownloadedChapters(const Context& moc);
    // A course's chapters, newest chapter id first: all of them, the downloading ones, the
    // downloaded ones.
    std::vector<std::shared_ptr<ChapterList>> getChapterDetailSetByCourseId(std::int32_t courseId,
                                                                            const Context& moc);
    std::vector<std::shared_ptr<ChapterList>> getDownloadingChapterDetailsByCourseId(
        std::int32_t courseId, const Context& moc);
    std::vector<std::shared_ptr<ChapterList>> getDownloadedChapterDetailsByCourseId(
        std::int32_t courseId, const Context& moc);

    // Adds the course's chapters of the matching read to the course, in the read's order.
    void updateCourseChapters(CourseDetailList& course, const Context& moc);
    void updateDownloadingCourseChapters(CourseDetailList& course, const Context& moc);
    void updateDownloadedCourseChapters(CourseDetailList& course, const Context& moc);

    // A new chapter in the context from a chapterListInfo row (the sizes are not read);
    // nullptr for a null context.
    std::shared_ptr<ChapterList> parseChapterList(const tpvlib::TpvStatement& row,
                                                  const Context& moc);
};

}  // namespace datastore
