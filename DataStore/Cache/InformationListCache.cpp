#include "DataStore/Cache/InformationListCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/InformationList.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void InformationListCache::upinsertInfomationInfo(
    const std::vector<std::shared_ptr<InformationList>>& items, double timestamp) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO infoList VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    for (const auto& item : items) {
        if (!item) continue;
        statement->bindInt32(item->informationID(), 1);
        statement->bindString(item->title(), 2);
        statement->bindString(item->lastUpdateTime(), 3);
        statement->bindInt32(item->clientID(), 4);
        statement->bindString(item->zipURL(), 5);
        statement->bindString(item->htmlURL(), 6);
        statement->bindInt32(item->sortOrder(), 7);
        statement->bindInt32(item->comment(), 8);
        statement->bindInt32(item->reader(), 9);
        statement->bindInt32(item->linkType(), 10);
        statement->bindString(item->link(), 11);
        statement->bindInt32(item->informationType(), 12);
        statement->bindDouble(timestamp, 13);
        statement->bindInt32(item->isDelete(), 14);
        statement->step();
        statement->reset();
    }
}

double InformationListCache::getLatestInfomationTimestamp() {
    return cachequeries::firstDouble(
        "select lastUpdateTime from infoList where isDelete = 0  order by lastUpdateTime desc "
        "limit 1");
}

double InformationListCache::getOldestInfomationTimestamp() {
    return cachequeries::firstDouble(
        "select lastUpdateTime from infoList where isDelete = 0  order by lastUpdateTime asc "
        "limit 1");
}

void InformationListCache::deleteOldInfomationFromTimestamp(std::int64_t time) {
    // The times are stored as texts of milliseconds; they compare as numbers ("999" is older
    // than "1000").
    cachequeries::run(
        "update infoList set isDelete = 1 where cast(lastUpdateTime as integer) < ?",
        [&](TpvStatement& s) { s.bindInt64(time, 1); });
}

void InformationListCache::updateInformationCommentCount(std::int32_t informationID,
                                                         std::int32_t count) {
    cachequeries::run("update infoList set comment = ? where informationID = ?",
                      [&](TpvStatement& s) {
                          s.bindInt32(count, 1);
                          s.bindInt32(informationID, 2);
                      });
}

void InformationListCache::updateInformationCommentReader(std::int32_t informationID,
                                                          std::int32_t count) {
    cachequeries::run("update infoList set reader = ? where informationID = ?",
                      [&](TpvStatement& s) {
                          s.bindInt32(count, 1);
                          s.bindInt32(informationID, 2);
                      });
}

std::int32_t InformationListCache::getInformationCommentCount(std::int32_t informationID) {
    return static_cast<std::int32_t>(
        cachequeries::firstDouble("select comment from infoList where informationID = ?",
                                  [&](TpvStatement& s) { s.bindInt32(informationID, 1); }));
}

std::int32_t InformationListCache::getInformationCommentReader(std::int32_t informationID) {
    return static_cast<std::int32_t>(
        cachequeries::firstDouble("select reader from infoList where informationID = ?",
                                  [&](TpvStatement& s) { s.bindInt32(informationID, 1); }));
}

}  // namespace datastore
