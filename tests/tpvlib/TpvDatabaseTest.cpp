// The offline database: the versioned file in Documents, the 25 tables with their columns and
// keys, opening again, failures to open or create, the shared handle's life, transactions, and
// statements binding by placeholder index and reading by column with SQLite's result codes.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TpvTestEnvironment.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "testing/DebugLogEntries.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace fs = std::filesystem;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// Runs the database connection class and its statement wrapper against real SQLite files and
// checks what ends up in them. The shared handle is process-wide state, so the fixture closes it
// before and after each test, and a test that needs it calls prepareBizDB first. Where the file's
// content matters, a second connection from doOpenDB reads it back, which tells committed data
// from what the shared handle alone can see. The debug log is the other witness: a clean run
// leaves it empty, and failures are counted by their text. The statement tests extend the same
// fixture but work on a small table in their own file.
constexpr int kSqliteRange = 25;

// Helpers here read through whatever handle they are given, so one query can be run on the shared
// handle or on an independent connection.
class TpvDatabaseTest : public TpvTest {
  protected:
    void SetUp() override {
        TpvTest::SetUp();
        // A fixed time keeps the run independent of the real clock.
        platform::Clock::setManual(1386466867.0);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        // A handle left open by earlier code would make prepareBizDB return that one instead of
        // opening the file this test expects.
        TpvDBConnection::closeDB();
    }
    void TearDown() override {
        // Closed before the base fixture's own teardown, so the file is no longer held by the
        // shared handle when that runs.
        TpvDBConnection::closeDB();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        TpvTest::TearDown();
    }

    // The name is spelled out here and not taken from assembleBizDBPath, so a change in how the
    // path is built shows up as a failing test.
    static fs::path expectedFile() {
        return platform::AppHome::documents() / "PelmarDB_1.1.9.sqlite";
    }

    // Rows of a one-column text query on handle, in order.
    static std::vector<std::string> column(sqlite3* db, const char* sql,
                                           const std::optional<std::string>& arg = std::nullopt) {
        // The statement lives only for this call. Stepping it to its end also finishes SQLite's
        // read on that connection, so a helper call leaves no lock behind that could block a later
        // write or commit.
        TpvStatement statement(db, sql);
        if (arg) statement.bindString(arg, 1);
        std::vector<std::string> rows;
        // An error code ends the loop just as kDone does, so a failing query gives a short or
        // empty list and no message. Callers notice it only by comparing with the rows they
        // expect. A NULL becomes "<null>", which keeps it apart from an empty string.
        while (statement.step() == TpvStatement::kRow)
            rows.push_back(statement.getString(0).value_or("<null>"));
        return rows;
    }

    // "name type[ pkN][ =default]" of each column, through its own connection to the file.
    static std::string describe(sqlite3* db, const std::string& table) {
        TpvStatement statement(db,
                               "select name, type, pk, dflt_value from pragma_table_info(?) "
                               "order by cid");
        statement.bindString(table, 1);
        std::string out;
        while (statement.step() == TpvStatement::kRow) {
            if (!out.empty()) out += ", ";
            out += *statement.getString(0) + " " + upper(*statement.getString(1));
            // pk is 0 outside the primary key and otherwise the column's 1-based place in it, so
            // composite keys are checked for order too: userProfile reads pk1, pk2, pk3.
            if (int pk = statement.getInt32(2)) out += " pk" + std::to_string(pk);
            if (auto dflt = statement.getString(3)) out += " =" + *dflt;
        }
        return out;
    }

    static std::string upper(std::string text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }
    // The table description's type names are upper-cased by SQLite; compare them that way.
    static std::string upperTypes(const std::string& columns) {
        std::string out;
        std::size_t at = 0;
        // Only the second word of each item is raised, since column names must still match
        // exactly. For "isMyCourse integer =0" the type starts at 11 and ends at 18, giving
        // "isMyCourse INTEGER =0".
        while (at < columns.size()) {
            std::size_t end = columns.find(", ", at);
            if (end == std::string::npos) end = columns.size();
            std::string item = columns.substr(at, end - at);
            std::size_t typeAt = item.find(' ') + 1;
            std::size_t typeEnd = item.find(' ', typeAt);
            // An item without a key or default mark has no second space. The type then runs to the
            // end, and the substr for the rest starts at size(), which is allowed and gives an
            // empty string.
            if (typeEnd == std::string::npos) typeEnd = item.size();
            item = item.substr(0, typeAt) + upper(item.substr(typeAt, typeEnd - typeAt)) +
                   item.substr(typeEnd);
            out += (out.empty() ? "" : ", ") + item;
            // Steps over the comma and space. After the last item this lands beyond the end of the
            // text, which stops the loop.
            at = end + 2;
        }
        return out;
    }

    // Both ends are included and each column brings its own leading comma, so the result can be
    // appended straight after another column: params(2, 4) gives ", param2 TEXT, param3 TEXT,
    // param4 TEXT". A range with from above to gives an empty string.
    static std::string params(int from, int to) {
        std::string out;
        for (int i = from; i <= to; ++i) out += ", param" + std::to_string(i) + " TEXT";
        return out;
    }
};

