// Resumable downloads into files against the loopback stand-in server: a whole download, a
// resume that asks only for the missing bytes, a server that sends the whole file again, a
// connection lost mid-body and resumed, refused statuses and ranges, and cancel.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/foundation/FileDownload.h"
#include "platform/foundation/RunLoop.h"
#include "testing/HttpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/TextBytes.h"

using platform::FileDownload;
using platform::FileDownloadDelegate;
using platform::RunLoop;
using Server = testing::HttpStandInServer;
using Reply = Server::Reply;
using Folder = testing_support::TemporaryFolder;

namespace {

class Recorder : public FileDownloadDelegate {
  public:
    void requestFinished(FileDownload&) override { outcome = "finished"; }
    void requestFailed(FileDownload&, const std::string& reason) override {
        outcome = "failed: " + reason;
    }
    std::optional<std::string> outcome;
};

// A body that tells every offset apart.
using ::testing::patternText;

// Serves `body`, honouring "Range: bytes=N-" with 206 when `ranges` is set.
Server::Handler fileHandler(std::string body, bool ranges) {
    return [body, ranges](const Server::Request& r) {
        std::optional<std::string> range = r.header("Range");
        if (ranges && range && range->rfind("bytes=", 0) == 0) {
            std::size_t from = std::stoul(range->substr(6));
            if (from >= body.size()) return Reply::empty(416);
            Reply reply = Reply::text(body.substr(from), 206, "application/octet-stream");
            reply.header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                              std::to_string(body.size() - 1) + "/" +
                                              std::to_string(body.size()));
            return reply;
        }
        return Reply::text(body, 200, "application/octet-stream");
    };
}

class FoundationFileDownload : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    std::shared_ptr<Recorder> download(const std::string& path) {
        auto r = std::make_shared<Recorder>();
        last = FileDownload::start(server.url(path), destination(), temporary(), r);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return r->outcome.has_value(); }));
        return r;
    }
    std::string destination() const { return folder / "image/pic_1"; }
    std::string temporary() const { return destination() + ".tmp"; }

    Server server{Server::kKeepRequests};
    Folder folder;
    std::shared_ptr<FileDownload> last;
};

TEST_F(FoundationFileDownload, WholeFileArrivesAtTheDestination) {
    const std::string body = patternText(100000);
    server.route("GET", "/f", fileHandler(body, true));
    auto r = download("/f");
    EXPECT_EQ(r->outcome, "finished");
    EXPECT_EQ(Folder::readFile(destination()), body);
    EXPECT_FALSE(Folder::exists(temporary()));
    EXPECT_FALSE(server.requests()[0].header("Range"));
    EXPECT_FALSE(last->resumed());
    EXPECT_EQ(last->bytesInFile(), body.size());
}

TEST_F(FoundationFileDownload, ResumeAsksForTheRestAndAppends) {
    const std::string body = patternText(5000);
    server.route("GET", "/f", fileHandler(body, true));
    ASSERT_TRUE(Folder::writeFile(temporary(), body.substr(0, 1234)));
    auto r = download("/f");
    EXPECT_EQ(r->outcome, "finished");
    EXPECT_EQ(server.requests()[0].header("Range"), "bytes=1234-");
    EXPECT_TRUE(last->resumed());
    EXPECT_EQ(last->statusCode(), 206);
    EXPECT_EQ(Folder::readFile(destination()), body);
}

TEST_F(FoundationFileDownload, ServerSendingTheWholeFileAgainStartsOver) {
    const std::string body = patternText(3000);
    server.route("GET", "/f", fileHandler(body, false));
    ASSERT_TRUE(Folder::writeFile(temporary(), std::string("stale part")));
    auto r = download("/f");
    EXPECT_EQ(r->outcome, "finished");
    EXPECT_EQ(server.requests()[0].header("Range"), "bytes=10-");
    EXPECT_FALSE(last->resumed());
    EXPECT_EQ(Folder::readFile(destination()), body);
}

TEST_F(FoundationFileDownload, LostConnectionKeepsThePartForTheNextAttempt) {
    const std::string body = patternText(20000);
    server.route("GET", "/f", Reply::closed(Reply::Kind::CloseMidBody, body));
    auto r = download("/f");
    ASSERT_TRUE(r->outcome);
    EXPECT_EQ(r->outcome->rfind("failed: ", 0), 0u) << *r->outcome;
    EXPECT_FALSE(Folder::exists(destination()));
    std::string part = Folder::readFile(temporary());
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), body.size());
    EXPECT_EQ(part, body.substr(0, part.size()));

    server.route("GET", "/f", fileHandler(body, true));
    r = download("/f");
    EXPECT_EQ(r->outcome, "finished");
    EXPECT_EQ(server.requests().back().header("Range"),
              "bytes=" + std::to_string(part.size()) + "-");
    EXPECT_EQ(Folder::readFile(destination()), body);
}

TEST_F(FoundationFileDownload, RefusedRepliesLeaveNoFile) {
    server.route("GET", "/missing", Reply::text("not here", 404));
    auto r = download("/missing");
    EXPECT_EQ(r->outcome, "failed: HTTP status 404");
    EXPECT_FALSE(Folder::exists(destination()));
    EXPECT_FALSE(Folder::exists(temporary()));

    // A range past the end: the part is dropped so the next attempt starts over.
    server.route("GET", "/f", fileHandler("short", true));
    ASSERT_TRUE(Folder::writeFile(temporary(), std::string("longer than the file")));
    r = download("/f");
    EXPECT_EQ(r->outcome->rfind("failed: ", 0), 0u);
    EXPECT_FALSE(Folder::exists(temporary()));
    r = download("/f");
    EXPECT_EQ(r->outcome, "finished");
    EXPECT_EQ(Folder::readFile(destination()), "short");
}

TEST_F(FoundationFileDownload, CancelReportsNothing) {
    server.route("GET", "/slow", Reply::stalled());
    auto r = std::make_shared<Recorder>();
    auto d = FileDownload::start(server.url("/slow"), destination(), temporary(), r);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.stalledCount() == 1; }));
    EXPECT_TRUE(d->isRunning());
    d->cancel();
    EXPECT_FALSE(d->isRunning());
    server.releaseStalled();
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(r->outcome);
    EXPECT_FALSE(Folder::exists(destination()));
}

TEST_F(FoundationFileDownload, SecondRequestForTheSameFileJoinsTheRunningOne) {
    // Two views asking for one picture at once: one exchange, one writer of the temporary file,
    // and both are told when the picture is in place.
    const std::string body = patternText(50000);
    server.route("GET", "/f", Reply::stalled(Server::Reply::Kind::StallBeforeHeaders, body));
    auto first = std::make_shared<Recorder>();
    auto second = std::make_shared<Recorder>();
    auto a = FileDownload::start(server.url("/f"), destination(), temporary(), first);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.stalledCount() == 1; }));
    auto b = FileDownload::start(server.url("/f"), destination(), temporary(), second);
    EXPECT_EQ(a, b);
    server.releaseStalled();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return first->outcome && second->outcome; }));
    EXPECT_EQ(first->outcome, "finished");
    EXPECT_EQ(second->outcome, "finished");
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(Folder::readFile(destination()), body);

    // Once it has ended, the same file may be fetched again.
    server.route("GET", "/f", fileHandler(body, true));
    auto third = download("/f");
    EXPECT_NE(last, a);
    EXPECT_EQ(third->outcome, "finished");
}

}  // namespace
