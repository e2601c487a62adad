#include "platform/sqlite/SqliteStatement.h"

#include <sqlite3.h>

namespace platform {

static_assert(SqliteStatement::kRow == SQLITE_ROW && SqliteStatement::kDone == SQLITE_DONE &&
              SqliteStatement::kMisuse == SQLITE_MISUSE);

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (!db) {
        error_ = "no database handle";
        return;
    }
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        error_ = sqlite3_errmsg(db);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    } else if (!stmt_) {
        // Only white space or a comment: nothing to run, which no caller means to prepare.
        error_ = "no statement in the text";
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

sqlite3_stmt* SqliteStatement::releasePrepared() {
    sqlite3_stmt* stmt = stmt_;
    if (stmt) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    stmt_ = nullptr;
    return stmt;
}

int SqliteStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

int SqliteStatement::reset() { return stmt_ ? sqlite3_reset(stmt_) : SQLITE_MISUSE; }

int SqliteStatement::clearBindings() {
    return stmt_ ? sqlite3_clear_bindings(stmt_) : SQLITE_MISUSE;
}

int SqliteStatement::parameterCount() const {
    return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
}

int SqliteStatement::bindString(const std::optional<std::string>& value, int index) {
    if (!stmt_) return SQLITE_MISUSE;
    if (!value) return sqlite3_bind_null(stmt_, index);
    return sqlite3_bind_text64(stmt_, index, value->data(), value->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int SqliteStatement::bindInt32(std::int32_t value, int index) {
    return stmt_ ? sqlite3_bind_int(stmt_, index, value) : SQLITE_MISUSE;
}

int SqliteStatement::bindInt64(std::int64_t value, int index) {
    return stmt_ ? sqlite3_bind_int64(stmt_, index, value) : SQLITE_MISUSE;
}

int SqliteStatement::bindDouble(double value, int index) {
    return stmt_ ? sqlite3_bind_double(stmt_, index, value) : SQLITE_MISUSE;
}

int SqliteStatement::bindData(const Bytes& value, int index) {
    if (!stmt_) return SQLITE_MISUSE;
    // A zero-length blob, not NULL: the bytes exist, there are just none of them.
    if (value.empty()) return sqlite3_bind_zeroblob(stmt_, index, 0);
    return sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT);
}

int SqliteStatement::bindNull(int index) {
    return stmt_ ? sqlite3_bind_null(stmt_, index) : SQLITE_MISUSE;
}

int SqliteStatement::bindValue(const Value& value, int index) {
    switch (value.type()) {
        case Value::Type::Bool:
            return bindInt32(value.boolValue() ? 1 : 0, index);
        case Value::Type::Integer:
            return bindInt64(value.intValue(), index);
        case Value::Type::Double:
            return bindDouble(value.doubleValue(), index);
        case Value::Type::String:
            return bindString(*value.string(), index);
        case Value::Type::Bytes:
            return bindData(*value.bytes(), index);
        case Value::Type::Date:
            return bindDouble(value.date()->secondsSince1970, index);
        default:
            return bindNull(index);
    }
}

bool SqliteStatement::hasColumn(int column) const {
    // sqlite3_data_count is 0 unless a row is current, so this also covers "no row yet" and
    // "done", where reading a column is undefined.
    return stmt_ && column >= 0 && column < sqlite3_data_count(stmt_);
}

std::optional<std::string> SqliteStatement::getString(int column) const {
    if (!hasColumn(column)) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return std::nullopt;
    // The byte count after the text call: the length of the UTF-8 form just made.
    int size = sqlite3_column_bytes(stmt_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::int32_t SqliteStatement::getInt32(int column) const {
    return hasColumn(column) ? sqlite3_column_int(stmt_, column) : 0;
}

std::int64_t SqliteStatement::getInt64(int column) const {
    return hasColumn(column) ? sqlite3_column_int64(stmt_, column) : 0;
}

double SqliteStatement::getDouble(int column) const {
    return hasColumn(column) ? sqlite3_column_double(stmt_, column) : 0.0;
}

Bytes SqliteStatement::getData(int column) const {
    if (!hasColumn(column)) return {};
    const void* blob = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (!blob || size <= 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(blob);
    return Bytes(bytes, bytes + size);
}

bool SqliteStatement::isNull(int column) const {
    return !hasColumn(column) || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Value SqliteStatement::getValue(int column) const {
    if (!hasColumn(column)) return Value();
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return Value(getInt64(column));
        case SQLITE_FLOAT:
            return Value(getDouble(column));
        case SQLITE_TEXT:
            return Value(getString(column).value_or(std::string()));
        case SQLITE_BLOB:
            return Value(getData(column));
        default:
            return Value::null();
    }
}

int SqliteStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string SqliteStatement::columnName(int column) const {
    if (!stmt_ || column < 0 || column >= sqlite3_column_count(stmt_)) return {};
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? std::string(name) : std::string();
}

int SqliteStatement::columnIndex(std::string_view name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i)
        if (columnName(i) == name) return i;
    return -1;
}

Value SqliteStatement::rowDictionary() const {
    Value row = Value::dictionary();
    const int count = stmt_ ? sqlite3_data_count(stmt_) : 0;
    for (int i = 0; i < count; ++i) row.set(columnName(i), getValue(i));
    return row;
}

}  // namespace platform