TEST_F(TpvDatabaseTest, FreshInstallCreatesTheVersionedFileWithEveryTableColumnAndKey) {
    EXPECT_EQ(TpvDBConnection::assembleBizDBPath("PelmarDB"), expectedFile().string());
    // Shows that the file found later was made by prepareBizDB and was not lying there already.
    ASSERT_FALSE(fs::exists(expectedFile()));

    sqlite3* shared = TpvDBConnection::prepareBizDB();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(TpvDBConnection::sharedHandle(), shared);
    EXPECT_TRUE(fs::is_regular_file(expectedFile()));
    // A table that cannot be created is reported in the log, so an empty log means that none was
    // refused.
    EXPECT_TRUE(testing::debugLogEntries().empty());

    // Read back through a connection of its own, as the next start would.
    TpvDBConnection::Handle reader = TpvDBConnection::doOpenDB(expectedFile().string());
    ASSERT_TRUE(reader);

    struct Expected {
        std::string table;
        std::string columns;
    };
    // The order of this list matters as well as its content: the table names are compared in
    // sequence with the file's schema records and with tableNames(). A new table has to be entered
    // at the place where it is created.
    const std::vector<Expected> schema = {
        {"images", "url TEXT pk1, image BLOB, updated_at double"},
        {"chats",
         "uuid TEXT pk1, type integer, isRoomMsg integer, data double, text TEXT, "
         "messageObject blob, isPrivate integer, senderID TEXT, receiverID text, groupID text, "
         "insertData double, isRead integer, isListened integer"},
        {"chatsImage",
         "uuid TEXT pk1, resPath TEXT, resURL TEXT, thumbData blob, thumbDataSize long"},
        {"chatsVoice", "uuid TEXT pk1, resPath TEXT, resID TEXT, duration long"},
        {"user",
         "userId integer pk1, portraitName TEXT, chName TEXT, enName TEXT, company TEXT, "
         "department TEXT, position TEXT, city TEXT, address TEXT, phone TEXT, weixin TEXT, "
         "email TEXT, firstChar TEXT, isActivation integer, isFriend integer, timestamp long, "
         "isDelete integer"},
        {"userProfile",
         "userId integer pk1, groupId integer pk2, displayIndex integer pk3, propName TEXT, "
         "propValue TEXT, isFriend integer, isDelete integer"},
        {"courseInfo",
         "trainingCourseID integer pk1, trainingCourseTitle TEXT, trainingCourseIntroduction "
         "TEXT, chapterNumber integer, completedChapterNumber integer, timestamp double, "
         "isMyCourse integer, isDelete integer"},
        {"courseListInfo",
         "courseID integer pk1, courseTitle TEXT, courseType integer, chapterNumber integer, "
         "isMyCourse integer =0, categoryID integer"},
        {"chapterListInfo",
         "chapterID integer pk1, courseID integer, chapterTitle TEXT, chapterFileURL TEXT, "
         "chapterCompletion TEXT, percentage float, isDownloaded integer, isDelete integer, "
         "downloadedSize double =0, fileSize double =0"},
        {"businessCategoryInfo",
         "param1 integer pk1" + params(2, 20) + ", timestamp double, isDelete integer"},
        {"businessDetailInfo",
         "categoryID integer pk1, parentID integer pk2, timestamp double, param1 TEXT pk3, "
         "param2 TEXT pk4" +
             params(3, 10) + ", isDelete int"},
        {"businessDetailImages",
         "imageID integer pk1, projectId integer pk2, timestamp double, imageURL TEXT, "
         "sortOrder integer, target TEXT, title TEXT, isDelete int"},
        {"infoScrollWallImages",
         "imageID integer pk1, imageURL TEXT, sortOrder integer, target TEXT, title TEXT, "
         "timestamp double, isDelete int"},
        {"infoList",
         "informationID integer pk1, title TEXT, lastUpdateTime TEXT, clientID integer, "
         "zipURL TEXT, htmlURL TEXT, sortOrder integer, comment integer, reader integer, "
         "linkType integer, link TEXT, informationType integer, timestamp double, "
         "isDelete integer"},
        {"aloneMarketing",
         "param1 TEXT pk1" + params(2, 20) + ", parentId TEXT, timestamp double, isDelete integer"},
        {"circleMarketingImage",
         "eventId integer pk1, imageIndex integer, imageType integer, url TEXT pk2, "
         "isDelete integer"},
        {"circleMarketingApply",
         "eventId integer pk1, applyId integer pk2, applyResult TEXT, applyTitle TEXT, "
         "isDelete integer"},
        {"circleMarketingInfo",
         "eventId integer pk1, applyCount integer, displayIndex integer, endTime double, "
         "endTimeStr TEXT, eventAddress TEXT, eventDescription TEXT, eventTitle TEXT, "
         "param1 TEXT, param2 TEXT, param3 TEXT, startTime double, startTimeStr TEXT, "
         "eventURL TEXT, eventType integer, applyCheck integer, zipUrl TEXT, "
         "applyStatus integer, timestamp double, isDelete integer"},
        {"communicateGroupList",
         "userId TEXT pk1, canChat integer, canDelete integer, canInvite integer, "
         "canQuit integer, canViewLog integer, displayIndex integer, groupDescription TEXT, "
         "groupEmail TEXT, groupId integer pk2, groupImage TEXT, groupName TEXT, "
         "groupPhone TEXT, groupType integer, groupWebsite TEXT, invitationPublicLevel integer, "
         "userCount integer, userStatus integer, auditNeededLevel integer, "
         "groupUserImageArray TEXT, groupUserIdArray TEXT, groupUserNameArray TEXT, "
         "timestamp double, isDelete integer"},
        {"commonTable", "commonKey TEXT pk1, commonValue TEXT"},
        {"bookList",
         "bookID integer pk1, bookImage TEXT, bookTitle TEXT, bookCategory TEXT, "
         "clientID integer, informationType integer, lastUpdateTime TEXT, commendReason TEXT, "
         "zipURL TEXT, sortOrder integer, reader integer, linkType integer, link TEXT, "
         "comment integer, title TEXT, timestamp double, isDelete integer"},
        {"orderList",
         "orderID TEXT pk1, orderCode TEXT, orderDate TEXT, statusDesc TEXT, status integer, "
         "totalAmount integer, totalQty integer, userName TEXT, vipLevel integer, "
         "timestamp double"},
        {"messageList",
         "messageId TEXT pk1, vipId TEXT, text TEXT, imageUrl TEXT, videoUrl TEXT, "
         "voiceUrl TEXT, title TEXT, oriUrl TEXT, timestamp double"},
        {"customer",
         "vipID TEXT pk1, openID TEXT, weixinID TEXT, headImageUrl TEXT, vipName TEXT, "
         "timestamp double"},
        {"message",
         "messageId TEXT pk1, vipId TEXT, materialTypeId integer, text TEXT, imageUrl TEXT, "
         "videoUrl TEXT, voiceUrl TEXT, oriUrl TEXT, createTime TEXT, lastUpdateTime TEXT, "
         "timestamp double, isMyMessage integer, senderId TEXT, receiverId TEXT, "
         "isRead integer, isListened integer"},
    };
    // Stops the test early if a table was dropped from or added to the list above by mistake. The
    // loops below would otherwise check only what is listed.
    ASSERT_EQ(schema.size(), 25u);

    std::vector<std::string> names;
    for (const auto& expected : schema) names.push_back(expected.table);
    // Creation order is the order of the file's schema records.
    EXPECT_EQ(
        column(reader.get(), "select name from sqlite_master where type = 'table' order by rowid"),
        names);
    // tableNames() has to agree with the file itself, because the failure tests below use it to
    // predict the log entries.
    EXPECT_EQ(TpvDBConnection::tableNames(), names);
    for (const auto& expected : schema)
        EXPECT_EQ(describe(reader.get(), expected.table), upperTypes(expected.columns))
            << expected.table;
    // The declared types stand in the file as written, lower-case ones included.
    struct Declared {
        std::string table;
        std::string fragment;
    };
    // describe() raises the type names to upper case, so it cannot show how they were written.
    // These fragments are looked up in the stored create statement instead. The mark after
    // "isDelete int" is part of the check: without it the fragment would also match "isDelete
    // integer".
    for (const Declared& d :
         std::vector<Declared>{{"chats", "receiverID text, groupID text"},
                               {"chats", "messageObject blob"},
                               {"chatsImage", "thumbDataSize long"},
                               {"chapterListInfo", "percentage float"},
                               {"businessDetailInfo", "isDelete int,"},
                               {"infoScrollWallImages", "isDelete int)"},
                               {"courseListInfo", "isMyCourse integer default 0"}}) {
        std::vector<std::string> sql =
            column(reader.get(), "select sql from sqlite_master where name = ?", d.table);
        // Without exactly one row, sql[0] below might not exist, so the test has to stop here.
        ASSERT_EQ(sql.size(), 1u) << d.table;
        EXPECT_NE(sql[0].find(d.fragment), std::string::npos) << sql[0];
    }

    EXPECT_EQ(column(reader.get(), "select count(*) from messageList"),
              std::vector<std::string>{"0"});
}

