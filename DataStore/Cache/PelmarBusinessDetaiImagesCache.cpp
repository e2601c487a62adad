#include "DataStore/Cache/PelmarBusinessDetaiImagesCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/BusinessImageList.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void PelmarBusinessDetaiImagesCache::upinsertBusinessDetailImages(
    const std::vector<std::shared_ptr<BusinessImageList>>& images, const platform::Value& timestamp,
    const Context& /*moc*/) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO businessDetailImages VALUES(?,?,?,?,?,?,?,?)");
    if (!statement) return;
    const double time = timestamp.doubleValue();
    for (const auto& image : images) {
        if (!image) continue;
        statement->bindInt32(image->imageID(), 1);
        statement->bindInt32(image->projectId(), 2);
        statement->bindDouble(time, 3);
        statement->bindString(image->imageURL(), 4);
        statement->bindInt32(image->sortOrder(), 5);
        statement->bindString(image->target(), 6);
        statement->bindString(image->title(), 7);
        statement->bindInt32(0, 8);
        statement->step();
        statement->reset();
    }
}

double PelmarBusinessDetaiImagesCache::getLatestBusinessDetailImageTime(std::int32_t projectId) {
    return cachequeries::firstDouble(
        "select timestamp from businessDetailImages where projectID = ? GROUP BY timestamp "
        "limit 1",
        [&](TpvStatement& s) { s.bindInt32(projectId, 1); });
}

std::vector<std::shared_ptr<BusinessImageList>>
PelmarBusinessDetaiImagesCache::getAllImagesInfoByProjectId(std::int32_t /*projectId*/) {
    return {};
}

}  // namespace datastore
