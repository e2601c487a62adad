#pragma once
// AloneMarketingCache: the marketing library's category tree in aloneMarketing, one row per
// node keyed by its param1 text. Each row keeps its own parentId, so the tree can be rebuilt
// from the rows alone. A null param1 or parentId is stored as "-1", the id the loader treats
// as "no node". Main thread only; failures leave the table as it was.

#include <memory>
#include <vector>

namespace datastore {

class ChildSubCategory;

class AloneMarketingCache {
  public:
    // Writes every node of the forest with the reply's timestamp: each node, then its list1
    // children the same way, before its next sibling. A node reached twice (a tree that refers
    // back to itself) is written once.
    void upinsertAloneMarketing(const std::vector<std::shared_ptr<ChildSubCategory>>& nodes,
                                double timestamp);
    // The newest reply time of the live nodes, 0 when there is none.
    double getLatestAloneMarketingTime();
};

}  // namespace datastore