TEST_F(TpvDatabaseTest, SecondPrepareKeepsTheHandleAndLogsNothing) {
    sqlite3* first = TpvDBConnection::prepareBizDB();
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the open connection was kept. A second open would also leave
    // statements made in between on a different connection.
    EXPECT_EQ(TpvDBConnection::prepareBizDB(), first);
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

TEST_F(TpvDatabaseTest, ReopeningAnExistingFileKeepsItsRows) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    {
        // The block ends the statement's life before closeDB, so nothing made from the handle is
        // still out when the file is closed.
        auto insert = TpvDBConnection::statementWithQuery(
            "INSERT OR REPLACE INTO orderList(orderID, totalAmount, timestamp) VALUES(?,?,?)");
        ASSERT_TRUE(insert && insert->isPrepared());
        insert->bindString("A-1", 1);
        insert->bindInt32(1250, 2);
        insert->bindDouble(1386466867000.0, 3);
        // An insert returns no rows, so success is kDone on the first step.
        EXPECT_EQ(insert->step(), TpvStatement::kDone);
    }
    TpvDBConnection::closeDB();
    EXPECT_EQ(TpvDBConnection::sharedHandle(), nullptr);

    // This runs the table creation again on a file that already has the tables. It has to pass
    // over them quietly, which the row below and the empty log at the end confirm.
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    auto select = TpvDBConnection::statementWithQuery(
        "select orderID, totalAmount, timestamp from orderList");
    ASSERT_TRUE(select);
    ASSERT_EQ(select->step(), TpvStatement::kRow);
    EXPECT_EQ(select->getString(0), "A-1");
    EXPECT_EQ(select->getInt32(1), 1250);
    EXPECT_DOUBLE_EQ(select->getDouble(2), 1386466867000.0);
    EXPECT_EQ(select->step(), TpvStatement::kDone);
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

// The file carries this release's version text, whatever a setting says.
TEST_F(TpvDatabaseTest, TheFileIsNamedForThisReleasesVersion) {
    // A value unlike the one in the expected names, so a path built from the setting would differ
    // and fail.
    platform::Settings::instance().set("appVersion", "1.2.0");
    EXPECT_EQ(TpvDBConnection::assembleBizDBPath("PelmarDB"),
              (platform::AppHome::documents() / "PelmarDB_1.1.9.sqlite").string());
    EXPECT_EQ(TpvDBConnection::assembleBizDBPath("Other"),
              (platform::AppHome::documents() / "Other_1.1.9.sqlite").string());
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_TRUE(fs::exists(expectedFile()));
    EXPECT_FALSE(fs::exists(platform::AppHome::documents() / "PelmarDB_1.2.0.sqlite"));
}

TEST_F(TpvDatabaseTest, FileNameNeverLeavesDocuments) {
    // Each slash becomes a dash while the dots stay. The leading ".." is then just the start of
    // one file name and no longer a step up to the parent folder.
    EXPECT_EQ(TpvDBConnection::assembleBizDBPath("../Pelmar/DB"),
              (platform::AppHome::documents() / "..-Pelmar-DB_1.1.9.sqlite").string());
}

TEST_F(TpvDatabaseTest, AfterCloseNoStatementIsMade) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    TpvDBConnection::closeDB();
    EXPECT_EQ(TpvDBConnection::sharedHandle(), nullptr);
    // Without a handle the result is a null pointer. That differs from a query that fails to
    // prepare on an open handle, which gives an object whose isPrepared() is false, so callers
    // have two cases to handle.
    EXPECT_EQ(TpvDBConnection::statementWithQuery("select 1"), nullptr);
    // Nothing to run them on: no effect, no failure.
    TpvDBConnection::beginTransaction();
    TpvDBConnection::commitTransaction();
    // Closing twice is allowed, which the fixture relies on: its TearDown closes again after tests
    // that have already done so.
    TpvDBConnection::closeDB();
    EXPECT_TRUE(testing::debugLogEntries().empty());
}

