#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/DebugLog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/foundation/Strings.h"
#include "testing/LogCapture.h"
#include "testing/TemporaryFolder.h"

TEST(FoundationLog, SinkGetsWholeLinesFromManyThreads) {
    testing::LogCapture capture;
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                platform::log("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
        });
    }
    for (auto& t : threads) t.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kEach});
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size());
    EXPECT_EQ(unique.count("thread 7 line 199"), 1u);  // trailing newline dropped
}

TEST(FoundationLog, SinksNestAndRestore) {
    std::vector<std::string> outer;
    platform::LogSink before =
        platform::setLogSink([&](std::string_view l) { outer.emplace_back(l); });
    {
        testing::LogCapture inner;
        platform::log("to inner");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"to inner"});
    }
    platform::log("to outer");
    EXPECT_EQ(outer, std::vector<std::string>{"to outer"});
    platform::setLogSink(std::move(before));
}

TEST(FoundationLog, LoggingFromInsideTheSinkDoesNotDeadlock) {
    std::vector<std::string> seen;
    platform::LogSink before = platform::setLogSink([&](std::string_view l) {
        seen.emplace_back(l);
        platform::log("nested line goes to stderr");  // would self-deadlock without the guard
    });
    platform::log("first");
    platform::log("second");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    platform::setLogSink(std::move(before));
}

// Every secret a log line may carry, in the forms our URLs, bodies and envelopes take: each
// value is masked wherever the line goes, and what is not a secret stays.
TEST(FoundationLog, SessionIdsKeysAndURLPasswordsAreMaskedInEveryLine) {
    struct Case {
        const char* line;
        const char* masked;
    } cases[] = {
        {"GET failed: http://h/api?action=list&sessionId=9f2c1e&page=2",
         "GET failed: http://h/api?action=list&sessionId=***&page=2"},
        {"reply {\"Code\":\"200\",\"SessionID\":\"9f2c1e\",\"n\":1}",
         "reply {\"Code\":\"200\",\"SessionID\":\"***\",\"n\":1}"},
        {"ReqContent=%7B%22common%22%3A%7B%22sessionId%22%3A%229f2c1e%22%7D%7D",
         "ReqContent=%7B%22common%22%3A%7B%22sessionId%22%3A%22***%22%7D%7D"},
        {"open http://office/oa/main.jsp?session=ab12cd&x=1",
         "open http://office/oa/main.jsp?session=***&x=1"},
        {"login sessionkey=0011aabb&id=7", "login sessionkey=***&id=7"},
        {"portal headers UID: 10001 UKEY: k3y99", "portal headers UID: 10001 UKEY: ***"},
        {"form UKEY=k3y99&UID=10001", "form UKEY=***&UID=10001"},
        {"{\"userkey\":\"k3y99\"}", "{\"userkey\":\"***\"}"},
        {"FTP failed: ftp://trainer:s3cr3t@10.0.0.5:21/course/1.zip",
         "FTP failed: ftp://trainer:***@10.0.0.5:21/course/1.zip"},
        {"see ftp://anonymous@host/x and http://h:80/y",
         "see ftp://anonymous@host/x and http://h:80/y"},
        {"a=1 password=pw1 b=ftp://u:p@h/", "a=1 password=*** b=ftp://u:***@h/"},
        {"the session ended after 30 s", "the session ended after 30 s"},
        // The client id of a sign-in, which every later request carries as the member's.
        {"Response {\"code\":\"200\",\"content\":{\"userId\":\"10001\",\"clientID\":\"c-7f3a\"}}",
         "Response {\"code\":\"200\",\"content\":{\"userId\":\"10001\",\"clientID\":\"***\"}}"},
        {"GET failed: http://h/api?clientId=c-7f3a&page=2",
         "GET failed: http://h/api?clientId=***&page=2"},
        {"ReqContent=%7B%22common%22%3A%7B%22clientId%22%3A%22c-7f3a%22%2C%22plat%22%3A%22iPhone%"
         "22%7D%7D",
         "ReqContent=%7B%22common%22%3A%7B%22clientId%22%3A%22***%22%2C%22plat%22%3A%22iPhone%22%"
         "7D%7D"},
        {"body {\"s\":\"{\\\"clientId\\\":\\\"c-7f3a\\\"}\"}",
         "body {\"s\":\"{\\\"clientId\\\":\\\"***\\\"}\"}"},
        {"{\"CLIENTID\":4711,\"n\":1}", "{\"CLIENTID\":***,\"n\":1}"},
        {"CREATE TABLE bookList (bookID integer, clientID integer)",
         "CREATE TABLE bookList (bookID integer, clientID integer)"},
    };
    testing::LogCapture capture;
    for (const Case& c : cases) platform::log(c.line);
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].masked);
}

