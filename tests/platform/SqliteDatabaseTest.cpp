// The SQLite layer: values bound by type and read back as they were stored, rows as
// dictionaries keyed by column name or alias, the statement cache, refusals (wrong number of
// values, a statement that does not prepare, a closed or unreadable file), and outside text
// that stays a value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sqlite/SqliteDatabase.h"
#include "platform/sqlite/SqliteStatement.h"
#include "testing/TemporaryFolder.h"

namespace {

using platform::Bytes;
using platform::SqliteDatabase;
using platform::SqliteStatement;
using platform::Value;

class SqliteDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.open()) << db.lastErrorMessage();
        ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (k integer, v)"));
    }

    testing_support::TemporaryFolder folder;
    SqliteDatabase db{folder / "test.db"};
};

TEST_F(SqliteDatabaseTest, ValuesComeBackAsTheTypeTheyWereStoredWith) {
    struct Case {
        Value in;
        Value out;
    };
    const std::vector<Case> cases = {
        {Value(true), Value(1)},
        {Value(false), Value(0)},
        {Value(-5'000'000'000LL), Value(-5'000'000'000LL)},
        {Value(0.25), Value(0.25)},
        {Value("会员 text"), Value("会员 text")},
        {Value(""), Value("")},
        {Value(Bytes{0x00, 0xff, 0x41}), Value(Bytes{0x00, 0xff, 0x41})},
        {Value(Bytes{}), Value(Bytes{})},
        {Value(platform::Date{1386466867.5}), Value(1386466867.5)},
        {Value::null(), Value::null()},
        {Value(), Value::null()},
        // No column form: stored as NULL rather than refused.
        {Value::array({1, 2}), Value::null()},
        // Outside text is a value, never SQL.
        {Value("x'); DROP TABLE t; --"), Value("x'); DROP TABLE t; --")},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(db.executeUpdate("INSERT INTO t (k, v) VALUES(?, ?)",
                                     {static_cast<int>(i), cases[i].in}))
            << db.lastErrorMessage();

    auto rows = db.executeQuery("SELECT k, v FROM t ORDER BY k");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Value& v = (*rows)[i]["v"];
        EXPECT_EQ(v.type(), cases[i].out.type()) << i;
        EXPECT_EQ(v, cases[i].out) << i;
    }
    EXPECT_TRUE(db.tableExists("t"));
}

TEST_F(SqliteDatabaseTest, RowsAreDictionariesInColumnOrderWithAliases) {
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t (k, v) VALUES(?, ?)", {7, "seven"}));
    auto rows = db.executeQuery("SELECT v, k, k * 2 as 'twice' FROM t WHERE k = ?", {7});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    const Value& row = rows->front();
    ASSERT_TRUE(row.isDictionary());
    EXPECT_EQ(row.dictionaryEntries()->keys(), (std::vector<std::string>{"v", "k", "twice"}));
    EXPECT_EQ(row["twice"], Value(14));
    EXPECT_EQ(db.intForQuery("SELECT count(*) as 'count' FROM t WHERE k = ?", "count", {7}), 1);
    EXPECT_EQ(db.intForQuery("SELECT count(*) as 'count' FROM t", "missing"), std::nullopt);
    EXPECT_EQ(db.intForQuery("SELECT k FROM t WHERE k = ?", "k", {8}), std::nullopt);

    auto none = db.executeQuery("SELECT * FROM t WHERE k = ?", {8});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(SqliteDatabaseTest, CachedStatementsAreReusedWithFreshBindingsUntilCleared) {
    db.setShouldCacheStatements(true);
    const char* insert = "INSERT INTO t (k, v) VALUES(?, ?)";
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(db.executeUpdate(insert, {k, k * 10}));
    EXPECT_EQ(db.cachedStatementCount(), 1u);
    auto rows = db.executeQuery("SELECT v FROM t ORDER BY k");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (platform::Array{Value::dictionary({{"v", 0}}), Value::dictionary({{"v", 10}}),
                                      Value::dictionary({{"v", 20}})}));
    // A query left half-read would hold its read lock; each run is reset, so a write goes on.
    ASSERT_TRUE(db.executeQuery("SELECT v FROM t ORDER BY k"));
    EXPECT_TRUE(db.executeUpdate("DELETE FROM t WHERE k = ?", {0}));
    EXPECT_EQ(db.cachedStatementCount(), 3u);

    db.clearCachedStatements();
    EXPECT_EQ(db.cachedStatementCount(), 0u);
    EXPECT_EQ(db.intForQuery("SELECT count(*) as 'count' FROM t", "count"), 2);
    db.setShouldCacheStatements(false);
    EXPECT_EQ(db.cachedStatementCount(), 0u);
}