TEST_F(TpvDatabaseTest, StatementHeldAcrossCloseStillRunsAndTheFileClosesAfterIt) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    auto kept = TpvDBConnection::statementWithQuery("select count(*) from images");
    ASSERT_TRUE(kept);
    // The shared handle goes away here while a statement is still out. The connection beneath it
    // has to last until that statement is released, or the step below would run on a closed
    // database.
    TpvDBConnection::closeDB();
    ASSERT_EQ(kept->step(), TpvStatement::kRow);
    EXPECT_EQ(kept->getInt32(0), 0);
    // Giving the statement back after the close must not bring the shared handle to life again.
    kept.reset();
    EXPECT_EQ(TpvDBConnection::sharedHandle(), nullptr);
}

TEST_F(TpvDatabaseTest, UnopenableFileIsLoggedAndEveryTableReportedInOrder) {
    // A folder where the file should be: SQLite cannot open it.
    fs::create_directories(expectedFile());
    EXPECT_EQ(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(TpvDBConnection::sharedHandle(), nullptr);

    std::vector<std::string> entries = testing::debugLogEntries();
    // One entry for the failed open and one for each of the 25 tables.
    ASSERT_EQ(entries.size(), 26u);
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(entries[0].rfind("Failed to open db. Reason: ", 0), 0u) << entries[0];
    // A text longer than the prefix means that some reason was added. The exact wording is checked
    // in OpenFailureNamesSqlitesReason.
    EXPECT_GT(entries[0].size(), std::string("Failed to open db. Reason: ").size());
    const auto& tables = TpvDBConnection::tableNames();
    // Entry 0 is the open failure, so table i is found at entry i + 1.
    for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_EQ(entries[i + 1], "Failed to create '" + tables[i] + "' table.");
    // One name is written out, because the loop above takes its expected names from the class
    // under test and would pass without a single check if that list were empty.
    EXPECT_EQ(entries[1], "Failed to create 'images' table.");
    EXPECT_EQ(TpvDBConnection::statementWithQuery("select 1"), nullptr);
}

TEST_F(TpvDatabaseTest, CorruptFileReportsEveryTableWithoutCrashing) {
    {
        // 4096 bytes of one repeated value cannot start with SQLite's file header, so the first
        // statement that has to read the file is refused.
        std::ofstream out(expectedFile(), std::ios::binary);
        out << std::string(4096, '\x5a');
    }
    // The file opens (SQLite reads lazily) but no statement can be prepared on it.
    EXPECT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(testing::countDebugLogEntries("Failed to create '"), 25u);
    // SQLite's reason appears once per table, so the attempts go on after the first refusal. The
    // non-null handle above means that a successful prepareBizDB does not prove the tables are
    // usable.
    EXPECT_EQ(testing::countDebugLogEntries("(file is not a database)"), 25u);
    auto read = TpvDBConnection::statementWithQuery("select commonValue from commonTable");
    // The handle is open, so a statement object comes back even though it could not be prepared.
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isPrepared());
    EXPECT_NE(read->step(), TpvStatement::kRow);
}

