#pragma once
// InformationListCache: the information items in infoList, keyed by informationID, with their
// comment and reader counts. The newest and oldest times are the items' own lastUpdateTime
// texts (milliseconds in decimal digits), compared as texts: that matches numeric order while
// the stored times have the same number of digits, which holds for every time from 2001 to
// 2286. Items marked deleted are left out of both. Main thread only; failures leave the table
// as it was and reads give 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datastore {

class InformationList;

class InformationListCache {
  public:
    // One row per item with the reply's timestamp; an item's isDelete is stored as it is.
    void upinsertInfomationInfo(const std::vector<std::shared_ptr<InformationList>>& items,
                                double timestamp);
    // The greatest lastUpdateTime of the live items as a number, 0 when there is none.
    double getLatestInfomationTimestamp();
    // The smallest lastUpdateTime of the live items as a number, 0 when there is none.
    double getOldestInfomationTimestamp();
    // Marks deleted every item whose lastUpdateTime sorts before time as a text.
    void deleteOldInfomationFromTimestamp(std::int64_t time);

    void updateInformationCommentCount(std::int32_t informationID, std::int32_t count);
    void updateInformationCommentReader(std::int32_t informationID, std::int32_t count);
    // The stored counts, 0 for an item not stored.
    std::int32_t getInformationCommentCount(std::int32_t informationID);
    std::int32_t getInformationCommentReader(std::int32_t informationID);
};

}  // namespace datastore
