// The FTP stream helper against a real FTP server: a package address as the pages give it, names
// escaped on the wire and decoded on disk, no size announced, breakdowns that always reach the
// delegate, packages past the byte cap, server-given names that are not one plain name, two
// downloads each with its own delegate, and the idle time-out crossed on the manual clock; a
// folder's listing and its lines, and the uploads of a file and of bytes under the member's
// account.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppTestEnvironment.h"
#include "Application/Project/Controller/Training/FTPHelper/FTPHelper.h"
#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPTransferItem.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/ByteCaps.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TimeZones.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/TextBytes.h"

using namespace training;
using platform::RunLoop;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

using ::testing::patternText;

// Every ending, good or bad, adds one line to outcomes, while progress goes to a list of its own.
// Tests can therefore wait for the first outcome, and comparing the whole list also shows that
// nothing was reported twice.
class Page : public FTPHelperDelegate {
  public:
    void receivedListing(const std::vector<platform::Value>& entries) override {
        listing = entries;
        outcomes.push_back("listed");
    }
    void listingFailed() override { outcomes.push_back("listing failed"); }
    void dataUploadFinished(float bytes) override {
        // The count comes as a float and is turned into an integer so that the text has no
        // decimals: 100000 gives "uploaded 100000". A float holds whole numbers exactly up to
        // 16777216, far above the sizes used here.
        outcomes.push_back("uploaded " + std::to_string(static_cast<long long>(bytes)));
    }
    void dataUploadFailed(const std::string& reason) override {
        outcomes.push_back("upload failed: " + reason);
    }
    void downloadFinished() override { outcomes.push_back("finished"); }
    void progressAtPercent(float fraction) override { progress.push_back(fraction); }
    void dataDownloadFailed(const std::string& reason) override {
        outcomes.push_back("failed: " + reason);
    }
    std::vector<std::string> outcomes;
    std::vector<float> progress;
    std::vector<platform::Value> listing;
};

// Runs the shared helper against a server of its own that serves a temporary folder. The helper is
// one instance for all tests, so its address, account and delegate are set anew before the
// transfers.
class TrainingFTPHelperTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/b12.zip", body));
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/课程 一.zip", body));
        ASSERT_TRUE(TemporaryFolder::writeFile(served / "books/other.zip", other));
        // A download needs this folder to exist already; one of the breakdown cases below removes
        // it and expects a failure.
        fs::create_directories(downloads());
        ASSERT_TRUE(server.isRunning());
    }

    static fs::path downloads() { return platform::AppHome::documents() / "download"; }

    // What a package page does: anonymous, the host part as the base, the page as delegate.
    void startAsAPage(const std::shared_ptr<Page>& page, const std::string& path) {
        FTPHelper& helper = FTPHelper::sharedInstance();
        helper.urlString = server.anonymousURL("");
        // An empty name is a name that is set, and it logs in as anonymous. A name that has been
        // reset is something else: the download then fails asking for credentials.
        helper.uname = "";
        helper.pword = "";
        helper.delegate = page;
        FTPHelper::download(path);
    }

    std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        // A directory iterator gives its entries in no fixed order, so they are sorted before
        // lists are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The faults are chosen around these 150000 bytes: the cuts at 40000, the holds at 30000 and
    // the cap of 100000 all fall inside the package.
    const std::string body = patternText(150000, 0);
    const std::string other = patternText(70000, 3);
    // Must stay declared before server, which is built from its path and is destroyed before it.
    TemporaryFolder served;
    FtpStandInServer server{served.path()};
};

TEST_F(TrainingFTPHelperTest, PackageArrivesWholeUnderItsNameWithProgress) {
    auto page = std::make_shared<Page>();
    startAsAPage(page, "/books/b12.zip");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
    EXPECT_EQ(page->outcomes, std::vector<std::string>{"finished"});
    EXPECT_EQ(TemporaryFolder::readFile(downloads() / "b12.zip"), body);
    // The package is the only file in the folder, so no partial or temporary file stays beside it.
    EXPECT_EQ(filesIn(downloads()), std::vector<std::string>{"b12.zip"});
    ASSERT_FALSE(page->progress.empty());
    // Equal neighbours are allowed; the fraction just may not go back.
    EXPECT_TRUE(std::is_sorted(page->progress.begin(), page->progress.end()));
    EXPECT_FLOAT_EQ(page->progress.back(), 1.0f);
    EXPECT_EQ(server.commands("USER"), std::vector<std::string>{"USER anonymous"});
    // The command carries the bare file name, without the folder part of the address.
    EXPECT_EQ(server.commands("RETR"), std::vector<std::string>{"RETR b12.zip"});
}

