#pragma once
// CircleMarketingCahce: the marketing events of the event lists in circleMarketingInfo, with
// their pictures (circleMarketingImage, keyed by event and URL) and sign-up items
// (circleMarketingApply, keyed by event and item). Each list type has its own newest time.
// Main thread only; failures leave the tables as they were.

#include <cstdint>
#include <memory>
#include <vector>

namespace datastore {

class EventList;

class CircleMarketingCahce {
  public:
    // For each event in order: its pictures, its sign-up items, then its own row with the
    // reply's timestamp.
    void upinsertCircleMarketing(const std::vector<std::shared_ptr<EventList>>& events,
                                 double timestamp);
    // The event's pictures, numbered from 1 in the event's order, picture type -1.
    void upinsertEventImageList(const EventList& event);
    // The event's sign-up items with their titles and answers.
    void upinsertEventApplyList(const EventList& event);
    // The newest reply time of the live events of that list type, 0 when there is none.
    double getLatestCircleMarketingTime(std::int32_t eventType);
};

}  // namespace datastore