TEST_F(TpvDatabaseTest, OneTableThatCannotBeCreatedIsNamedAndTheOthersStillAppear) {
    {
        // A file from elsewhere whose index takes the name of the chat table.
        TpvDBConnection::Handle other = TpvDBConnection::doOpenDB(expectedFile().string());
        ASSERT_TRUE(other);
        // Tables and indexes share one set of names in SQLite, and "if not exists" passes over an
        // existing table but not over an index of that name. The create statement for chats is
        // therefore refused.
        for (const char* sql :
             {"create table leftovers (x)", "create index chats on leftovers(x)"}) {
            TpvStatement statement(other.get(), sql);
            ASSERT_EQ(statement.step(), TpvStatement::kDone) << sql;
        }
    }
    // A single missing table does not make the whole call fail: the handle is still returned and
    // the log alone tells of the loss.
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    EXPECT_EQ(testing::countDebugLogEntries("Failed to create '"), 1u);
    EXPECT_EQ(testing::countDebugLogEntries("Failed to create 'chats' table."), 1u);
    EXPECT_EQ(testing::countDebugLogEntries(
                  "Failed to prepare statement 'create table if not exists chats ("),
              1u);

    std::vector<std::string> present =
        column(TpvDBConnection::sharedHandle(),
               "select name from sqlite_master where type = 'table' and name != 'leftovers'");
    // The 25 tables less chats. The leftovers table is already excluded by the query.
    EXPECT_EQ(present.size(), 24u);
    EXPECT_EQ(std::count(present.begin(), present.end(), "chats"), 0);
    // chats is second in creation order and message is last, so finding message shows that the
    // work went on to the end.
    EXPECT_EQ(std::count(present.begin(), present.end(), "message"), 1);
}

TEST_F(TpvDatabaseTest, TransactionIsSeenByOtherConnectionsOnlyAfterCommit) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    TpvDBConnection::Handle other = TpvDBConnection::doOpenDB(expectedFile().string());
    ASSERT_TRUE(other);

    // From here the shared connection's writes are visible to itself only, until the commit.
    TpvDBConnection::beginTransaction();
    {
        auto insert = TpvDBConnection::statementWithQuery(
            "INSERT OR REPLACE INTO commonTable(commonKey, commonValue) VALUES(?,?)");
        insert->bindString("k", 1);
        insert->bindString("v", 2);
        ASSERT_EQ(insert->step(), TpvStatement::kDone);
    }
    // The other connection still sees the old state and is not blocked from reading. The helper
    // finishes its read before returning, so it does not stand in the way of the commit that
    // follows.
    EXPECT_EQ(column(other.get(), "select count(*) from commonTable"),
              std::vector<std::string>{"0"});
    TpvDBConnection::commitTransaction();
    EXPECT_EQ(column(other.get(), "select commonValue from commonTable"),
              std::vector<std::string>{"v"});
}