TEST_F(TrainingFTPHelperTest, NamesAreEscapedOnTheWireAndDecodedOnDisk) {
    auto page = std::make_shared<Page>();
    startAsAPage(page, "/books/课程 一.zip");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
    EXPECT_EQ(page->outcomes, std::vector<std::string>{"finished"});
    EXPECT_EQ(TemporaryFolder::readFile(downloads() / "课程 一.zip"), body);
    // The server receives the name with its space and its Chinese characters, not with percent
    // signs, and the file on disk has the same name.
    EXPECT_EQ(server.commands("RETR"), std::vector<std::string>{"RETR 课程 一.zip"});
}

TEST_F(TrainingFTPHelperTest, NoSizeAnnouncedMeansNoProgressButTheEndStillFinishes) {
    // Without a total there is no fraction to compute, so the page must hear nothing until the
    // end. The content is still compared in full, since a short file could not be told by its
    // size.
    server.announceSize(false);
    auto page = std::make_shared<Page>();
    startAsAPage(page, "/books/b12.zip");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
    EXPECT_EQ(page->outcomes, std::vector<std::string>{"finished"});
    EXPECT_TRUE(page->progress.empty());
    EXPECT_EQ(TemporaryFolder::readFile(downloads() / "b12.zip"), body);
}

TEST_F(TrainingFTPHelperTest, EveryBreakdownReachesThePageAndLeavesNothing) {
    struct Case {
        const char* name;
        // Runs after the helper has been set up and just before the download, so that a case may
        // also spoil the helper's own settings.
        std::function<void(FtpStandInServer&)> prepare;
        std::string path;
        std::string failure;
    };
    // The pair in a stream failure is an error domain and a code. Domain 1 carries a POSIX errno,
    // domain 6 the server's FTP reply. A cut after 40000 bytes is therefore a reset connection
    // when 150000 were announced, but shows up as reply 426 when no size was known.
    const std::vector<Case> cases = {
        {"cut short of the size", [](FtpStandInServer& s) { s.cutAfter(40000); }, "/books/b12.zip",
         "CFReadStreamGetError returned (1, " + std::to_string(ECONNRESET) + ")\n"},
        {"cut with no size",
         [](FtpStandInServer& s) {
             s.cutAfter(40000);
             s.announceSize(false);
         },
         "/books/b12.zip", "CFReadStreamGetError returned (6, 426)\n"},
        {"login refused", [](FtpStandInServer& s) { s.refuseLogin(true); }, "/books/b12.zip",
         "CFReadStreamGetError returned (6, 530)\n"},
        {"no such file", [](FtpStandInServer&) {}, "/books/none.zip",
         "CFReadStreamGetError returned (6, 550)\n"},
        {"no download folder", [](FtpStandInServer&) { fs::remove_all(downloads()); },
         "/books/b12.zip", "Download destination must be a directory.\n"},
        {"no credentials", [](FtpStandInServer&) { FTPHelper::sharedInstance().uname.reset(); },
         "/books/b12.zip", "Please set user name and password first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One server for all cases, its faults undone before each (a case's download has
        // reported, and so ended, before the next).
        server.cutAfter(std::nullopt);
        server.announceSize(true);
        server.refuseLogin(false);
        // Needed again in each round, because one case removes the folder.
        fs::create_directories(downloads());
        FTPHelper& helper = FTPHelper::sharedInstance();
        auto page = std::make_shared<Page>();
        helper.urlString = server.anonymousURL("");
        helper.uname = "";
        helper.pword = "";
        helper.delegate = page;
        // Has to come after the settings above: the case without credentials resets uname, and
        // setting it afterwards would undo that.
        c.prepare(server);
        FTPHelper::download(c.path);
        // Even failures found at once, such as missing credentials, are delivered later through
        // the run loop, so a page is never called back from inside its own call.
        EXPECT_TRUE(page->outcomes.empty()) << "reported after the call returns";
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
        // Lets anything still queued run, so that a second report would appear in the list
        // compared next.
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(page->outcomes, std::vector<std::string>{"failed: " + c.failure});
        // In the case without a download folder there is nothing to list, and iterating over a
        // missing folder would throw.
        if (fs::exists(downloads())) {
            EXPECT_TRUE(filesIn(downloads()).empty());
        }
    }
}

// A package may not pass the helper's byte cap, announced or sent without a size; the page
// hears the URL system's failure for it and nothing is left. A package of exactly the cap
// still arrives.
TEST_F(TrainingFTPHelperTest, APackagePastTheByteCapFailsAndLeavesNothing) {
    FTPHelper& helper = FTPHelper::sharedInstance();
    // The cap belongs to the shared helper. A destructor restores it even when an ASSERT leaves
    // the test early, so later tests do not inherit a small cap.
    struct RestoreCap {
        FTPHelper& helper;
        ~RestoreCap() { helper.maximumBytes = platform::caps::kPackageBytes; }
    } restore{helper};
    const std::string overCap =
        "failed: " +
        platform::URLError::descriptionForCode(platform::URLError::kDataLengthExceedsMaximum) +
        "\n";
    struct Case {
        const char* name;
        bool announced;
        // The package has 150000 bytes, so a cap of 100000 is passed and one of 150000 is just
        // met. The limit itself is still allowed.
        std::int64_t cap;
        std::string outcome;
    } cases[] = {
        {"announced past the cap", true, 100000, overCap},
        {"sent past the cap, no size", false, 100000, overCap},
        {"exactly the cap", true, 150000, "finished"},
        {"exactly the cap, no size", false, 150000, "finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.announceSize(c.announced);
        helper.maximumBytes = c.cap;
        // Emptied for every case, so that a package left by one case cannot be taken for the
        // result of the next.
        fs::remove_all(downloads());
        fs::create_directories(downloads());
        auto page = std::make_shared<Page>();
        startAsAPage(page, "/books/b12.zip");
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(page->outcomes, std::vector<std::string>{c.outcome});
        if (c.outcome == "finished") {
            EXPECT_EQ(TemporaryFolder::readFile(downloads() / "b12.zip"), body);
        } else {
            EXPECT_TRUE(filesIn(downloads()).empty());
        }
    }
}

TEST_F(TrainingFTPHelperTest, ServerNamesThatAreNotOnePlainNameAreRefused) {
    fs::path documents = platform::AppHome::documents();
    // A name of two dots would lead from the download folder up into this one, so its entries are
    // noted here and compared at the end.
    auto before = filesIn(documents);
    // The name has to be judged after decoding: %2E%2E becomes two dots, %2F a slash, %5C a
    // backslash and %00 a zero byte. The addresses "/" and "/books/" have no file name at all.
    for (std::string path : {"/books/..", "/books/%2E%2E", "/books/a%2Fb.zip", "/", "/books/",
                             "/books/a%5Cb.zip", "/books/a%00.zip"}) {
        SCOPED_TRACE(path);
        auto page = std::make_shared<Page>();
        startAsAPage(page, path);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20));
        EXPECT_EQ(page->outcomes, std::vector<std::string>{
                                      "failed: Download destination is not a plain file name.\n"});
    }
    EXPECT_TRUE(filesIn(downloads()).empty());
    EXPECT_EQ(filesIn(documents), before);
    // The refusal comes before the file is requested, so no RETR was ever sent.
    EXPECT_TRUE(server.commands("RETR").empty());
}

