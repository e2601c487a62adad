// The key/value cache over a real database file: missing keys, replacing values, no value kept
// as NULL, texts stored verbatim, the versioned file keeping values apart, and a closed
// database.

#include <gtest/gtest.h>

#include <string>

#include "DataStore/Cache/CommonTableCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "testing/DebugLogEntries.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using datastore::CommonTableCache;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// The connection is reached through static calls, so these tests share it: set-up closes what is
// open before opening its own, and tear-down closes it again. The members are built before SetUp
// runs, so cache_ exists before a database is open.
class DataStoreCommonTableCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clock::setManual(1386466867.0);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        TpvDBConnection::closeDB();
        // Puts an absent value back even when a failed ASSERT ends a test early, so a version set
        // by one test does not reach the next.
        platform::Settings::instance().set("appVersion", platform::Value());
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        platform::Clock::setReal();
    }

    // Rows stored under key, with the type SQLite keeps for the value.
    static std::vector<std::string> rows(const std::string& key) {
        // SQLite's typeof answers "text" or "null" as a text, even for a NULL value, so
        // dereferencing column 0 below has something to read.
        auto statement = TpvDBConnection::statementWithQuery(
            "select typeof(commonValue) from commonTable where commonKey = ?");
        // Bind positions count from 1 while the columns read below count from 0.
        statement->bindString(key, 1);
        std::vector<std::string> out;
        while (statement->step() == TpvStatement::kRow) out.push_back(*statement->getString(0));
        return out;
    }

    testing::TempAppHome home_;
    CommonTableCache cache_;
};

TEST_F(DataStoreCommonTableCacheTest, MissingKeyReadsAsNoValue) {
    EXPECT_EQ(cache_.getCommon(CommonTableCache::kInformationShareWeixinKey), std::nullopt);
    EXPECT_TRUE(rows(CommonTableCache::kInformationShareWeixinKey).empty());
}

TEST_F(DataStoreCommonTableCacheTest, StoringAKeyAgainKeepsOneRowWithTheNewValue) {
    const std::string key = CommonTableCache::kInformationShareWeixinKey;
    cache_.upinsertCommon(key, "https://share.example/info?id=");
    EXPECT_EQ(cache_.getCommon(key), "https://share.example/info?id=");
    cache_.upinsertCommon(key, "https://share.example/v2/");
    EXPECT_EQ(cache_.getCommon(key), "https://share.example/v2/");
    // A list of exactly one entry checks two things: the second write replaced the row instead of
    // adding one, and the value is kept as text.
    EXPECT_EQ(rows(key), std::vector<std::string>{"text"});
    // Another instance reads the same table.
    EXPECT_EQ(CommonTableCache().getCommon(key), "https://share.example/v2/");
}

TEST_F(DataStoreCommonTableCacheTest, NoValueIsStoredAsNullAndReadBackAsNoValue) {
    cache_.upinsertCommon("k", "before");
    cache_.upinsertCommon("k", std::nullopt);
    // The row stays with a NULL in it; a delete would give an empty list here. getCommon gives
    // nullopt in both cases, so only this query tells them apart.
    EXPECT_EQ(rows("k"), std::vector<std::string>{"null"});
    EXPECT_EQ(cache_.getCommon("k"), std::nullopt);
    // The empty text is a value.
    cache_.upinsertCommon("k", "");
    EXPECT_EQ(cache_.getCommon("k"), "");
}

TEST_F(DataStoreCommonTableCacheTest, TextsAreStoredVerbatim) {
    // Pasted into the SQL, this key would turn the condition into one that is true for every row,
    // and the value would end the statement and empty the table.
    const std::string key = "k' or '1'='1";
    const std::string value = "'); delete from commonTable; -- 链接";
    cache_.upinsertCommon("other", "stays");
    cache_.upinsertCommon(key, value);
    EXPECT_EQ(cache_.getCommon(key), value);
    EXPECT_EQ(cache_.getCommon("other"), "stays");
    // "k" is the part of the key before its quote. Finding nothing under it shows the key was not
    // cut there.
    EXPECT_EQ(cache_.getCommon("k"), std::nullopt);
}

// The database's file is this release's whatever the version setting says: its values stay.
TEST_F(DataStoreCommonTableCacheTest, AVersionSettingKeepsTheReleasesValues) {
    cache_.upinsertCommon("k", "from 1.1.9");
    TpvDBConnection::closeDB();

    platform::Settings::instance().set("appVersion", "1.2.0");
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // The same cache object reads through the newly opened connection, so it must not hold on to
    // the one closed above.
    EXPECT_EQ(cache_.getCommon("k"), "from 1.1.9");
    TpvDBConnection::closeDB();
    platform::Settings::instance().set("appVersion", platform::Value());
}

TEST_F(DataStoreCommonTableCacheTest, ClosedDatabaseWritesNothingAndReadsNoValue) {
    cache_.upinsertCommon("k", "v");
    TpvDBConnection::closeDB();
    // The row with "v" is still in the file, but without a connection the read gives nullopt.
    EXPECT_EQ(cache_.getCommon("k"), std::nullopt);
    cache_.upinsertCommon("k", "changed");
    EXPECT_TRUE(testing::debugLogEntries().empty());
    ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    // Still "v": the write of "changed" was dropped, not kept back until the database opened
    // again.
    EXPECT_EQ(cache_.getCommon("k"), "v");
}

}  // namespace
