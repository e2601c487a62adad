#include "DataStore/Cache/BusinessItemDetail.h"

#include "DataStore/Cache/CacheQueries.h"

namespace datastore {

using platform::Value;

const std::optional<std::string>& BusinessItemDetail::param(int number) const {
    static const std::optional<std::string> none;
    if (number < 1 || number > kParamCount) return none;
    return params_[static_cast<std::size_t>(number - 1)];
}

void BusinessItemDetail::setParam(int number, std::optional<std::string> value) {
    if (number < 1 || number > kParamCount) return;
    params_[static_cast<std::size_t>(number - 1)] = std::move(value);
}

Value BusinessItemDetail::getValue(const Value& object) {
    if (object.isNull()) return Value("");
    return object;
}

void BusinessItemDetail::parserData(const Value& dictionary, const Value& replyTimestamp,
                                    std::int32_t category, std::int32_t parent,
                                    std::int32_t deleted) {
    for (int number = 1; number <= kParamCount; ++number) {
        setParam(number,
                 cachequeries::textOf(getValue(dictionary["param" + std::to_string(number)])));
    }
    timestamp = cachequeries::textOf(replyTimestamp);
    categoryID = category;
    parentID = parent;
    isDelete = deleted;
}

}  // namespace datastore
