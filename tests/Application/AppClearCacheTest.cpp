// The clear-cache list of the shell against the offline database: every name it gives is a
// cache table the facade takes, and clearing with it keeps the member's own tables.

#include <gtest/gtest.h>

#include <string>

#include "AppTestEnvironment.h"
#include "Application/Project/Utils/CommonMethod.h"
#include "DataStore/Cache/PelmarDBManager.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

using application::CommonMethod;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

class AppClearCacheTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        TpvDBConnection::closeDB();
        ASSERT_NE(TpvDBConnection::prepareBizDB(), nullptr);
    }
    void TearDown() override {
        TpvDBConnection::closeDB();
        AppTest::TearDown();
    }

    static int rows(const std::string& table) {
        const std::string sql = "select count(*) from " + table;
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        if (!statement || statement->step() != TpvStatement::kRow) return -1;
        return statement->getInt32(0);
    }
};

TEST_F(AppClearCacheTest, TheShellsListClearsCacheTablesOnly) {
    for (const auto& table : TpvDBConnection::tableNames()) {
        const std::string sql = "insert into " + table + " default values";
        auto statement = TpvDBConnection::statementWithQuery(sql.c_str());
        ASSERT_EQ(statement->step(), TpvStatement::kDone) << table;
    }
    EXPECT_TRUE(datastore::PelmarDBManager::instance().dropTables(CommonMethod::tableNames()));
    for (const auto& table : CommonMethod::tableNames()) EXPECT_EQ(rows(table), 0) << table;
    for (const char* table : {"user", "userProfile", "chatsImage", "chatsVoice", "customer",
                              "message", "messageList"}) {
        EXPECT_EQ(rows(table), 1) << table;
    }
}

}  // namespace
