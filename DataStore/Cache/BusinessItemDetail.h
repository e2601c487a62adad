#pragma once
// BusinessItemDetail: one node of a business project's detail tree as the detail cache writes
// it: the node's positional texts, the reply time it came with, and where it hangs in the tree
// (its category and the integer id of its parent, -1 for the root).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace datastore {

class BusinessItemDetail {
  public:
    static constexpr int kParamCount = 10;

    // Children; the cache always leaves this empty, since it flattens the tree itself.
    std::vector<std::shared_ptr<BusinessItemDetail>> list1;
    std::optional<std::string> timestamp;
    std::int32_t parentID = 0;
    std::int32_t categoryID = 0;
    std::int32_t isDelete = 0;

    // param(1) .. param(10); no value outside that range.
    const std::optional<std::string>& param(int number) const;
    void setParam(int number, std::optional<std::string> value);

    // The reply's null marker as the empty text, anything else as it is.
    static platform::Value getValue(const platform::Value& object);

    // param1 .. param10 from the dictionary's "param1" .. "param10" (through getValue: null is
    // the empty text, numbers their decimal text, a missing key or a list leaves no value), the
    // other fields from the arguments.
    void parserData(const platform::Value& dictionary, const platform::Value& replyTimestamp,
                    std::int32_t category, std::int32_t parent, std::int32_t deleted);

  private:
    std::array<std::optional<std::string>, kParamCount> params_;
};

}  // namespace datastore
