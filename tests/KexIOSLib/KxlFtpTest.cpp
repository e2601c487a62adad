// The FTP helpers against a real FTP server on loopback: a folder's listing parsed into entries
// and a file's size, the size of something that has none, uploads into a folder and to a named
// file, a missing local file refused before any connection, and the listing parser on lines of
// both forms.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "KexIOSLib/network/KxlFTPList.h"
#include "KexIOSLib/network/KxlFTPUpload.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FtpTransfer.h"
#include "testing/FtpStandInServer.h"
#include "testing/LogCapture.h"
#include "testing/TempAppHome.h"

using namespace KexIOSLib::network;
using platform::Value;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KxlFtp : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::RunLoop::current();
        ASSERT_TRUE(server_.isRunning());
    }
    testing::TempAppHome home_;
    testing::FtpStandInServer server_{home_.root() / "ftp"};
    testing::LogCapture log_;
};

TEST_F(KxlFtp, ListingOfAFolderAndSizeOfAFile) {
    writeFile(server_.root() / "courses" / "chapter1.mp4", std::string(70000, 'v'));
    writeFile(server_.root() / "courses" / "讲义.pdf", "pdf");
    fs::create_directories(server_.root() / "courses" / "extra");

    KxlFTPList list(server_.url("/courses/"));
    list.startReceive();
    EXPECT_TRUE(list.isReceiving());
    list.waitForFinishingReceiving();
    EXPECT_FALSE(list.isReceiving());
    std::map<std::string, Value> byName;
    for (const Value& entry : list.listEntries()) byName[entry["name"].stringValue()] = entry;
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["chapter1.mp4"]["size"].intValue(), 70000);
    EXPECT_EQ(byName["chapter1.mp4"]["type"].intValue(), 8);
    EXPECT_EQ(byName["讲义.pdf"]["size"].intValue(), 3);
    EXPECT_EQ(byName["extra"]["type"].intValue(), 4);
    // A folder has no size of its own.
    EXPECT_EQ(list.resourceSize(), -1);

    EXPECT_EQ(KxlFTPList::sizeOfFileAtURL(server_.url("/courses/chapter1.mp4")), 70000);
    EXPECT_EQ(KxlFTPList::sizeOfFileAtURL(server_.url("/courses/")), -1);
    EXPECT_EQ(KxlFTPList::sizeOfFileAtURL(server_.url("/courses/missing.mp4")), -1);
    EXPECT_GE(log_.count("]: Failed to open stream"), 1u);
}

TEST_F(KxlFtp, UploadsIntoAFolderAndToANamedFile) {
    fs::create_directories(server_.root() / "uploads");
    const fs::path local = home_.root() / "local" / "report 1.txt";
    const std::string content(100000, 'r');
    writeFile(local, content);

    EXPECT_TRUE(KxlFTPUpload::uploadFileToRemoteDir(local.string(), server_.url("/uploads")));
    EXPECT_EQ(readFile(server_.root() / "uploads" / "report 1.txt"), content);
    auto upload =
        KxlFTPUpload::initWithLocalFileRemoteDir(local.string(), server_.url("/uploads/"));
    EXPECT_EQ(upload->remoteFile(), server_.url("/uploads/report%201.txt"));

    EXPECT_TRUE(KxlFTPUpload::uploadFile(local.string(), server_.url("/uploads/renamed.txt")));
    EXPECT_EQ(readFile(server_.root() / "uploads" / "renamed.txt"), content);

    // Into a folder that does not exist: the server refuses.
    EXPECT_FALSE(KxlFTPUpload::uploadFile(local.string(), server_.url("/nowhere/x.txt")));
    // A refused upload is told by its answer alone: the library writes no line of its own.
    EXPECT_EQ(log_.count("[ERROR]"), 0u);

    EXPECT_FALSE(KxlFTPUpload::uploadFile((home_.root() / "missing.txt").string(),
                                          server_.url("/uploads/missing.txt")));
    EXPECT_EQ(log_.count("File does not exist at '"), 1u);
    EXPECT_FALSE(fs::exists(server_.root() / "uploads" / "missing.txt"));
}

TEST(FtpListingParser, LinesOfBothFormsAndLinesThatAreNoListing) {
    struct Case {
        const char* data;
        long consumed;     // 1: the whole first line
        const char* name;  // nullptr: no entry
        int type;
        std::int64_t size;
    } cases[] = {
        {"-rw-r--r--   1 owner group       1500 Dec 14 18:45 a b.bin\r\nrest", 1, "a b.bin", 8,
         1500},
        {"drwxr-xr-x   2 owner group       4096 Jan 01  2025 sub\n", 1, "sub", 4, 4096},
        {"lrwxrwxrwx   1 o g 7 Dec 14 18:45 link -> target\n", 1, "link", 10, 7},
        {"12-14-26  06:45PM       <DIR>          Folder\r\n", 1, "Folder", 4, 0},
        {"12-14-26  06:45PM                 1234 file.txt\n", 1, "file.txt", 8, 1234},
        {"total 12\n", 1, nullptr, 0, 0},
        {"-rw-r--r--   1 owner group  15", 0, nullptr, 0, 0},  // no whole line yet
        {"<html>not a listing</html>\n", -1, nullptr, 0, 0},
        // A size of more digits than 64 bits hold is no listing, not a wrapped number.
        {"12-14-26  06:45PM    11111111111111111111111 big.bin\n", -1, nullptr, 0, 0},
        {"-rw-r--r--   1 o g 99999999999999999999 Dec 14 18:45 big.bin\n", -1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Value entry;
        const long expected = c.consumed == 1
                                  ? static_cast<long>(std::strchr(c.data, '\n') - c.data + 1)
                                  : c.consumed;
        EXPECT_EQ(platform::FtpTransfer::parseListingEntry(c.data, &entry), expected);
        if (c.name) {
            EXPECT_EQ(entry["name"].stringValue(), c.name);
            EXPECT_EQ(entry["type"].intValue(), c.type);
            EXPECT_EQ(entry["size"].intValue(), c.size);
        } else {
            EXPECT_TRUE(entry.isNil());
        }
    }
    Value link;
    platform::FtpTransfer::parseListingEntry("lrwxrwxrwx   1 o g 7 Dec 14 18:45 link -> target\n",
                                             &link);
    EXPECT_EQ(link["link"].stringValue(), "target");
    EXPECT_EQ(link["mode"].intValue(), 0777);
}

}  // namespace
