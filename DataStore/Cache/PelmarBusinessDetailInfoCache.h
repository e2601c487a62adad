#pragma once
// PelmarBusinessDetailInfoCache: the detail trees of business projects, one row per node in
// businessDetailInfo, keyed by (category, parent, param1, param2). A node the server stops
// sending keeps its old row and its old reply time, and the category's "latest" time is the
// smallest time stored for it: the detail screen asks from its oldest delivery on, so nothing
// sent since then can be missed. Main thread only; failures leave the table as it was.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class ManagedObjectContext;
class Value;
}  // namespace platform

namespace datastore {

class BusinessItemDetail;

class PelmarBusinessDetailInfoCache {
  public:
    using Context = std::shared_ptr<platform::ManagedObjectContext>;

    // Writes the tree rooted at the reply's content dictionary: the root under parent -1, every
    // child (from each node's "list1", in reply order) under the integer value of its parent's
    // param1, all with the category and the reply's timestamp. A content that is not a
    // dictionary, and children that are not, write nothing. The context is not used.
    void upinsertBusinessDetails(const platform::Value& content, const platform::Value& timestamp,
                                 std::int32_t categoryID, const Context& moc);
    // The smallest reply time stored for the category, 0 when it has no row.
    double getLatestBusinessDetailInfoTime(std::int32_t categoryID);

    // The nodes upinsertBusinessDetails writes, in the order it writes them (a node before
    // its children, siblings in reply order).
    static std::vector<std::shared_ptr<BusinessItemDetail>> flatten(
        const platform::Value& content, const platform::Value& timestamp, std::int32_t categoryID);
};

}  // namespace datastore
