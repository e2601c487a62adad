#pragma once
// TpvStatement: one prepared SQLite statement of the application's database, as the caches and
// the image cache use it: bind values by placeholder index (1-based, SQLite's order), step, read
// the columns of the current row by index (0-based), reset to run again with new bindings, and
// destroy it to finalize. Texts go in and come out as UTF-8; bound texts and blobs are copied,
// so the caller's buffers may go away at once.
//
// Values are always bound, never written into the SQL text: the SQL given here must be fixed
// text of the program.
//
// A statement that failed to prepare is still a usable object: its failure is written to the
// debug log once, step() then returns SQLITE_MISUSE (21), which is neither "row" (100) nor
// "done" (101), binds change nothing and reads give zero, no string or no bytes. Reading a
// column outside the current row (no row yet, index out of range) reads the same empty values.
//
// Used on the main thread only, like the database handle it was prepared on. The statement
// must be destroyed before its handle is closed for the close to complete at once; a handle
// closed earlier stays open until its last statement goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tpvlib {

class TpvStatement {
  public:
    // SQLite's result codes the callers look at.
    static constexpr int kRow = 100;
    static constexpr int kDone = 101;
    static constexpr int kMisuse = 21;

    // Prepares the whole SQL text on db; see the top of this file for a failed prepare.
    static std::unique_ptr<TpvStatement> statementWithDB(sqlite3* db, const char* query);
    TpvStatement(sqlite3* db, const char* query);
    ~TpvStatement();
    TpvStatement(const TpvStatement&) = delete;
    TpvStatement& operator=(const TpvStatement&) = delete;

    bool isPrepared() const { return stmt_ != nullptr; }

    // SQLite's result code of one step, unchanged.
    int step();
    // Makes the statement ready to run again; the bindings stay.
    int reset();

    // Each returns SQLite's result code of the bind (SQLITE_RANGE for an index outside the
    // statement's placeholders). No string binds NULL.
    int bindString(const std::optional<std::string>& value, int index);
    int bindInt32(std::int32_t value, int index);
    int bindInt64(std::int64_t value, int index);
    int bindDouble(double value, int index);
    int bindData(const platform::Bytes& value, int index);
    int bindNull(int index);

    // No string for NULL.
    std::optional<std::string> getString(int column) const;
    std::int32_t getInt32(int column) const;
    std::int64_t getInt64(int column) const;
    double getDouble(int column) const;
    // Empty for NULL.
    platform::Bytes getData(int column) const;
    bool isNull(int column) const;
    // Number of columns of the result (0 for a statement that returns no rows).
    int columnCount() const;

  private:
    bool hasColumn(int column) const;

    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace tpvlib
