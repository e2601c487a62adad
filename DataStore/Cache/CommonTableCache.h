#pragma once
// CommonTableCache: small key/value texts kept in the offline database's commonTable, such as
// the link prefix the information screens share (kInformationShareWeixinKey). No state of its
// own: everything lives in the table, so any number of instances see the same values.
//
// Like every cache it reports no failure: with no database open a write changes nothing and a
// read gives no value. Main thread only.

#include <optional>
#include <string>

namespace datastore {

class CommonTableCache {
  public:
    // The prefix of the link shared to WeChat for an information item; the item's id is
    // appended to it.
    static constexpr const char* kInformationShareWeixinKey = "informationShareWeixinKey";

    // Stores value under key, replacing an earlier value. No value is stored as NULL.
    void upinsertCommon(const std::string& key, const std::optional<std::string>& value);
    // The value stored under key; no value when there is none (or it was stored as NULL).
    std::optional<std::string> getCommon(const std::string& key);
};

}  // namespace datastore
