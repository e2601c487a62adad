#include "tpvlib/Utilities/DB/TpvStatement.h"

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

}  // namespace tpvlib
