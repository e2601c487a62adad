#pragma once
// PelmarBusinessCategoryInfoCache: the business categories in businessCategoryInfo, one row
// per category keyed by its integer param1, the other positional fields as texts. The table's
// "latest" time is the smallest reply time stored, as for the detail trees. Main thread only;
// failures leave the table as it was.

#include <memory>
#include <vector>

namespace platform {
class ManagedObjectContext;
class Value;
}  // namespace platform

namespace datastore {

class PelmarBusinessCategoryInfoCache {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // One row per category dictionary (the reply's content "list1"): param1 as an integer,
    // "param2" .. "param20" as texts (numbers in decimal; null, missing, lists and objects as
    // NULL), the reply's timestamp, not deleted. Elements that are not dictionaries are
    // skipped. The context is not used.
    void upinsertBusinessCategories(const platform::Value& categories,
                                    const platform::Value& timestamp, const Context& moc);
    // The smallest stored reply time, 0 for an empty table.
    double getLatestBusinessCategoryTime();
};

}  // namespace datastore