TEST_F(TpvDatabaseTest, WritesOfATurnAreCommittedTogetherWhenTheTurnEndsOrTheFileCloses) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    TpvDBConnection::Handle other = TpvDBConnection::doOpenDB(expectedFile().string());
    ASSERT_TRUE(other);
    // Each write announces the batch again, as separate callers within one turn would. Calls after
    // the first have to join the open batch, not start or commit one.
    auto write = [](const std::string& key) {
        TpvDBConnection::batchWritesUntilTurnEnds();
        auto insert = TpvDBConnection::statementWithQuery(
            "INSERT OR REPLACE INTO commonTable(commonKey, commonValue) VALUES(?,?)");
        insert->bindString(key, 1);
        insert->bindString("v", 2);
        return insert->step();
    };
    // Reads through the other connection, so only committed rows show. The keys are all new, so
    // rowid order is the order of writing.
    const auto seen = [&] {
        return column(other.get(), "select commonKey from commonTable order by rowid");
    };
    auto& loop = platform::RunLoop::main();
    struct Case {
        const char* what;
        std::function<void()> end;  // how the batch ends
    };
    const Case cases[] = {
        {"the turn ends", [&] { loop.runUntilIdle(); }},
        {"an explicit transaction begins",
         [] {
             // SQLite does not nest transactions, so the open batch has to be committed before
             // this one can begin. The pair is empty itself, so the rows that appear come from the
             // batch.
             TpvDBConnection::beginTransaction();
             TpvDBConnection::commitTransaction();
         }},
        // The commit task lost (the loop emptied): the next batch commits the lost one first.
        {"the next batch finds its commit lost",
         [&] {
             // Emptying the loop drops the queued commit while the transaction stays open. The
             // next call has to notice this, or the writes would stay uncommitted.
             loop.reset();
             TpvDBConnection::batchWritesUntilTurnEnds();
         }},
    };
    std::vector<std::string> expected;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows from earlier cases stay in the table, so each case compares with what was there
        // before it. The second case starts from k1 to k3 and adds k4 to k6.
        const auto before = expected;
        for (int i = 0; i < 3; ++i) {
            const std::string key = "k" + std::to_string(++n);
            ASSERT_EQ(write(key), TpvStatement::kDone);
            expected.push_back(key);
        }
        // Held until the batch ends, then all there.
        EXPECT_EQ(seen(), before);
        c.end();
        EXPECT_EQ(seen(), expected);
    }
    // The last case opened a new batch with its own call. Running the loop ends that one, so the
    // check below starts with no batch open.
    loop.runUntilIdle();
    // Closing the file commits an open batch.
    ASSERT_EQ(write("last"), TpvStatement::kDone);
    expected.push_back("last");
    TpvDBConnection::closeDB();
    EXPECT_EQ(seen(), expected);
    // Lets a commit task still queued for the closed batch run with no handle, which has to be
    // harmless.
    loop.runUntilIdle();
}

// The shared handle's statements are reused: one given back must behave as a freshly prepared
// one (no bindings left, no half-read result holding the file), and none may outlive its handle.
TEST_F(TpvDatabaseTest, ReusedStatementsStartFreshAndHoldNoLock) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // Both uses pass the same text, so the second request can be served by the statement given
    // back after the first.
    const char* insert = "INSERT OR REPLACE INTO commonTable(commonKey, commonValue) VALUES(?,?)";
    const char* select = "select commonKey from commonTable order by commonKey";
    {
        auto s = TpvDBConnection::statementWithQuery(insert);
        s->bindString("a", 1);
        s->bindString("kept?", 2);
        ASSERT_EQ(s->step(), TpvStatement::kDone);
    }
    {
        auto s = TpvDBConnection::statementWithQuery(insert);
        s->bindString("b", 1);  // the value left unbound must be NULL, not "kept?"
        ASSERT_EQ(s->step(), TpvStatement::kDone);
    }
    TpvDBConnection::Handle other = TpvDBConnection::doOpenDB(expectedFile().string());
    ASSERT_TRUE(other);
    EXPECT_EQ(column(other.get(), "select ifnull(commonValue, '<null>') from commonTable "
                                  "order by commonKey"),
              (std::vector<std::string>{"kept?", "<null>"}));
    {
        // Left after its first row: while out it may hold the file, once back it must not.
        auto s = TpvDBConnection::statementWithQuery(select);
        ASSERT_EQ(s->step(), TpvStatement::kRow);
    }
    // Writing from the other connection needs the file free of readers when it commits. A
    // statement given back without a reset would still hold its read lock, and this step would
    // report busy instead of kDone.
    TpvStatement write(other.get(), "insert into commonTable values('c', 'x')");
    EXPECT_EQ(write.step(), TpvStatement::kDone);
    auto again = TpvDBConnection::statementWithQuery(select);
    ASSERT_EQ(again->step(), TpvStatement::kRow);
    // A reused statement has to begin at the first row. Had it gone on from where it was left, it
    // would give "b".
    EXPECT_EQ(again->getString(0), "a");
}

TEST_F(TpvDatabaseTest, StatementsOfAClosedHandleAreNotReusedOnTheNextOne) {
    const char* count = "select count(*) from commonTable";
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    { ASSERT_EQ(TpvDBConnection::statementWithQuery(count)->step(), TpvStatement::kRow); }
    // Taken out before the close and returned after it, so at its return the handle it belongs to
    // is no longer the shared one.
    auto heldAcross = TpvDBConnection::statementWithQuery(count);
    TpvDBConnection::closeDB();
    heldAcross.reset();  // given back after the close: finalized, not kept
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // Several rounds, because the first may prepare a new statement while later ones may get a
    // reused one. Both have to work on the new handle.
    for (int i = 0; i < 3; ++i) {
        auto s = TpvDBConnection::statementWithQuery(count);
        ASSERT_EQ(s->step(), TpvStatement::kRow);
        EXPECT_EQ(s->getInt32(0), 0);
    }
}

