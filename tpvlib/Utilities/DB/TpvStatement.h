#pragma once
// TpvStatement: one prepared SQLite statement of the application's database, as the caches and
// the image cache use it. It is the platform's SqliteStatement (binds by 1-based placeholder,
// reads by 0-based column, reset to run again, destroyed to finalize; a statement that failed
// to prepare stays usable and answers SQLITE_MISUSE), with the framework's own report of a
// failed prepare: one debug-log entry naming the SQL and SQLite's reason.
//
// Statements of the shared database come from its statement cache (TpvStatementCache): when
// one is destroyed it goes back there, reset and with its bindings cleared, instead of being
// finalized, so the caches' fixed SQL is prepared once per handle rather than once per row.
//
// Values are always bound, never written into the SQL text: the SQL given here must be fixed
// text of the program.
//
// Used on the main thread only, like the database handle it was prepared on.

#include <memory>
#include <string>

#include "platform/sqlite/SqliteStatement.h"

namespace tpvlib {

class TpvStatementCache;

class TpvStatement : public platform::SqliteStatement {
  public:
    // Prepares the whole SQL text on db; a null query is the empty text.
    static std::unique_ptr<TpvStatement> statementWithDB(sqlite3* db, const char* query);
    TpvStatement(sqlite3* db, const char* query);
    ~TpvStatement();

  private:
    friend class TpvStatementCache;
    // A statement of the cache: taken from it ready to run, given back when destroyed.
    TpvStatement(sqlite3_stmt* prepared, std::shared_ptr<TpvStatementCache> cache,
                 std::string sql);

    std::shared_ptr<TpvStatementCache> cache_;
    std::string sql_;
};

}  // namespace tpvlib