TEST_F(TrainingFTPHelperTest, TwoDownloadsAtOnceEachReportToTheirOwnPage) {
    // Both packages, 150000 and 70000 bytes, are longer than the hold, so both downloads are
    // certain to be open at the same time.
    server.holdAfter(30000);
    auto first = std::make_shared<Page>();
    auto second = std::make_shared<Page>();
    startAsAPage(first, "/books/b12.zip");
    startAsAPage(second, "/books/other.zip");
    // The server is polled from inside the run loop. The loop has to keep turning here, since both
    // downloads need it to get as far as the hold.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.waitUntilHeld(2, 0); }, 20));
    server.release();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return !first->outcomes.empty() && !second->outcomes.empty(); }, 20));
    EXPECT_EQ(first->outcomes, std::vector<std::string>{"finished"});
    EXPECT_EQ(second->outcomes, std::vector<std::string>{"finished"});
    // Each page has progress of its own up to the end, although the helper's delegate was replaced
    // by the second page after the first download began.
    EXPECT_FLOAT_EQ(first->progress.back(), 1.0f);
    EXPECT_FLOAT_EQ(second->progress.back(), 1.0f);
    EXPECT_EQ(TemporaryFolder::readFile(downloads() / "b12.zip"), body);
    EXPECT_EQ(TemporaryFolder::readFile(downloads() / "other.zip"), other);
}

