#include "tpvlib/Utilities/DB/TpvStatement.h"

#include <sqlite3.h>

#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace tpvlib {

static_assert(TpvStatement::kRow == SQLITE_ROW && TpvStatement::kDone == SQLITE_DONE &&
              TpvStatement::kMisuse == SQLITE_MISUSE);

std::unique_ptr<TpvStatement> TpvStatement::statementWithDB(sqlite3* db, const char* query) {
    return std::make_unique<TpvStatement>(db, query);
}

TpvStatement::TpvStatement(sqlite3* db, const char* query) {
    const char* sql = query ? query : "";
    if (!db) {
        TPV_LOG("Failed to prepare statement '%s' (%s)", sql, "no database handle");
        return;
    }
    // -1: up to the terminating NUL, the whole text.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        TPV_LOG("Failed to prepare statement '%s' (%s)", sql, sqlite3_errmsg(db));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

TpvStatement::~TpvStatement() { sqlite3_finalize(stmt_); }

int TpvStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

int TpvStatement::reset() { return stmt_ ? sqlite3_reset(stmt_) : SQLITE_MISUSE; }

int TpvStatement::bindString(const std::optional<std::string>& value, int index) {
    if (!stmt_) return SQLITE_MISUSE;
    if (!value) return sqlite3_bind_null(stmt_, index);
    return sqlite3_bind_text64(stmt_, index, value->data(), value->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int TpvStatement::bindInt32(std::int32_t value, int index) {
    return stmt_ ? sqlite3_bind_int(stmt_, index, value) : SQLITE_MISUSE;
}

int TpvStatement::bindInt64(std::int64_t value, int index) {
    return stmt_ ? sqlite3_bind_int64(stmt_, index, value) : SQLITE_MISUSE;
}

int TpvStatement::bindDouble(double value, int index) {
    return stmt_ ? sqlite3_bind_double(stmt_, index, value) : SQLITE_MISUSE;
}

int TpvStatement::bindData(const platform::Bytes& value, int index) {
    if (!stmt_) return SQLITE_MISUSE;
    // A zero-length blob, not NULL: the bytes exist, there are just none of them.
    if (value.empty()) return sqlite3_bind_zeroblob(stmt_, index, 0);
    return sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT);
}

int TpvStatement::bindNull(int index) {
    return stmt_ ? sqlite3_bind_null(stmt_, index) : SQLITE_MISUSE;
}

bool TpvStatement::hasColumn(int column) const {
    // sqlite3_data_count is 0 unless a row is current, so this also covers "no row yet" and
    // "done", where reading a column is undefined.
    return stmt_ && column >= 0 && column < sqlite3_data_count(stmt_);
}

std::optional<std::string> TpvStatement::getString(int column) const {
    if (!hasColumn(column)) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return std::nullopt;
    // The byte count after the text call: the length of the UTF-8 form just made.
    int size = sqlite3_column_bytes(stmt_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::int32_t TpvStatement::getInt32(int column) const {
    return hasColumn(column) ? sqlite3_column_int(stmt_, column) : 0;
}

std::int64_t TpvStatement::getInt64(int column) const {
    return hasColumn(column) ? sqlite3_column_int64(stmt_, column) : 0;
}

double TpvStatement::getDouble(int column) const {
    return hasColumn(column) ? sqlite3_column_double(stmt_, column) : 0.0;
}

platform::Bytes TpvStatement::getData(int column) const {
    if (!hasColumn(column)) return {};
    const void* blob = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    if (!blob || size <= 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(blob);
    return platform::Bytes(bytes, bytes + size);
}

bool TpvStatement::isNull(int column) const {
    return !hasColumn(column) || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int TpvStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

}  // namespace tpvlib
