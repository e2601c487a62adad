#pragma once
// SqliteStatement: one prepared SQLite statement. Bind values by placeholder index (1-based,
// SQLite's order), step, read the columns of the current row by index (0-based) or by name,
// reset to run again with new bindings, and destroy it to finalize. Texts go in and come out as
// UTF-8; bound texts and blobs are copied, so the caller's buffers may go away at once.
//
// Values are always bound, never written into the SQL text: the SQL given here must be fixed
// text of the program (identifiers it holds are the caller's own, checked names).
//
// A statement that failed to prepare is still a usable object: error() says why, step() then
// returns SQLITE_MISUSE (21), which is neither "row" (100) nor "done" (101), binds change
// nothing and reads give zero, no string or no bytes. Reading a column outside the current row
// (no row yet, index out of range) reads the same empty values.
//
// Used on one thread at a time, like the database handle it was prepared on. The statement
// must be destroyed before its handle is closed for the close to complete at once; a handle
// closed earlier (with sqlite3_close_v2) stays open until its last statement goes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteStatement {
  public:
    // SQLite's result codes the callers look at.
    static constexpr int kRow = 100;
    static constexpr int kDone = 101;
    static constexpr int kMisuse = 21;

    // Prepares the first statement of sql on db.
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isPrepared() const { return stmt_ != nullptr; }
    // Why the prepare failed; empty for a prepared statement.
    const std::string& error() const { return error_; }

    // SQLite's result code of one step, unchanged.
    int step();
    // Makes the statement ready to run again; the bindings stay.
    int reset();
    // Every placeholder back to NULL.
    int clearBindings();
    // Number of placeholders.
    int parameterCount() const;

    // Each returns SQLite's result code of the bind (SQLITE_RANGE for an index outside the
    // statement's placeholders). No string binds NULL.
    int bindString(const std::optional<std::string>& value, int index);
    int bindInt32(std::int32_t value, int index);
    int bindInt64(std::int64_t value, int index);
    int bindDouble(double value, int index);
    int bindData(const Bytes& value, int index);
    int bindNull(int index);
    // By the Value's type: absent and null bind NULL, a bool 0 or 1, integers and doubles as
    // themselves, strings as text, bytes as a blob, a date as its seconds since 1970; arrays and
    // dictionaries have no column form and bind NULL.
    int bindValue(const Value& value, int index);

    // No string for NULL.
    std::optional<std::string> getString(int column) const;
    std::int32_t getInt32(int column) const;
    std::int64_t getInt64(int column) const;
    double getDouble(int column) const;
    // Empty for NULL.
    Bytes getData(int column) const;
    bool isNull(int column) const;
    // The column as stored: integer, double, string, bytes, or null (absent outside a row).
    Value getValue(int column) const;
    // Number of columns of the result (0 for a statement that returns no rows).
    int columnCount() const;
    // The name of a result column (its alias when the query gives one); empty outside the range.
    std::string columnName(int column) const;
    // The first column of that name, or -1.
    int columnIndex(std::string_view name) const;
    // The current row as a dictionary of column name to getValue(), in column order; an empty
    // dictionary outside a row.
    Value rowDictionary() const;

  protected:
    // Takes over a statement prepared earlier on its handle, ready to run (reset, no bindings).
    explicit SqliteStatement(sqlite3_stmt* prepared) : stmt_(prepared) {}
    // Hands the prepared statement out of this object, reset with every binding cleared, for
    // a later SqliteStatement(sqlite3_stmt*); this object is left unprepared. Null when it was.
    sqlite3_stmt* releasePrepared();

  private:
    bool hasColumn(int column) const;

    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
};

}  // namespace platform