TEST_F(TrainingFTPHelperTest, SilentServerFailsTheDownloadAfterTheIdleTimeOut) {
    // Set before the download starts, so that its idle time-out is measured on the manual clock
    // from the beginning.
    platform::Clock::setManual();
    server.holdAfter(30000);
    auto page = std::make_shared<Page>();
    startAsAPage(page, "/books/b12.zip");
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.waitUntilHeld(1, 0); }, 20));
    // Waits until the page has seen all that the server sent: 30000 of 150000 bytes is a progress
    // of 0.2. Bytes that arrived later would count as activity and move the time-out.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return !page->progress.empty() && page->progress.back() * body.size() >= 30000; },
        20));
    // Stops a tenth of a second short of the limit, where nothing may be reported yet. The next
    // 0.2 seconds carry the clock a tenth past it.
    RunLoop::main().advance(FTPHelper::kIdleTimeout - 0.1);
    EXPECT_TRUE(page->outcomes.empty());
    RunLoop::main().advance(0.2);
    EXPECT_EQ(page->outcomes,
              std::vector<std::string>{"failed: CFReadStreamGetError returned (1, " +
                                       std::to_string(ETIMEDOUT) + ")\n"});
    EXPECT_TRUE(filesIn(downloads()).empty());
    // Frees the connection the server is still holding before the fixture is taken down.
    server.release();
}

// ---- Listing and uploads ----

class TrainingFTPHelperSessionTest : public TrainingFTPHelperTest {
  protected:
    // As the member: the helper's account, the folder as its address, the page as delegate.
    std::shared_ptr<Page> asTheMember(const std::string& folder) {
        // A fresh page for every call, so that waiting for its first outcome cannot be satisfied
        // by an earlier transfer.
        auto page = std::make_shared<Page>();
        FTPHelper& helper = FTPHelper::sharedInstance();
        helper.urlString = server.anonymousURL(folder);
        helper.uname = FtpStandInServer::kUser;
        helper.pword = FtpStandInServer::kPassword;
        helper.delegate = page;
        return page;
    }
    static bool waitForOutcome(const std::shared_ptr<Page>& page) {
        return RunLoop::main().runUntil([&] { return !page->outcomes.empty(); }, 20);
    }
};

TEST_F(TrainingFTPHelperSessionTest, AListingGivesEveryEntryOfTheFolder) {
    // Adds a folder among the files, so that the listing has both kinds of entry.
    fs::create_directories(served / "books/older");
    auto page = asTheMember("");
    FTPHelper::list(server.anonymousURL("/books/"));
    ASSERT_TRUE(waitForOutcome(page));
    EXPECT_EQ(page->outcomes, std::vector<std::string>{"listed"});
    std::vector<std::string> names;
    for (const auto& entry : page->listing) {
        const std::string name = entry["name"].stringValue();
        names.push_back(name);
        if (name == "b12.zip") {
            EXPECT_EQ(entry["size"].intValue(), static_cast<std::int64_t>(body.size()));
            // The types are the directory entry numbers of POSIX systems: 8 is a regular file and
            // 4 a directory.
            EXPECT_EQ(entry["type"].intValue(), 8);
            const std::string line = FTPHelper::textForDirectoryListing(entry);
            // Only the start is compared, because the remaining permissions depend on how the file
            // was created on disk.
            EXPECT_EQ(line.rfind("-r", 0), 0u) << line;
            // The size stands right-aligned in nine columns, so six digits get three spaces in
            // front.
            EXPECT_NE(line.find("   150000"), std::string::npos) << line;
            EXPECT_EQ(line.substr(line.size() - 8), " b12.zip") << line;
        }
        if (name == "older") {
            EXPECT_EQ(entry["type"].intValue(), 4);
        }
    }
    // The order in which the server lists the folder is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b12.zip", "older", "other.zip", "课程 一.zip"}));
    EXPECT_EQ(FTPHelper::sharedInstance().fileListings.size(), 4u);
    // Checked before the listings below, which may log in again and add further USER commands.
    EXPECT_EQ(server.commands("USER"), std::vector<std::string>{"USER member"});

    // A folder that is not there: the listing fails.
    auto missing = asTheMember("");
    FTPHelper::list(server.anonymousURL("/nothing/"));
    ASSERT_TRUE(waitForOutcome(missing));
    EXPECT_EQ(missing->outcomes, std::vector<std::string>{"listing failed"});

    // An address no FTP stream can be made for: the listing cannot start, and says so once the
    // call has returned.
    auto unstartable = asTheMember("");
    FTPHelper::list("http://127.0.0.1/books/");
    // Nothing has run the loop since the call, so a report at this point would have come from
    // inside it.
    EXPECT_TRUE(unstartable->outcomes.empty());
    ASSERT_TRUE(waitForOutcome(unstartable));
    EXPECT_EQ(unstartable->outcomes, std::vector<std::string>{"listing failed"});
}

