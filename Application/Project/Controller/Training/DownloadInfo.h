#pragma once
// DownloadInfo: what a chapter row knows of one chapter download when it asks the download
// manager for its transfer: the course and the chapter, the key of the download (the chapter's
// local file path), the remote file as FTP URL text, the local path and the FTP login.

#include <memory>
#include <optional>
#include <string>

namespace datastore {
class ChapterList;
class CourseDetailList;
}  // namespace datastore

namespace training {

struct DownloadInfo {
    std::shared_ptr<datastore::CourseDetailList> courseDetail;
    std::shared_ptr<datastore::ChapterList> chapterList;
    std::string uniqueKey;
    std::string downloadPath;
    std::string localPath;
    std::optional<std::string> userName;
    std::optional<std::string> password;
};

}  // namespace training
