#pragma once
// What the entity tests share: a fresh object context with the data store's model, a real
// offline database in a fresh app home, rows written into it by bound statements and read
// back with "select *" as the cache loader reads them, and the find-or-insert by key that the
// reply parser and the loader run before every fill.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataStore/Entity/EntityModel.h"
#include "platform/coredata/FetchRequest.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "testing/TempAppHome.h"
#include "tpvlib/Utilities/CoreData/TpvCoreDataUtils.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace datastore_test {

class EntityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clock::setManual(1386466867.0);
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(false);
        datastore::EntityModel::registerEntities();
        tpvlib::TpvDBConnection::closeDB();
    }
    void TearDown() override {
        tpvlib::TpvDBConnection::closeDB();
        tpvlib::TpvDebugLogOutput::instance().setEchoToConsole(true);
        platform::Clock::setReal();
    }

    // One row into a table of the offline database, values bound in column order (absent and
    // null bind NULL, numbers by their kind, everything else as text).
    // The database is opened on the first row, so tests without rows stay quick.
    static void insertRow(const std::string& table, const std::vector<platform::Value>& values) {
        if (!tpvlib::TpvDBConnection::sharedHandle()) {
            ASSERT_NE(tpvlib::TpvDBConnection::prepareBizDB(), nullptr);
        }
        std::string sql = "INSERT INTO " + table + " VALUES(";
        for (std::size_t i = 0; i < values.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        auto statement = tpvlib::TpvDBConnection::statementWithQuery(sql.c_str());
        ASSERT_TRUE(statement && statement->isPrepared()) << sql;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const platform::Value& v = values[i];
            int index = static_cast<int>(i) + 1;
            if (v.isNil()) {
                statement->bindNull(index);
            } else if (v.isInteger()) {
                statement->bindInt64(v.intValue(), index);
            } else if (v.isDouble()) {
                statement->bindDouble(v.doubleValue(), index);
            } else {
                statement->bindString(v.stringValue(), index);
            }
        }
        ASSERT_EQ(statement->step(), tpvlib::TpvStatement::kDone) << sql;
    }

    // A "select *" statement over the table, stepped onto the row the condition picks.
    static std::unique_ptr<tpvlib::TpvStatement> selectRow(const std::string& table,
                                                           const std::string& where = "1") {
        std::string sql = "select * from " + table + " where " + where;
        auto statement = tpvlib::TpvDBConnection::statementWithQuery(sql.c_str());
        EXPECT_TRUE(statement && statement->isPrepared()) << sql;
        EXPECT_EQ(statement->step(), tpvlib::TpvStatement::kRow) << sql;
        return statement;
    }

    // The first object of the entity whose key attribute equals the value, or a new one.
    template <class T>
    std::shared_ptr<T> findOrInsert(const std::string& key, platform::Value value) {
        auto found = tpvlib::TpvCoreDataUtils::hasSameObjectAlready(
            context_, T::kEntityName, {}, platform::FetchRequest::equals(key, std::move(value)));
        if (found) return std::dynamic_pointer_cast<T>(found);
        return context_->insert<T>(T::kEntityName);
    }

    std::size_t count(const std::string& entity) {
        return tpvlib::TpvCoreDataUtils::objectCountsFromMOC(context_, entity, std::nullopt);
    }

    static platform::Value json(const char* text) {
        auto parsed = platform::Value::fromJSON(text);
        EXPECT_TRUE(parsed.has_value()) << text;
        return parsed.value_or(platform::Value());
    }

    testing::TempAppHome home_;
    std::shared_ptr<platform::ManagedObjectContext> context_ =
        platform::ManagedObjectContext::create();
};

}  // namespace datastore_test
