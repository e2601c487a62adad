#pragma once
// The sandbox's training sample data: two course categories with their courses, the chapters
// of the sample courses (one zip package, one video, both on the sandbox's FTP server), the
// training home's picture wall and two recommended books (one a zip package on the FTP
// server, one a web page). addTrainingSamples() writes the packages into the FTP folder and
// routes the replies on the application server.

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing {

class HttpStandInServer;

struct TrainingSamples {
    // The course whose chapters are the zip package and the video.
    static constexpr std::int32_t kSalesCourseID = 101;
    static constexpr std::int32_t kZipChapterID = 1011;
    static constexpr std::int32_t kVideoChapterID = 1012;
    static constexpr const char* kSalesCourseName = "销售入门";
    static constexpr const char* kZipChapterTitle = "第一章 认识你的客户";
    static constexpr const char* kVideoChapterTitle = "第二章 开场示范（视频）";
    // The heading of the zip chapter's study page.
    static constexpr const char* kZipChapterHeading = "认识你的客户";
};

// ftpBase: the FTP server's address for anonymous logins ("ftp://127.0.0.1:<port>"). False
// when a package could not be written.
bool addTrainingSamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder,
                        const std::string& ftpBase);

// The training home's picture wall (asked for with ImageType 3) and the recommended books
// (informationType 4) as JSON replies, for a route that answers other kinds on the same path.
std::string trainingWallReply(HttpStandInServer& http);
std::string trainingBooksReply(HttpStandInServer& http, const std::string& ftpBase);

}  // namespace testing
