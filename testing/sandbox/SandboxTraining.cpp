/*
 * Keeps the training catalogue in two function-local tables and turns it into files on disk and
 * JSON replies. addTrainingSamples() writes the packages, then routes replies that are built once
 * at that moment; only the chapter lookup works per request. The wall and book builders can also
 * be called alone and return finished JSON text. Names tie the parts together: a path in the
 * tables must match a file writePackages() creates, and a picture name in a reply must match one
 * routed at the end.
 */
#include "testing/sandbox/SandboxTraining.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/archive/ZipArchive.h"
#include "platform/foundation/Value.h"
#include "testing/HttpStandInServer.h"
#include "testing/sandbox/SandboxPage.h"

using platform::Value;

namespace testing {

namespace {

using Reply = HttpStandInServer::Reply;

// When the sample data were last changed, in milliseconds since 1970.
constexpr std::int64_t kSamplesTime = 1767225600000;

struct Chapter {
    std::int32_t id;
    std::string title;
    // Appended to ftpBase after one more "\", so it must not start with a separator.
    // writePackages() has to create the same path: "training\c1011.zip" here is folder /
    // "training" / "c1011.zip" there.
    std::string file;  // under the FTP folder, "\"-separated as the server writes it
};

struct Course {
    std::int32_t id;
    std::string name;
    int type;  // 1 document, 2 video
    std::string introduction;
    // May be empty. Course 102 has none, so its chapterNumber is 0 in the course list and in the
    // chapter reply alike.
    std::vector<Chapter> chapters;
};

struct Category {
    std::int32_t id;
    std::string name;
    std::vector<Course> courses;
};

// Built on the first call and shared by reference from then on. Table order is reply order. Course
// ids must be unique across all categories, because the chapter lookup goes by id alone and stops
// at the first match.
const std::vector<Category>& categories() {
    static const std::vector<Category> list = {
        {1,
         "销售技巧",
         {{TrainingSamples::kSalesCourseID,
           TrainingSamples::kSalesCourseName,
           1,
           "从客户需求出发，掌握开场、提问与成交的基本方法。",
           {{TrainingSamples::kZipChapterID, TrainingSamples::kZipChapterTitle,
             "training\\c1011.zip"},
            {TrainingSamples::kVideoChapterID, TrainingSamples::kVideoChapterTitle,
             "training\\v1012.mp4"}}},
          {102, "电话回访", 1, "回访的时机、话术与记录。", {}}}},
        {2,
         "产品知识",
         {{201, "会员服务总览", 1, "佩尔玛会员服务的组成与办理流程。", {}},
          {202, "新品介绍", 2, "本季新品的卖点讲解。", {}}}},
    };
    return list;
}

struct Book {
    std::int32_t id;
    std::string title, category, reason;
    // An empty package makes trainingBooksReply() link to /books/b<id>.html, so such a book needs
    // a route of that name, as book 2 has.
    std::string package;  // a zip on the FTP server, or "" for the web page
};

// The list must not be empty: trainingWallReply() takes books()[0]. It pairs that entry with the
// fixed picture name "book1", so putting another book first means changing the name there too.
const std::vector<Book>& books() {
    static const std::vector<Book> list = {
        {1, "高效能人士的七个习惯", "个人成长", "把重要的事放在第一位，适合每一位新同事。",
         "books\\b1.zip"},
        {2, "影响力", "销售与沟通", "理解说服背后的心理规律。", ""},
    };
    return list;
}

// The code is the string "200", not a number, and the timestamp is the fixed sample time, so equal
// content gives an equal reply on every run.
Value reply(Value content) {
    return Value::dictionary(
        {{"code", "200"}, {"description", ""}, {"timestamp", kSamplesTime}, {"content", content}});
}

platform::Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string page(const std::string& title, const std::string& body) {
    return sandboxPageHead(title) + "<link rel=\"stylesheet\" href=\"style.css\"></head><body><h1>" + title +
           "</h1>" + body + "</body></html>";
}

const char* kStyle = "body{font-family:sans-serif;margin:12px;color:#333}h1{font-size:20px}";

// Makes the two zips and copies the video, trying each step even when an earlier one failed.
// Folders that already exist are no error, and an older video is overwritten, so it can run again
// on the same folder.
bool writePackages(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder / "training", error);
    std::filesystem::create_directories(folder / "books", error);
    using Entry = platform::ZipArchive::Entry;
    bool ok = platform::ZipArchive::create(
        (folder / "training" / "c1011.zip").string(),
        {Entry::fromBytes("c1011.html",
                          bytesOf(page(TrainingSamples::kZipChapterHeading,
                                       "<p>好的销售从倾听开始：先问清客户的需要，再介绍产品。</p>"
                                       "<ol><li>了解客户的行业</li><li>确认决策人</li>"
                                       "<li>记录客户的关注点</li></ol>"))),
         Entry::fromBytes("style.css", bytesOf(kStyle))});
    // create() stands left of && so that the book package is written even if the chapter package
    // failed; with ok first, the short circuit would skip it.
    ok = platform::ZipArchive::create(
             (folder / "books" / "b1.zip").string(),
             {Entry::fromBytes("b1.html", bytesOf(page("高效能人士的七个习惯",
                                                       "<p>积极主动、以终为始、要事第一。</p>"))),
              Entry::fromBytes("style.css", bytesOf(kStyle))}) &&
         ok;
    // The video chapter: the sample video the build makes from GStreamer's test sources
    // (colour bars, a bouncing ball, a tone; H.264 and AAC in MP4).
    std::filesystem::copy_file(PELMAR_SANDBOX_VIDEO, folder / "training" / "v1012.mp4",
                               std::filesystem::copy_options::overwrite_existing, error);
    // error holds the copy's outcome alone, since each filesystem call sets or clears it afresh. A
    // folder that could not be made still counts, because writing the files inside it then fails.
    return ok && !error;
}

std::string pictureURL(HttpStandInServer& http, const std::string& name) {
    return http.url("/images/training/" + name + ".png");
}

}  // namespace