TEST_F(TrainingFTPHelperSessionTest, ListingLinesReadLikeLs) {
    using platform::Value;
    // The type gives the first letter: 8 a dash, 10 an l, 4 a d. Then come the permission bits,
    // where the sticky bit in 01777 turns the last x into t and the set-user bit in 04755 turns
    // the owner's x into s. Missing fields are left out, so an entry with neither type nor mode
    // starts with its name, and an empty link adds no arrow.
    struct Case {
        Value entry;
        std::string line;
    } cases[] = {
        {Value::dictionary({{"type", Value(8)},
                            {"mode", Value(0644)},
                            {"owner", Value("member")},
                            {"group", Value("staff")},
                            {"size", Value(5)},
                            {"modDate", Value("Dec 15 01:35")},
                            {"name", Value("a.zip")}}),
         "-rw-r--r--     member    staff        5    Dec 15      01:35 a.zip"},
        {Value::dictionary({{"type", Value(10)},
                            {"mode", Value(0777)},
                            {"name", Value("latest")},
                            {"link", Value("books/b12.zip")}}),
         "lrwxrwxrwx  latest -> books/b12.zip"},
        {Value::dictionary({{"type", Value(4)}, {"mode", Value(01777)}}), "drwxrwxrwt  "},
        {Value::dictionary({{"type", Value(8)}, {"mode", Value(04755)}, {"name", Value("x")}}),
         "-rwsr-xr-x  x"},
        {Value::dictionary({{"name", Value("bare")}, {"link", Value("")}}), "bare"},
    };
    for (const auto& c : cases) EXPECT_EQ(FTPHelper::textForDirectoryListing(c.entry), c.line);
}

// A date the listing gives as a date reads in the member's region format: its short date and
// short time styles.
TEST_F(TrainingFTPHelperSessionTest, ListingDatesReadInTheRegionsShortStyles) {
    using platform::Value;
    // Zone and region are settings of the whole process, so they are kept here and put back at the
    // end.
    const std::string zone = platform::localTimeZone();
    const std::string region = platform::NumberFormatter::currentLocale();
    // The zone decides the expected text: in UTC the same moment is 17:35 on 14 December, another
    // day and another hour.
    ASSERT_TRUE(platform::setLocalTimeZone("Asia/Shanghai"));
    // 2026-12-15 01:35 in Shanghai.
    const Value entry = Value::dictionary({{"size", Value(5)},
                                           {"modDate", Value(platform::Date{1797269700})},
                                           {"name", Value("a.zip")}});
    struct Case {
        const char* locale;
        const char* date;
        const char* time;    // the start of the time's text
        const char* marker;  // a morning's marker, if the style has one
    } cases[] = {{"zh_CN", "2026/12/15", "01:35", ""},
                 {"en_US", "12/15/26", "1:35", "AM"},
                 {"de_DE", "15.12.26", "01:35", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        platform::NumberFormatter::setCurrentLocale(c.locale);
        const std::string line = FTPHelper::textForDirectoryListing(entry);
        char dated[64];
        // The entry has no type, mode or owner, so its line begins with the size in nine columns.
        // The date follows right-aligned in ten: 2026/12/15 fills them, while 12/15/26 gets two
        // spaces in front.
        std::snprintf(dated, sizeof dated, "        5%10s ", c.date);
        EXPECT_EQ(line.rfind(dated, 0), 0u) << line;
        // The search starts at column 20, after nine columns of size, ten of date and one space,
        // so digits of the date cannot be taken for the time.
        EXPECT_NE(line.find(c.time, 20), std::string::npos) << line;
        // An empty marker is found in any line that reaches this column, so this only tests the
        // region that has one.
        EXPECT_NE(line.find(c.marker, 20), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 6), " a.zip") << line;
    }
    platform::NumberFormatter::setCurrentLocale(region);
    platform::setLocalTimeZone(zone);
}

