#include "DataStore/Cache/CacheQueries.h"

#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore::cachequeries {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

double firstDouble(const char* sql, const Binder& bind) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return 0;
    if (bind) bind(*statement);
    if (statement->step() != TpvStatement::kRow) return 0;
    return statement->getDouble(0);
}

bool hasRow(const char* sql, const Binder& bind) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return false;
    bind(*statement);
    return statement->step() == TpvStatement::kRow;
}

void run(const char* sql, const Binder& bind) {
    auto statement = TpvDBConnection::statementWithQuery(sql);
    if (!statement) return;
    bind(*statement);
    statement->step();
}

std::optional<std::string> textOf(const platform::Value& value) {
    if (value.isString() || value.isNumber()) return value.stringValue();
    return std::nullopt;
}

}  // namespace datastore::cachequeries