// param4 and the end of param5 must agree with the entry: the first book has 1 and "3/1/1", the
// sales course has 2 and "3/2/101", where the last part repeats the id in param1.
std::string trainingWallReply(HttpStandInServer& http) {
    // The picture wall: the first book, then the sales course (sub-module 2: category 1).
    Value wall = Value::array(
        {Value::dictionary({{"param1", books()[0].id},
                            {"param2", pictureURL(http, "book1")},
                            {"param3", "本月推荐：" + books()[0].title},
                            {"param4", 1},
                            {"param5", "3/1/" + std::to_string(books()[0].id)}}),
         Value::dictionary(
             {{"param1", TrainingSamples::kSalesCourseID},
              {"param2", pictureURL(http, "course101")},
              {"param3", std::string("新课上线：") + TrainingSamples::kSalesCourseName},
              {"param4", 2},
              {"param5", "3/2/" + std::to_string(TrainingSamples::kSalesCourseID)}})});
    return reply(Value::dictionary({{"list1", wall}})).toJSON();
}

std::string trainingBooksReply(HttpStandInServer& http, const std::string& ftpBase) {
    // The recommended books: one a zip package on the FTP server, one a web page.
    Value bookList = Value::array();
    // param8 depends on the package: book 1 gets ftpBase + "\books\b1.zip", book 2 the application
    // server's address for /books/b2.html.
    for (const Book& book : books())
        bookList.append(Value::dictionary(
            {{"param1", book.id},
             {"param8", book.package.empty()
                            ? http.url("/books/b" + std::to_string(book.id) + ".html")
                            : ftpBase + "\\" + book.package},
             {"param21", pictureURL(http, "book" + std::to_string(book.id))},
             {"param22", book.title},
             {"param23", book.category},
             {"param24", book.reason}}));
    return reply(Value::dictionary({{"list1", bookList}})).toJSON();
}

