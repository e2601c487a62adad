#include "DataStore/Cache/CircleMarketingCahce.h"

#include "DataStore/Cache/CacheQueries.h"
#include "DataStore/Entity/EventApplyList.h"
#include "DataStore/Entity/EventImageList.h"
#include "DataStore/Entity/EventList.h"
#include "tpvlib/Utilities/DB/TpvDBConnection.h"
#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using tpvlib::TpvDBConnection;
using tpvlib::TpvStatement;

void CircleMarketingCahce::upinsertCircleMarketing(
    const std::vector<std::shared_ptr<EventList>>& events, double timestamp) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO circleMarketingInfo "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) return;
    for (const auto& event : events) {
        if (!event) continue;
        upinsertEventImageList(*event);
        upinsertEventApplyList(*event);
        statement->bindInt32(event->eventId(), 1);
        statement->bindInt32(event->applyCount(), 2);
        statement->bindInt32(event->displayIndex(), 3);
        statement->bindDouble(event->endTime(), 4);
        statement->bindString(event->endTimeStr(), 5);
        statement->bindString(event->eventAddress(), 6);
        statement->bindString(event->eventDescription(), 7);
        statement->bindString(event->eventTitle(), 8);
        statement->bindString(event->eventTheme(), 9);
        statement->bindString(event->eventPurpose(), 10);
        statement->bindString(event->partakes(), 11);
        statement->bindDouble(event->startTime(), 12);
        statement->bindString(event->startTimeStr(), 13);
        statement->bindString(event->eventUrl(), 14);
        statement->bindInt32(event->eventType(), 15);
        statement->bindInt32(event->applyCheck(), 16);
        statement->bindString(event->zipUrl(), 17);
        statement->bindInt32(event->applyStatus(), 18);
        statement->bindDouble(timestamp, 19);
        statement->bindInt32(event->isDelete(), 20);
        statement->step();
        statement->reset();
    }
}

void CircleMarketingCahce::upinsertEventImageList(const EventList& event) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO circleMarketingImage VALUES(?,?,?,?,?)");
    if (!statement) return;
    std::int32_t position = 0;
    for (const auto& image : event.eventImageList()) {
        ++position;
        statement->bindInt32(event.eventId(), 1);
        statement->bindInt32(position, 2);
        statement->bindInt32(-1, 3);
        statement->bindString(image->imageUrl(), 4);
        statement->bindInt32(0, 5);
        statement->step();
        statement->reset();
    }
}

void CircleMarketingCahce::upinsertEventApplyList(const EventList& event) {
    auto statement = TpvDBConnection::statementWithQuery(
        "INSERT OR REPLACE INTO circleMarketingApply VALUES(?,?,?,?,?)");
    if (!statement) return;
    for (const auto& item : event.eventApplyList()) {
        statement->bindInt32(event.eventId(), 1);
        statement->bindInt32(item->applyId(), 2);
        statement->bindString(item->applyResult(), 3);
        statement->bindString(item->applyTitle(), 4);
        statement->bindInt32(0, 5);
        statement->step();
        statement->reset();
    }
}

double CircleMarketingCahce::getLatestCircleMarketingTime(std::int32_t eventType) {
    return cachequeries::firstDouble(
        "select timestamp from circleMarketingInfo where isDelete = 0 and eventType = ? order by "
        "timestamp desc limit 1",
        [&](TpvStatement& s) { s.bindInt32(eventType, 1); });
}

}  // namespace datastore
