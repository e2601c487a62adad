#include "DataStore/Cache/PelmarBusinessCategoryInfoCache.h"

#include <string>

#include "DataStore/Cache/CacheQueries.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::Value;
using tpvlib::TpvDBConnection;

void PelmarBusinessCategoryInfoCache::upinsertBusinessCategories(const Value& categories,
                                                                 const Value& timestamp,
                                                                 const Context& /*moc*/) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO businessCategoryInfo "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    const platform::Array* items = categories.arrayItems();
    if (!items) return;
    const double time = timestamp.doubleValue();
    for (const Value& category : *items) {
        if (!category.isDictionary()) continue;
        statement->bindInt32(static_cast<std::int32_t>(category["param1"].intValue()), 1);
        for (int number = 2; number <= 20; ++number) {
            statement->bindString(cachequeries::textOf(category["param" + std::to_string(number)]),
                                  number);
        }
        statement->bindDouble(time, 21);
        statement->bindInt32(0, 22);
        statement->step();
        statement->reset();
    }
}

double PelmarBusinessCategoryInfoCache::getLatestBusinessCategoryTime() {
    return cachequeries::firstDouble(
        "select timestamp from businessCategoryInfo  GROUP BY timestamp limit 1");
}

}  // namespace datastore
