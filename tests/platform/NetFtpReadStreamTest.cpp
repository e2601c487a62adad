// The FTP read stream against a real FTP server on loopback: the size before the bytes, a
// restart at an offset, no size announced, a cut transfer told from an end, a refused login,
// a pause that keeps the connection, and the idle time-out crossed on the manual clock.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FtpReadStream.h"
#include "testing/FtpStandInServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/TextBytes.h"

using platform::FtpReadStream;
using platform::RunLoop;
using Event = FtpReadStream::Event;
using testing::FtpStandInServer;
using testing_support::TemporaryFolder;

namespace {

using ::testing::patternText;

// Reads a stream to its last event, keeping the events and the bytes.
struct Reader {
    std::vector<Event> events;
    std::string bytes;
    std::optional<std::uint64_t> sizeAtOpen;
    bool ended = false;

    FtpReadStream::Client client() {
        return [this](FtpReadStream& stream, Event event) {
            events.push_back(event);
            if (event == Event::OpenCompleted) sizeAtOpen = stream.resourceSize();
            if (event == Event::HasBytesAvailable) {
                std::uint8_t buffer[32768];
                std::ptrdiff_t n = stream.read(buffer, sizeof buffer);
                if (n > 0) bytes.append(reinterpret_cast<char*>(buffer), std::size_t(n));
            }
            if (event == Event::EndEncountered || event == Event::ErrorOccurred) ended = true;
        };
    }
    Event last() const { return events.empty() ? Event{} : events.back(); }
};

class NetFtpReadStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TemporaryFolder::writeFile(folder / "books/a.zip", body));
        ASSERT_TRUE(server.isRunning());
    }
    void TearDown() override { platform::Clock::setReal(); }

    std::shared_ptr<FtpReadStream> openStream(Reader& reader, std::uint64_t offset = 0) {
        auto stream = FtpReadStream::create(server.anonymousURL("//books/a.zip"));
        stream->setTransferOffset(offset);
        stream->setFetchResourceInfo(true);
        stream->setClient(reader.client());
        stream->scheduleInRunLoop(RunLoop::current());
        stream->open();
        return stream;
    }

    const std::string body = patternText(300000);
    TemporaryFolder folder;
    FtpStandInServer server{folder.path()};
};

TEST_F(NetFtpReadStreamTest, OnlyFtpAddressesMakeAStream) {
    EXPECT_TRUE(FtpReadStream::create("ftp://127.0.0.1/a.zip"));
    EXPECT_TRUE(FtpReadStream::create("FTP://host//books/a.zip"));
    for (const char* bad : {"http://host/a.zip", "ftp://", "ftp:///a.zip", "a.zip", "",
                            "ftp://host/a\r\nDELE b.zip"}) {
        EXPECT_FALSE(FtpReadStream::create(bad)) << bad;
    }
}

TEST_F(NetFtpReadStreamTest, AClosedStreamTakesNoClient) {
    auto stream = FtpReadStream::create(server.anonymousURL("//books/a.zip"));
    ASSERT_TRUE(stream);
    int events = 0;
    EXPECT_TRUE(stream->setClient([&](FtpReadStream&, FtpReadStream::Event) { ++events; }));
    stream->close();
    EXPECT_FALSE(stream->setClient([&](FtpReadStream&, FtpReadStream::Event) { ++events; }));
    EXPECT_EQ(events, 0);
}

TEST_F(NetFtpReadStreamTest, WholeFileWithItsSizeBeforeTheBytes) {
    Reader reader;
    auto stream = openStream(reader);
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.ended; }, 20));
    EXPECT_EQ(reader.events.front(), Event::OpenCompleted);
    EXPECT_EQ(reader.last(), Event::EndEncountered);
    EXPECT_EQ(reader.sizeAtOpen, body.size());
    EXPECT_EQ(reader.bytes, body);
    EXPECT_EQ(stream->status(), FtpReadStream::Status::AtEnd);
    EXPECT_EQ(server.commands("RETR"), std::vector<std::string>{"RETR a.zip"});
}

TEST_F(NetFtpReadStreamTest, OffsetAsksTheServerForTheRestOnly) {
    Reader reader;
    auto stream = openStream(reader, 123457);
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.ended; }, 20));
    EXPECT_EQ(reader.last(), Event::EndEncountered);
    EXPECT_EQ(reader.sizeAtOpen, body.size());
    EXPECT_EQ(reader.bytes, body.substr(123457));
    EXPECT_EQ(server.commands("REST"), std::vector<std::string>{"REST 123457"});
}

