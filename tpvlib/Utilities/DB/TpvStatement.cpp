#include "tpvlib/Utilities/DB/TpvStatement.h"

#include "tpvlib/Utilities/DB/TpvStatementCache.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace tpvlib {

std::unique_ptr<TpvStatement> TpvStatement::statementWithDB(sqlite3* db, const char* query) {
    return std::make_unique<TpvStatement>(db, query);
}

TpvStatement::TpvStatement(sqlite3* db, const char* query)
    : platform::SqliteStatement(db, query ? query : "") {
    if (!isPrepared())
        TPV_LOG("Failed to prepare statement '%s' (%s)", query ? query : "", error().c_str());
}

TpvStatement::TpvStatement(sqlite3_stmt* prepared, std::shared_ptr<TpvStatementCache> cache,
                           std::string sql)
    : platform::SqliteStatement(prepared), cache_(std::move(cache)), sql_(std::move(sql)) {}

TpvStatement::~TpvStatement() {
    if (cache_ && isPrepared()) cache_->giveBack(std::move(sql_), releasePrepared());
}

}  // namespace tpvlib
