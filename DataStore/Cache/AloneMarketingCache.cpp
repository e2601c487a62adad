#include "DataStore/Cache/AloneMarketingCache.h"

#include <set>

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Model/ChildSubCategory.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::Value;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

// An id column: the null marker stands for "no node".
std::optional<std::string> idText(const Value& value) {
    if (value.isNull()) return std::string("-1");
    return cachequeries::textOf(value);
}

void writeNode(TpvStatement& statement, const ChildSubCategory& node, double timestamp) {
    statement.bindString(idText(node.param(1)), 1);
    for (int number = 2; number <= ChildSubCategory::kParamCount; ++number) {
        statement.bindString(cachequeries::textOf(node.param(number)), number);
    }
    statement.bindString(idText(node.parentId), 21);
    statement.bindDouble(timestamp, 22);
    statement.bindInt32(0, 23);
    statement.step();
    statement.reset();
}

}  // namespace

void AloneMarketingCache::upinsertAloneMarketing(
    const std::vector<std::shared_ptr<ChildSubCategory>>& nodes, double timestamp) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO aloneMarketing "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    // Pre-order without recursion, so neither a deep tree nor one with a cycle can exhaust the
    // stack.
    std::vector<const ChildSubCategory*> pending;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) pending.push_back(it->get());
    std::set<const ChildSubCategory*> written;
    while (!pending.empty()) {
        const ChildSubCategory* node = pending.back();
        pending.pop_back();
        if (!node || !written.insert(node).second) continue;
        writeNode(*statement, *node, timestamp);
        for (auto it = node->list1.rbegin(); it != node->list1.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
}

double AloneMarketingCache::getLatestAloneMarketingTime() {
    return cachequeries::firstDouble(
        "select timestamp from aloneMarketing where isDelete = 0  order by timestamp desc limit 1");
}

}  // namespace datastore
