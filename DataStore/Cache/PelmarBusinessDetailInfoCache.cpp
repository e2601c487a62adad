#include "DataStore/Cache/PelmarBusinessDetailInfoCache.h"

#include <utility>

#include "DataStore/Cache/BusinessItemDetail.h"
#include "DataStore/Cache/CacheQueries.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::Value;
using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

namespace {

std::int32_t parentIdOf(const BusinessItemDetail& node) {
    const auto& param1 = node.param(1);
    if (!param1) return 0;
    return static_cast<std::int32_t>(Value(*param1).intValue());
}

void flattenInto(const Value& dictionary, std::int32_t parent, std::int32_t categoryID,
                 const Value& timestamp, std::vector<std::shared_ptr<BusinessItemDetail>>& out) {
    auto node = std::make_shared<BusinessItemDetail>();
    node->parserData(dictionary, timestamp, categoryID, parent, 0);
    out.push_back(node);
    const std::int32_t ownId = parentIdOf(*node);
    if (const platform::Array* children = dictionary["list1"].arrayItems()) {
        for (const Value& child : *children) {
            if (child.isDictionary()) flattenInto(child, ownId, categoryID, timestamp, out);
        }
    }
}

void writeNode(TpvStatement& statement, const BusinessItemDetail& node) {
    statement.bindInt32(node.categoryID, 1);
    statement.bindInt32(node.parentID, 2);
    statement.bindDouble(node.timestamp ? Value(*node.timestamp).doubleValue() : 0.0, 3);
    for (int number = 1; number <= BusinessItemDetail::kParamCount; ++number) {
        statement.bindString(node.param(number), 3 + number);
    }
    statement.bindInt32(node.isDelete, 14);
    statement.step();
    statement.reset();
    for (const auto& child : node.list1) {
        if (child) writeNode(statement, *child);
    }
}

}  // namespace

std::vector<std::shared_ptr<BusinessItemDetail>> PelmarBusinessDetailInfoCache::flatten(
    const Value& content, const Value& timestamp, std::int32_t categoryID) {
    std::vector<std::shared_ptr<BusinessItemDetail>> nodes;
    // Parsed replies nest no deeper than the JSON reader allows, which bounds the recursion.
    if (content.isDictionary()) flattenInto(content, -1, categoryID, timestamp, nodes);
    return nodes;
}

void PelmarBusinessDetailInfoCache::upinsertBusinessDetails(const Value& content,
                                                            const Value& timestamp,
                                                            std::int32_t categoryID,
                                                            const Context& /*moc*/) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO businessDetailInfo VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    for (const auto& node : flatten(content, timestamp, categoryID)) writeNode(*statement, *node);
}

double PelmarBusinessDetailInfoCache::getLatestBusinessDetailInfoTime(std::int32_t categoryID) {
    return cachequeries::firstDouble(
        "select timestamp from businessDetailInfo where categoryID = ? GROUP BY timestamp limit 1",
        [&](TpvStatement& s) { s.bindInt32(categoryID, 1); });
}

}  // namespace datastore