TEST_F(TrainingFTPHelperSessionTest, AFileAndBytesUploadUnderTheMembersAccount) {
    fs::create_directories(served / "up");
    // Kept apart from the served folder, so that the file found there later can only have come
    // through the upload.
    TemporaryFolder local;
    const std::string report = patternText(100000, 9);
    ASSERT_TRUE(TemporaryFolder::writeFile(local / "report.pdf", report));

    auto page = asTheMember("/up");
    // The file's own name becomes the name on the server, inside the folder that asTheMember set
    // as the helper's address.
    FTPHelper::upload(TzFTPTransferItem::fileURLWithPath(local / "report.pdf"));
    ASSERT_TRUE(waitForOutcome(page));
    EXPECT_EQ(page->outcomes, std::vector<std::string>{"uploaded 100000"});
    EXPECT_EQ(TemporaryFolder::readFile(served / "up/report.pdf"), report);

    auto bytes = asTheMember("/up");
    const std::string notes = "第一行\nsecond line\n";
    FTPHelper::uploadByData(platform::Bytes(notes.begin(), notes.end()), "notes 1.txt");
    ASSERT_TRUE(waitForOutcome(bytes));
    // The count is in bytes, not characters: in UTF-8 the three Chinese characters take nine, and
    // the whole text 22.
    EXPECT_EQ(bytes->outcomes,
              std::vector<std::string>{"uploaded " + std::to_string(notes.size())});
    EXPECT_EQ(TemporaryFolder::readFile(served / "up/notes 1.txt"), notes);
    // The space in the second name arrives as a plain space and does not cut the command short.
    EXPECT_EQ(server.commands("STOR"),
              (std::vector<std::string>{"STOR report.pdf", "STOR notes 1.txt"}));
}

TEST_F(TrainingFTPHelperSessionTest, UploadsThatCannotGoFailToTheirDelegate) {
    fs::create_directories(served / "up");
    // Anonymous users may only read: the server refuses the file.
    auto refused = asTheMember("/up");
    // Has to follow asTheMember, which sets the member's name. With an empty one the upload goes
    // out as anonymous.
    FTPHelper::sharedInstance().uname = "";
    FTPHelper::uploadByData(platform::Bytes{1, 2, 3}, "a.bin");
    ASSERT_TRUE(waitForOutcome(refused));
    ASSERT_EQ(refused->outcomes.size(), 1u);
    // Compares only up to the first digit of the reply, so any permanent refusal in the 500s is
    // accepted.
    EXPECT_EQ(refused->outcomes[0].rfind("upload failed: CFReadStreamGetError returned (6, 5", 0),
              0u)
        << refused->outcomes[0];

    // A name that is not one plain file name, and a local file that is not there.
    auto named = asTheMember("/up");
    // If the two dots were followed, the file would land in the served folder itself, one above
    // "up". The last check of this test looks there.
    FTPHelper::uploadByData(platform::Bytes{1, 2, 3}, "../a.bin");
    ASSERT_TRUE(waitForOutcome(named));
    EXPECT_EQ(named->outcomes.size(), 1u);
    EXPECT_EQ(named->outcomes[0].rfind("upload failed: ", 0), 0u);
    auto missing = asTheMember("/up");
    // Here the failure is a local one: the source cannot be opened, and the message names the open
    // instead of a server reply.
    FTPHelper::upload(TzFTPTransferItem::fileURLWithPath("/nonexistent/x.bin"));
    ASSERT_TRUE(waitForOutcome(missing));
    EXPECT_EQ(missing->outcomes, std::vector<std::string>{"upload failed: CFReadStreamOpen failed\n"});
    // Covers all three attempts together, so none of them left even an empty file behind.
    EXPECT_TRUE(filesIn(served / "up").empty());
    EXPECT_FALSE(fs::exists(served / "a.bin"));
}

}  // namespace