TEST_F(NetFtpReadStreamTest, NoSizeAnnouncedStillEndsAtTheEndOfTheFile) {
    server.announceSize(false);
    Reader reader;
    auto stream = openStream(reader);
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.ended; }, 20));
    EXPECT_EQ(reader.last(), Event::EndEncountered);
    EXPECT_EQ(reader.sizeAtOpen, std::nullopt);
    EXPECT_EQ(reader.bytes, body);
}

TEST_F(NetFtpReadStreamTest, BreakdownsAreErrorsNeverEnds) {
    struct Case {
        const char* name;
        std::function<void(FtpStandInServer&)> fault;
        bool opens;
        long domain;
        long code;
    };
    const std::vector<Case> cases = {
        // Short of the announced size the data connection's close is the error itself.
        {"cut with the size known", [](FtpStandInServer& s) { s.cutAfter(70000); }, true,
         FtpReadStream::kErrorDomainPOSIX, ECONNRESET},
        {"cut with no size", [](FtpStandInServer& s) { s.cutAfter(70000), s.announceSize(false); },
         true, FtpReadStream::kErrorDomainFTP, 426},
        {"login refused", [](FtpStandInServer& s) { s.refuseLogin(true); }, false,
         FtpReadStream::kErrorDomainFTP, 530},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder root;
        ASSERT_TRUE(TemporaryFolder::writeFile(root / "books/a.zip", body));
        FtpStandInServer own(root.path());
        c.fault(own);
        Reader reader;
        auto stream = FtpReadStream::create(own.anonymousURL("/books/a.zip"));
        stream->setFetchResourceInfo(true);
        stream->setClient(reader.client());
        stream->scheduleInRunLoop(RunLoop::current());
        stream->open();
        ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.ended; }, 20));
        EXPECT_EQ(reader.last(), Event::ErrorOccurred);
        EXPECT_EQ(reader.events.front() == Event::OpenCompleted, c.opens);
        ASSERT_TRUE(stream->error());
        EXPECT_EQ(stream->error()->domain, c.domain);
        EXPECT_EQ(stream->error()->code, c.code);
        EXPECT_LT(reader.bytes.size(), body.size());
        if (c.opens) {
            EXPECT_EQ(reader.bytes, body.substr(0, 70000));
        }
    }
}

TEST_F(NetFtpReadStreamTest, UnscheduledStreamHearsNothingAndGoesOnOnTheSameConnection) {
    server.holdAfter(100000);
    Reader reader;
    auto stream = openStream(reader);
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.bytes.size() == 100000; }, 20));
    ASSERT_TRUE(server.waitUntilHeld());
    stream->unscheduleFromRunLoop();
    std::size_t eventsWhilePaused = reader.events.size();
    server.release();
    RunLoop::current().runUntilIdle();
    EXPECT_EQ(reader.events.size(), eventsWhilePaused);
    stream->scheduleInRunLoop(RunLoop::current());
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.ended; }, 20));
    EXPECT_EQ(reader.last(), Event::EndEncountered);
    EXPECT_EQ(reader.bytes, body);
    EXPECT_EQ(server.commands("RETR").size(), 1u);
    EXPECT_EQ(server.commands("USER").size(), 1u);
}

TEST_F(NetFtpReadStreamTest, IdleTimeOutIsCrossedOnTheManualClock) {
    platform::Clock::setManual();
    server.holdAfter(50000);
    Reader reader;
    auto stream = FtpReadStream::create(server.anonymousURL("/books/a.zip"));
    stream->setIdleTimeout(60);
    stream->setClient(reader.client());
    stream->scheduleInRunLoop(RunLoop::current());
    stream->open();
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return reader.bytes.size() == 50000; }, 20));
    ASSERT_TRUE(server.waitUntilHeld());
    RunLoop::current().advance(59.9);
    EXPECT_FALSE(reader.ended);
    RunLoop::current().advance(0.2);
    ASSERT_TRUE(reader.ended);
    EXPECT_EQ(reader.last(), Event::ErrorOccurred);
    EXPECT_EQ(stream->error()->domain, FtpReadStream::kErrorDomainPOSIX);
    EXPECT_EQ(stream->error()->code, ETIMEDOUT);
}

TEST_F(NetFtpReadStreamTest, ClosingInsideAnEventStopsEverything) {
    Reader reader;
    auto stream = FtpReadStream::create(server.anonymousURL("/books/a.zip"));
    int calls = 0;
    stream->setClient([&](FtpReadStream& s, Event) {
        ++calls;
        s.close();
    });
    stream->scheduleInRunLoop(RunLoop::current());
    stream->open();
    ASSERT_TRUE(RunLoop::current().runUntil([&] { return calls > 0; }, 20));
    RunLoop::current().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stream->status(), FtpReadStream::Status::Closed);
}

}  // namespace
