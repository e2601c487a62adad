#include "platform/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include "platform/foundation/PrivateFiles.h"
#include "platform/sqlite/SqliteStatement.h"

namespace platform {

SqliteDatabase::SqliteDatabase(std::string path) : path_(std::move(path)) {}

SqliteDatabase::~SqliteDatabase() { close(); }

bool SqliteDatabase::open() {
    if (db_) return true;
    prepareFile(path_);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // db may be null when even the handle could not be made.
        lastError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return false;
    }
    // A file that is not a database opens fine; the first read of the schema finds out.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return false;
    }
    if (!path_.empty() && path_ != ":memory:") useWriteAheadLog(db);
    db_ = db;
    lastError_.clear();
    return true;
}

bool SqliteDatabase::useWriteAheadLog(sqlite3* db) {
    if (!db) return false;
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        auto mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        wal = mode && sqlite3_stricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(statement);
    if (!wal) return false;
    return sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqliteDatabase::prepareFile(const std::string& path) {
    // SQLite makes a new database 0644 less the umask and gives its journal, WAL and shared
    // memory files the mode of the database when it makes them, so a database file made
    // private first keeps all of them private. The in-memory and temporary names, and URIs,
    // name no file of ours.
    if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
    preparePrivateFile(path);
}

void SqliteDatabase::close() {
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteDatabase::setShouldCacheStatements(bool on) {
    cacheStatements_ = on;
    if (!on) cache_.clear();
}

void SqliteDatabase::clearCachedStatements() { cache_.clear(); }

SqliteStatement* SqliteDatabase::prepare(std::string_view sql, const std::vector<Value>& arguments,
                                         std::unique_ptr<SqliteStatement>& uncached) {
    if (!db_) {
        lastError_ = "database not open";
        return nullptr;
    }
    SqliteStatement* statement = nullptr;
    if (cacheStatements_) {
        auto it = cache_.find(std::string(sql));
        if (it != cache_.end()) statement = it->second.get();
    }
    if (!statement) {
        auto made = std::make_unique<SqliteStatement>(db_, sql);
        if (!made->isPrepared()) {
            lastError_ = made->error();
            return nullptr;
        }
        statement = made.get();
        if (cacheStatements_)
            cache_.emplace(std::string(sql), std::move(made));
        else
            uncached = std::move(made);
    }
    if (static_cast<std::size_t>(statement->parameterCount()) != arguments.size()) {
        lastError_ = "the statement takes " + std::to_string(statement->parameterCount()) +
                     " values, " + std::to_string(arguments.size()) + " given";
        return nullptr;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (statement->bindValue(arguments[i], static_cast<int>(i) + 1) != SQLITE_OK) {
            lastError_ = sqlite3_errmsg(db_);
            finish(statement);
            return nullptr;
        }
    }
    return statement;
}

void SqliteDatabase::finish(SqliteStatement* statement) {
    statement->reset();
    statement->clearBindings();
}

bool SqliteDatabase::executeUpdate(std::string_view sql, const std::vector<Value>& arguments) {
    std::unique_ptr<SqliteStatement> uncached;
    SqliteStatement* statement = prepare(sql, arguments, uncached);
    if (!statement) return false;
    int rc = statement->step();
    // A statement that gives rows (a PRAGMA, say) is run through to its end.
    while (rc == SQLITE_ROW) rc = statement->step();
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
    finish(statement);
    return rc == SQLITE_DONE;
}

std::optional<Array> SqliteDatabase::executeQuery(std::string_view sql,
                                                  const std::vector<Value>& arguments) {
    std::unique_ptr<SqliteStatement> uncached;
    SqliteStatement* statement = prepare(sql, arguments, uncached);
    if (!statement) return std::nullopt;
    Array rows;
    int rc;
    while ((rc = statement->step()) == SQLITE_ROW) rows.push_back(statement->rowDictionary());
    if (rc != SQLITE_DONE) lastError_ = sqlite3_errmsg(db_);
    finish(statement);
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

std::optional<std::int64_t> SqliteDatabase::intForQuery(std::string_view sql,
                                                        std::string_view column,
                                                        const std::vector<Value>& arguments) {
    auto rows = executeQuery(sql, arguments);
    if (!rows || rows->empty()) return std::nullopt;
    const Value& value = rows->front()[column];
    if (value.isNil()) return std::nullopt;
    return value.intValue();
}

bool SqliteDatabase::tableExists(std::string_view name) {
    auto count =
        intForQuery("select count(*) as 'count' from sqlite_master where type='table' and name=?",
                    "count", {Value(name)});
    return count.value_or(0) > 0;
}

}  // namespace platform
