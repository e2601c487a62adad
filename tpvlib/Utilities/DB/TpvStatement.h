#pragma once
// TpvStatement: one prepared SQLite statement of the application's database, as the caches and
// the image cache use it. It is the platform's SqliteStatement (binds by 1-based placeholder,
// reads by 0-based column, reset to run again, destroyed to finalize; a statement that failed
// to prepare stays usable and answers SQLITE_MISUSE), with the framework's own report of a
// failed prepare: one debug-log entry naming the SQL and SQLite's reason.
//
// Values are always bound, never written into the SQL text: the SQL given here must be fixed
// text of the program.
//
// Used on the main thread only, like the database handle it was prepared on.

#include <memory>

#include "platform/sqlite/SqliteStatement.h"

namespace tpvlib {

class TpvStatement : public platform::SqliteStatement {
  public:
    // Prepares the whole SQL text on db; a null query is the empty text.
    static std::unique_ptr<TpvStatement> statementWithDB(sqlite3* db, const char* query);
    TpvStatement(sqlite3* db, const char* query);
};

}  // namespace tpvlib