TEST_F(TpvDatabaseTest, SharedStatementThatFailsToPrepareIsLoggedEveryTime) {
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // Two log entries for two requests mean that a failed statement is not kept and handed out
    // silently the second time.
    for (int i = 0; i < 2; ++i) {
        auto s = TpvDBConnection::statementWithQuery("selec 1");
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isPrepared());
    }
    EXPECT_EQ(testing::countDebugLogEntries("Failed to prepare statement 'selec 1'"), 2u);
}

// ---- Statements ----

class TpvStatementTest : public TpvDatabaseTest {
  protected:
    // The table lives in a separate file with its own connection, so these tests do not depend on
    // the shared handle or the app's tables. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        TpvDatabaseTest::SetUp();
        db_ = TpvDBConnection::doOpenDB((platform::AppHome::tmp() / "statements.sqlite").string());
        ASSERT_TRUE(db_);
        TpvStatement create(db_.get(),
                            "create table t (k integer primary key, s TEXT, i integer, "
                            "big integer, d double, b blob)");
        ASSERT_EQ(create.step(), TpvStatement::kDone);
    }
    void TearDown() override {
        // Statements local to a test are already gone when TearDown runs, so the connection has
        // none left when it is released.
        db_.reset();
        TpvDatabaseTest::TearDown();
    }
    TpvDBConnection::Handle db_;
};

TEST_F(TpvStatementTest, ValuesBoundByPositionComeBackByColumn) {
    struct Row {
        int key;
        std::optional<std::string> text;
        std::int32_t small;
        std::int64_t big;
        double real;
        platform::Bytes blob;
    };
    // The values sit where a wrong type or length would show. 4294967296 is 2 to the power 32 and
    // would become 0 in 32 bits, 2147483647 is the largest 32-bit integer, and the first blob has
    // zero bytes at its start and inside, so its length cannot come from a terminator.
    const std::vector<Row> rows = {
        {1, "会员 news", -7, 5'000'000'000LL, 0.25, {0x00, 0xff, 0x00, 0x41}},
        {2, std::nullopt, 2147483647, -9'000'000'000'000LL, -1e300, {}},
        {3, "", 0, 4294967296LL, 1386466867000.5, {0x10}},
        // Values are data, never SQL.
        {4, "x'); drop table t; --", 1, 1, 1.0, {}},
    };
    auto insert = TpvStatement::statementWithDB(db_.get(), "insert into t values(?,?,?,?,?,?)");
    ASSERT_TRUE(insert->isPrepared());
    for (const Row& row : rows) {
        // 0 is SQLite's OK code. From the second row on, this also proves that the reset below
        // worked.
        EXPECT_EQ(insert->bindInt32(row.key, 1), 0);
        insert->bindString(row.text, 2);
        insert->bindInt32(row.small, 3);
        insert->bindInt64(row.big, 4);
        insert->bindDouble(row.real, 5);
        insert->bindData(row.blob, 6);
        EXPECT_EQ(insert->step(), TpvStatement::kDone);
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // without this the next row's binds would fail.
        insert->reset();
    }

    TpvStatement select(db_.get(), "select k, s, i, big, d, b from t order by k");
    EXPECT_EQ(select.columnCount(), 6);
    for (const Row& row : rows) {
        ASSERT_EQ(select.step(), TpvStatement::kRow);
        EXPECT_EQ(select.getInt32(0), row.key);
        EXPECT_EQ(select.getString(1), row.text) << row.key;
        // Tells the missing text of row 2 from the empty text of row 3.
        EXPECT_EQ(select.isNull(1), !row.text.has_value());
        EXPECT_EQ(select.getInt32(2), row.small);
        EXPECT_EQ(select.getInt64(3), row.big);
        EXPECT_DOUBLE_EQ(select.getDouble(4), row.real);
        EXPECT_EQ(select.getData(5), row.blob);
    }
    EXPECT_EQ(select.step(), TpvStatement::kDone);
}

TEST_F(TpvStatementTest, NullColumnsReadAsNoStringAndEmptyBytes) {
    TpvStatement insert(db_.get(), "insert into t(k) values(?)");
    insert.bindInt32(1, 1);
    ASSERT_EQ(insert.step(), TpvStatement::kDone);
    TpvStatement select(db_.get(), "select s, b, i, d from t");
    ASSERT_EQ(select.step(), TpvStatement::kRow);
    EXPECT_EQ(select.getString(0), std::nullopt);
    EXPECT_TRUE(select.getData(1).empty());
    // Numbers have no empty value, so NULL reads as 0. A caller that must tell it from a stored 0
    // has to ask isNull.
    EXPECT_EQ(select.getInt32(2), 0);
    EXPECT_EQ(select.getDouble(3), 0.0);
}

TEST_F(TpvStatementTest, ResetRunsAgainWithTheBindingsKept) {
    TpvStatement insert(db_.get(), "insert into t(k, s) values(?, ?)");
    for (int k : {1, 2, 3}) {
        insert.bindInt32(k, 1);
        insert.bindString("row " + std::to_string(k), 2);
        ASSERT_EQ(insert.step(), TpvStatement::kDone);
        insert.reset();
    }
    TpvStatement select(db_.get(), "select s from t where k >= ? order by k");
    // Bound once for both runs. If reset cleared it, the second run would compare k with NULL,
    // which is true for no row, and find nothing.
    select.bindInt32(2, 1);
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> seen;
        int rc;
        while ((rc = select.step()) == TpvStatement::kRow) seen.push_back(*select.getString(0));
        // The loop also stops on an error, so the code is kept to show that it ended because the
        // rows ran out.
        EXPECT_EQ(rc, TpvStatement::kDone);
        EXPECT_EQ(seen, (std::vector<std::string>{"row 2", "row 3"})) << "run " << run;
        select.reset();
    }
    // A key already stored fails the plain insert with SQLite's own code, passed on unchanged.
    insert.bindInt32(2, 1);
    // The code is the plain one, not an extended form that names the kind of constraint.
    EXPECT_EQ(insert.step(), 19);  // SQLITE_CONSTRAINT
}