TEST_F(SqliteDatabaseTest, RefusalsLeaveResultsEmptyAndSayWhy) {
    // Too few and too many values: nothing runs half-bound.
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t (k, v) VALUES(?, ?)", {1}));
    EXPECT_NE(db.lastErrorMessage().find("2 values"), std::string::npos);
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t (k, v) VALUES(?, ?)", {1, 2, 3}));
    EXPECT_EQ(db.intForQuery("SELECT count(*) as 'count' FROM t", "count"), 0);

    EXPECT_FALSE(db.executeQuery("SELECT * FROM missing"));
    EXPECT_NE(db.lastErrorMessage().find("missing"), std::string::npos);
    EXPECT_FALSE(db.tableExists("missing"));
    // A name is looked up as a value, so a crafted one matches nothing.
    EXPECT_FALSE(db.tableExists("t' or '1'='1"));

    // A constraint failure while stepping.
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE u (k integer primary key)"));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO u VALUES(?)", {1}));
    EXPECT_FALSE(db.executeUpdate("INSERT INTO u VALUES(?)", {1}));

    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.executeUpdate("INSERT INTO t (k, v) VALUES(?, ?)", {1, 2}));
    EXPECT_FALSE(db.executeQuery("SELECT * FROM t"));
    EXPECT_FALSE(db.tableExists("t"));

    // Reopened, the file still holds what was written before.
    ASSERT_TRUE(db.open());
    EXPECT_TRUE(db.tableExists("u"));
}

TEST(SqliteDatabaseFileTest, FilesThatCannotBeDatabasesDoNotOpen) {
    testing_support::TemporaryFolder folder;
    ASSERT_TRUE(
        testing_support::TemporaryFolder::writeFile(folder / "garbage.db", std::string(4096, 'x')));
    SqliteDatabase garbage(folder / "garbage.db");
    EXPECT_FALSE(garbage.open());
    EXPECT_FALSE(garbage.lastErrorMessage().empty());

    SqliteDatabase nowhere(folder / "no/such/folder/x.db");
    EXPECT_FALSE(nowhere.open());

    // An empty file is an empty database.
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(folder / "empty.db", std::string()));
    SqliteDatabase empty(folder / "empty.db");
    EXPECT_TRUE(empty.open());
}

// Files are opened in write-ahead logging at the synchronous level that keeps a commit across a
// crash of the program; a database with no file of its own keeps SQLite's own journal.
TEST(SqliteDatabaseFileTest, FilesUseTheWriteAheadLogAndInMemoryDatabasesDoNot) {
    testing_support::TemporaryFolder folder;
    struct Case {
        std::string path;
        std::string journal;
        std::int64_t synchronous;  // 1 NORMAL, 2 FULL (SQLite's default)
    };
    for (const Case& c : {Case{folder / "file.db", "wal", 1}, Case{":memory:", "memory", 2},
                          Case{"", "delete", 2}}) {
        SCOPED_TRACE(c.path);
        SqliteDatabase db(c.path);
        ASSERT_TRUE(db.open()) << db.lastErrorMessage();
        auto journal = db.executeQuery("PRAGMA journal_mode");
        ASSERT_TRUE(journal && journal->size() == 1);
        EXPECT_EQ(journal->front()["journal_mode"].stringValue(), c.journal);
        EXPECT_EQ(db.intForQuery("PRAGMA synchronous", "synchronous"), c.synchronous);
    }
    // A second connection finds the mode in the file; it sets its own synchronous level.
    SqliteDatabase again(folder / "file.db");
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.intForQuery("PRAGMA synchronous", "synchronous"), 1);
}

TEST(SqliteStatementTest, ColumnsByNameAndAFailedPrepareThatStaysUsable) {
    testing_support::TemporaryFolder folder;
    SqliteDatabase db(folder / "s.db");
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("CREATE TABLE t (a integer, b text)"));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO t VALUES(?, ?)", {3, "three"}));

    SqliteStatement select(db.handle(), "SELECT a, b AS name FROM t");
    ASSERT_TRUE(select.isPrepared());
    EXPECT_EQ(select.columnIndex("name"), 1);
    EXPECT_EQ(select.columnIndex("b"), -1);
    EXPECT_EQ(select.columnName(2), "");
    // Before the first step there is no row to read.
    EXPECT_TRUE(select.getValue(0).isAbsent());
    EXPECT_TRUE(select.rowDictionary().empty());
    ASSERT_EQ(select.step(), SqliteStatement::kRow);
    EXPECT_EQ(select.getValue(select.columnIndex("name")), Value("three"));
    EXPECT_EQ(select.step(), SqliteStatement::kDone);

    SqliteStatement broken(db.handle(), "SELEKT nothing");
    EXPECT_FALSE(broken.isPrepared());
    EXPECT_NE(broken.error().find("syntax"), std::string::npos);
    EXPECT_EQ(broken.step(), SqliteStatement::kMisuse);
    EXPECT_EQ(broken.bindValue(Value(1), 1), SqliteStatement::kMisuse);
    EXPECT_EQ(broken.parameterCount(), 0);

    SqliteStatement blank(db.handle(), "  ");
    EXPECT_FALSE(blank.isPrepared());
    SqliteStatement noHandle(nullptr, "SELECT 1");
    EXPECT_FALSE(noHandle.isPrepared());
    EXPECT_EQ(noHandle.step(), SqliteStatement::kMisuse);
}

}  // namespace
