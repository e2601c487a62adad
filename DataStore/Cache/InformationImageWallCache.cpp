#include "DataStore/Cache/InformationImageWallCache.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/ImageList.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;

void InformationImageWallCache::upinsertInfomationImageWall(
    const std::vector<std::shared_ptr<ImageList>>& images, double timestamp) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO infoScrollWallImages VALUES(?,?,?,?,?,?,?)");
    if (!statement) return;
    for (const auto& image : images) {
        if (!image) continue;
        statement->bindInt32(image->imageID(), 1);
        statement->bindString(image->imageURL(), 2);
        statement->bindInt32(image->sortOrder(), 3);
        statement->bindString(image->target(), 4);
        statement->bindString(image->title(), 5);
        statement->bindDouble(timestamp, 6);
        statement->bindInt32(image->isDelete(), 7);
        statement->step();
        statement->reset();
    }
}

double InformationImageWallCache::getLatestInfoImageWallTime() {
    return cachequeries::firstDouble(
        "select timestamp from infoScrollWallImages where isDelete = 0  order by timestamp desc "
        "limit 1");
}

}  // namespace datastore