TEST_F(TpvStatementTest, ReadsOutsideTheCurrentRowGiveEmptyValues) {
    TpvStatement insert(db_.get(), "insert into t(k, s) values(1, 'one')");
    ASSERT_EQ(insert.step(), TpvStatement::kDone);
    TpvStatement select(db_.get(), "select s from t where k = ?");
    // Placeholders count from 1 and the query has one, so 2 and 0 are both outside and give
    // SQLite's range code.
    EXPECT_EQ(select.bindInt32(1, 2), kSqliteRange);
    EXPECT_EQ(select.bindInt32(1, 0), kSqliteRange);
    select.bindInt32(1, 1);
    EXPECT_EQ(select.getString(0), std::nullopt);  // no row yet
    ASSERT_EQ(select.step(), TpvStatement::kRow);
    EXPECT_EQ(select.getString(0), "one");
    // Columns count from 0, unlike placeholders, so 1 is already past the only column.
    EXPECT_EQ(select.getString(1), std::nullopt);
    EXPECT_EQ(select.getString(-1), std::nullopt);
    EXPECT_EQ(select.getInt64(7), 0);
    EXPECT_TRUE(select.getData(3).empty());
    EXPECT_EQ(select.step(), TpvStatement::kDone);
    EXPECT_EQ(select.getString(0), std::nullopt);  // past the last row
}

TEST_F(TpvStatementTest, FailedPrepareIsLoggedAndTheStatementDoesNothing) {
    auto broken = TpvStatement::statementWithDB(db_.get(), "selec k from t");
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->isPrepared());
    std::vector<std::string> entries = testing::debugLogEntries();
    // Also shows that creating the table in SetUp logged nothing.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rfind("Failed to prepare statement 'selec k from t' (", 0), 0u)
        << entries[0];
    EXPECT_NE(entries[0].find("syntax error"), std::string::npos) << entries[0];

    int rc = broken->step();
    EXPECT_NE(rc, TpvStatement::kRow);
    EXPECT_NE(rc, TpvStatement::kDone);
    // Misuse is neither a row nor done, so a loop that runs while step() gives kRow ends at once
    // on a broken statement. A caller that checks only for the end of rows sees an empty result.
    EXPECT_EQ(rc, TpvStatement::kMisuse);
    EXPECT_EQ(broken->bindString("x", 1), TpvStatement::kMisuse);
    EXPECT_EQ(broken->bindData({1, 2}, 1), TpvStatement::kMisuse);
    EXPECT_EQ(broken->reset(), TpvStatement::kMisuse);
    EXPECT_EQ(broken->getString(0), std::nullopt);
    EXPECT_EQ(broken->getInt32(0), 0);
    EXPECT_TRUE(broken->getData(0).empty());
    EXPECT_EQ(broken->columnCount(), 0);

    // A null handle is treated as a failed prepare and logged in the same way, so the constructor
    // can be called without a check before it.
    TpvStatement noHandle(nullptr, "select 1");
    EXPECT_FALSE(noHandle.isPrepared());
    EXPECT_EQ(testing::countDebugLogEntries("Failed to prepare statement 'select 1'"), 1u);
}

TEST_F(TpvDatabaseTest, OpenFailureNamesSqlitesReason) {
    // SQLite creates a missing file but not a missing folder, so the open fails here.
    TpvDBConnection::Handle none = TpvDBConnection::doOpenDB(
        (platform::AppHome::documents() / "missing" / "x.sqlite").string());
    EXPECT_FALSE(none);
    EXPECT_EQ(testing::debugLogEntries(),
              std::vector<std::string>{"Failed to open db. Reason: unable to open database file"});
}

}  // namespace
