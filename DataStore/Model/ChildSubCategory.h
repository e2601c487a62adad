#pragma once
// ChildSubCategory: one node of the marketing library's category tree, as the library's reply
// delivers it and as the aloneMarketing cache table keeps it. The positional fields param1 to
// param20 and parentId are each a text or the reply's JSON null (kept as the null Value, so
// the cache can tell a null id from a missing one); list1 holds the node's children in reply
// order.
//
// A plain record without a context; the caches and the offline loader build trees of them.

#include <array>
#include <memory>
#include <vector>

#include "platform/foundation/Value.h"

namespace tpvlib {
class TpvStatement;
}

namespace datastore {

class ChildSubCategory {
  public:
    static constexpr int kParamCount = 20;

    // param(1) .. param(20); an index outside that range reads as absent and writes nothing.
    const platform::Value& param(int number) const;
    void setParam(int number, platform::Value value);

    platform::Value parentId;
    std::vector<std::shared_ptr<ChildSubCategory>> list1;

    // param1 .. param20 from the keys "param1" .. "param20" of a reply entry: texts and the
    // null marker as they are, numbers as their decimal text, anything else (or a missing key)
    // leaves no value. parentId and list1 are left alone.
    void parserData(const platform::Value& entry);
    // param1 .. param20 from columns 0 .. 19 of an aloneMarketing row read as text (NULL leaves
    // no value). parentId and list1 are left alone.
    void parserDataWithData(const tpvlib::TpvStatement& row);

    // The tree of one reply entry, parsed into a new array under that parent id: the entry's
    // node (parentId = the given id, values by parserData) and, in order, the entries of its
    // "list1" array the same way under the node's param1. An entry that is not a dictionary
    // gives an empty array; levels below kMaxDepth are left out, so a hostile reply cannot
    // exhaust the stack.
    static constexpr int kMaxDepth = 64;
    static std::vector<std::shared_ptr<ChildSubCategory>> parseTree(
        const platform::Value& entry, const platform::Value& parentId);

  private:
    std::array<platform::Value, kParamCount> params_;
};

// The library's other declared node types are the same record.
using BaseCategory = ChildSubCategory;
using RootCategory = ChildSubCategory;
using SubCategory = ChildSubCategory;

}  // namespace datastore