// Debug output (whole replies) never reaches the terminal: without a debug log file it goes
// nowhere, with one it is appended there, its secrets masked, in a file readable by the user
// alone.
TEST(FoundationLog, DebugLinesGoToTheDebugFileAndNeverToTheTerminal) {
    testing_support::TemporaryFolder folder;
    const std::string terminal = folder / "stderr.txt";
    const std::string debugFile = folder / "debug.log";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int redirected = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(redirected, 0);
    ::dup2(redirected, STDERR_FILENO);
    ::close(redirected);

    platform::debugLog("dic: {\"userName\":\"Wang\"}");
    const bool opened = platform::setDebugLogFile(debugFile);
    platform::debugLog("dic: first\n");
    platform::debugLog("dic: second sessionId=9f2c1e");
    platform::setDebugLogFile({});
    platform::debugLog("dic: after the file is let go");
    platform::log("a diagnostic line");

    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ASSERT_TRUE(opened);
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(read(terminal), "a diagnostic line\n");
    EXPECT_EQ(read(debugFile), "dic: first\ndic: second sessionId=***\n");
    struct stat st {};
    ASSERT_EQ(::stat(debugFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A line of megabytes (a request address carrying a pasted text) is written by its start: every
// line a log writes stays within the bound, is cut before a UTF-8 character, says how many bytes
// it left out, and still has its secrets masked. Shorter lines, and the other lines of a text,
// are written whole.
TEST(FoundationLog, ALineOfMegabytesIsCutAtTheBoundAndSaysWhatItLeftOut) {
    const std::size_t bound = platform::kMaxLogLineBytes;
    std::string chinese;
    while (chinese.size() < 5u << 20) chinese += "搜索";
    const std::string secretThenText = "GET failed: http://h/x?sessionId=9f2c1e&q=" + chinese;
    const std::string exact(bound, 'x');
    struct Case {
        std::string text;
        std::vector<std::size_t> wholeLines;  // indexes of the lines written as they were
    } cases[] = {
        {secretThenText, {}},
        {"first\n" + chinese + "\nlast", {0, 2}},
        {exact, {0}},
        {exact + "y", {}},
    };
    testing_support::TemporaryFolder folder;
    const std::string debugFile = folder / "debug.log";
    ASSERT_TRUE(platform::setDebugLogFile(debugFile));
    testing::LogCapture capture;
    for (const Case& c : cases) {
        platform::log(c.text);
        platform::debugLog(c.text);
    }
    platform::setDebugLogFile({});
    std::vector<std::string> written = capture.lines();
    std::vector<std::string> filed;
    {
        std::ifstream in(debugFile);
        for (std::string line; std::getline(in, line);) filed.push_back(line);
    }
    for (const auto* lines : {&written, &filed}) {
        std::vector<std::string> all;
        for (const auto& l : *lines) {
            std::stringstream split(l);
            for (std::string part; std::getline(split, part);) all.push_back(part);
        }
        std::size_t at = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text.substr(0, 40));
            std::vector<std::string> original;
            std::stringstream split(c.text);
            for (std::string part; std::getline(split, part);) original.push_back(part);
            for (std::size_t i = 0; i < original.size(); ++i, ++at) {
                ASSERT_LT(at, all.size());
                const std::string& line = all[at];
                EXPECT_LE(line.size(), bound);
                EXPECT_TRUE(platform::strings::isValidUTF8(line));
                const bool whole =
                    std::find(c.wholeLines.begin(), c.wholeLines.end(), i) != c.wholeLines.end();
                if (whole) {
                    EXPECT_EQ(line, original[i]);
                    continue;
                }
                const std::size_t note = line.rfind(" [… ");
                ASSERT_NE(note, std::string::npos) << line.substr(0, 80);
                const std::size_t left = std::stoul(line.substr(note + std::string(" [… ").size()));
                EXPECT_EQ(line.substr(line.size() - 16), " bytes left out]");
                EXPECT_GT(note, bound / 2) << "most of the bound is kept";
                const std::string kept = line.substr(0, note);
                if (original[i].find("sessionId=") != std::string::npos) {
                    EXPECT_EQ(kept.rfind("GET failed: http://h/x?sessionId=***&q=搜索", 0), 0u);
                    EXPECT_EQ(kept.find("9f2c1e"), std::string::npos);
                    EXPECT_EQ(left, original[i].size() - (kept.size() + 3));
                } else {
                    EXPECT_EQ(original[i].rfind(kept, 0), 0u) << "the line's own start";
                    EXPECT_EQ(left, original[i].size() - kept.size());
                }
            }
        }
        EXPECT_EQ(at, all.size());
    }
}
