#pragma once
// SqliteDatabase: one SQLite file and its connection, for callers that run whole statements
// with bound values and read their rows as dictionaries (column name to value) rather than
// step a statement by hand.
//
//   platform::SqliteDatabase db(path);
//   if (!db.open()) ...;                       // creates the file when missing
//   db.executeUpdate("INSERT INTO t (a, b) VALUES(?, ?)", {1, "x"});
//   auto rows = db.executeQuery("SELECT * FROM t WHERE a = ?", {1});   // nullopt on failure
//
// Values are always bound to the ? placeholders in order; the SQL text must be the program's
// own (identifiers in it are checked names, never outside input).
//
// With statement caching on, a prepared statement is kept per SQL text and reused (reset and
// its bindings cleared after each run) until clearCachedStatements() or close().
//
// Failures are not thrown: open() returns false, executeUpdate() false, executeQuery() nullopt,
// and lastErrorMessage() says why. Everything fails quietly on a closed database.
// One thread at a time; nothing here locks.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Value.h"

struct sqlite3;

namespace platform {

class SqliteStatement;

class SqliteDatabase {
  public:
    explicit SqliteDatabase(std::string path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::string& path() const { return path_; }
    // Opens the file for reading and writing, creating it when missing (readable by the user
    // alone, and so are its WAL and shared-memory files), in write-ahead logging (see
    // useWriteAheadLog). True when open (also when it already was).
    bool open();
    // Makes the database file at path, when missing, so that it and its side files are the
    // user's alone; for callers that open SQLite files themselves. Special names are left be.
    static void prepareFile(const std::string& path);
    // Puts a connection to a database file into write-ahead logging with synchronous=NORMAL.
    // A commit then appends its pages to the -wal file with write() and returns without an
    // fsync: once COMMIT has returned, the transaction is in the operating system's hands and
    // survives the program crashing or being killed at any point (the next opener replays the
    // log). Only a crash of the whole machine or a power cut can take back the last commits
    // before a checkpoint, and never leaves the file corrupt. Readers no longer wait for a
    // writer. The mode is stored in the file, so every later opener uses the log too; the
    // synchronous level is the connection's. False when the database refused (an in-memory or
    // temporary database keeps its own journal).
    static bool useWriteAheadLog(sqlite3* db);
    // Finalizes the cached statements and closes the connection. Safe when not open.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    bool shouldCacheStatements() const { return cacheStatements_; }
    void setShouldCacheStatements(bool on);
    void clearCachedStatements();
    std::size_t cachedStatementCount() const { return cache_.size(); }

    // Runs one statement to its end. True when it completed.
    bool executeUpdate(std::string_view sql, const std::vector<Value>& arguments = {});
    // Every row of one statement, in the order SQLite gives them; nullopt when the statement
    // could not be prepared, a value could not be bound or a step failed.
    std::optional<Array> executeQuery(std::string_view sql,
                                      const std::vector<Value>& arguments = {});
    // The named column of the first row as an integer; nullopt without such a row or column.
    std::optional<std::int64_t> intForQuery(std::string_view sql, std::string_view column,
                                            const std::vector<Value>& arguments = {});
    // Whether a table of that name exists (the name is bound, not written into the SQL).
    bool tableExists(std::string_view name);

    std::string lastErrorMessage() const { return lastError_; }

  private:
    // A statement ready to run with the arguments bound, from the cache or new; nullptr (and
    // lastError_ set) when it cannot be.
    SqliteStatement* prepare(std::string_view sql, const std::vector<Value>& arguments,
                             std::unique_ptr<SqliteStatement>& uncached);
    void finish(SqliteStatement* statement);

    std::string path_;
    sqlite3* db_ = nullptr;
    bool cacheStatements_ = false;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
    std::string lastError_;
};

}  // namespace platform