bool addTrainingSamples(HttpStandInServer& http, const std::filesystem::path& ftpFolder,
                        const std::string& ftpBase) {
    // The result is kept for the end instead of returning early, so the replies are routed even
    // when a package is missing.
    const bool written = writePackages(ftpFolder);

    // The course categories with their courses.
    Value trainingList = Value::array();
    // Both counts come from the table sizes, so they cannot drift from the lists: the first
    // category reports courseNumber 2, and its course 101 chapterNumber 2.
    for (const Category& category : categories()) {
        Value courses = Value::array();
        for (const Course& course : category.courses)
            courses.append(
                Value::dictionary({{"courseID", course.id},
                                   {"courseName", course.name},
                                   {"courseType", course.type},
                                   {"chapterNumber", static_cast<int>(course.chapters.size())}}));
        trainingList.append(
            Value::dictionary({{"trainingCategoryID", category.id},
                               {"trainingCategoryName", category.name},
                               {"courseNumber", static_cast<int>(category.courses.size())},
                               {"courseList", courses}}));
    }
    http.route("GET", "/TrainingService/CategoryCourse",
               Reply::json(reply(Value::dictionary({{"trainingList", trainingList}})).toJSON()));

    http.route("GET", "/InformationService/SlideImage", Reply::json(trainingWallReply(http)));

    // A course's chapters, whatever time window is asked for (the sample never changes).
    http.route(
        "GET", "/TrainingService/CourseChapter",
        [ftpBase](const HttpStandInServer::Request& request) {
            // ftpBase is captured by copy because the handler runs after addTrainingSamples() has
            // returned. A request without ReqContent is parsed as empty text.
            std::optional<Value> asked =
                Value::fromJSON(request.queryValue("ReqContent").value_or(""));
            Value special = asked ? (*asked)["special"] : Value();
            // Without a numeric courseID the id becomes -1, which no course has, so the search
            // ends in the "201" reply.
            const std::int64_t id =
                special["courseID"].isNumber() ? special["courseID"].intValue() : -1;
            for (const Category& category : categories())
                for (const Course& course : category.courses) {
                    if (course.id != id) continue;
                    Value chapters = Value::array();
                    for (const Chapter& chapter : course.chapters)
                        chapters.append(
                            Value::dictionary({{"chapterID", chapter.id},
                                               {"chapterTitle", chapter.title},
                                               {"chapterFileURL", ftpBase + "\\" + chapter.file},
                                               {"chapterCompletion", 0}}));
                    const int count = static_cast<int>(course.chapters.size());
                    // A known course without chapters still answers "200" with an empty
                    // chapterList; only an unknown id gives "201".
                    Value detail =
                        Value::dictionary({{"trainingCourseID", course.id},
                                           {"trainingCourseTitle", course.name},
                                           {"trainingCourseIntroduction", course.introduction},
                                           {"chapterNumber", count},
                                           {"completedChapterNumber", 0},
                                           {"chapterList", chapters}});
                    return Reply::json(reply(Value::dictionary({{"course", detail}})).toJSON());
                }
            return Reply::json(Value::dictionary({{"code", "201"}}).toJSON());
        });
    // Accepts the report but stores nothing, so a later chapter request still shows
    // chapterCompletion and completedChapterNumber as 0.
    http.route("POST", "/TrainingService/ChapterCompletion",
               Reply::json(Value::dictionary({{"code", "200"}}).toJSON()));

    http.route("GET", "/InformationService/List", Reply::json(trainingBooksReply(http, ftpBase)));
    http.route("GET", "/books/b2.html",
               Reply::text(page("影响力", "<p>互惠、承诺、社会认同、喜好、权威与稀缺。</p>"), 200,
                           "text/html; charset=utf-8"));

    // Every sample picture is the same small image.
#ifdef PELMAR_SANDBOX_PICTURE
    std::ifstream in(PELMAR_SANDBOX_PICTURE, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty string.
    const std::string picture((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // With no picture data the routes are left out instead of serving empty images, and the return
    // value is unaffected. The names must cover each one passed to pictureURL(): a third book
    // would need "book3" here.
    if (!picture.empty())
        for (const char* name : {"book1", "book2", "course101"})
            http.route("GET", std::string("/images/training/") + name + ".png",
                       Reply::text(picture, 200, "image/png"));
#endif
    return written;
}

}  // namespace testing
