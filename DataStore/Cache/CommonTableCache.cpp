#include "DataStore/Cache/CommonTableCache.h"

#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void CommonTableCache::upinsertCommon(const std::string& key,
                                      const std::optional<std::string>& value) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO commonTable(commonKey, commonValue) VALUES(?,?)");
    if (!statement) return;
    statement->bindString(key, 1);
    statement->bindString(value, 2);
    statement->step();
}

std::optional<std::string> CommonTableCache::getCommon(const std::string& key) {
    auto statement = TpvDBConnection::statementWithQuery(
        "select commonValue from commonTable where  commonKey = ?");
    if (!statement) return std::nullopt;
    statement->bindString(key, 1);
    if (statement->step() != TpvStatement::kRow) return std::nullopt;
    return statement->getString(0);
}

}  // namespace datastore
