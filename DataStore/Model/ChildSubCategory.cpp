#include "DataStore/Model/ChildSubCategory.h"

#include <string>

#include "tpvlib/Utilities/DB/TpvStatement.h"

namespace datastore {

using platform::Value;

const Value& ChildSubCategory::param(int number) const {
    static const Value absent{};
    if (number < 1 || number > kParamCount) return absent;
    return params_[static_cast<std::size_t>(number - 1)];
}

void ChildSubCategory::setParam(int number, Value value) {
    if (number < 1 || number > kParamCount) return;
    params_[static_cast<std::size_t>(number - 1)] = std::move(value);
}

void ChildSubCategory::parserData(const Value& entry) {
    for (int number = 1; number <= kParamCount; ++number) {
        const Value& value = entry["param" + std::to_string(number)];
        if (value.isString() || value.isNull()) {
            setParam(number, value);
        } else if (value.isNumber()) {
            setParam(number, Value(value.stringValue()));
        } else {
            setParam(number, Value());
        }
    }
}

void ChildSubCategory::parserDataWithData(const tpvlib::TpvStatement& row) {
    for (int number = 1; number <= kParamCount; ++number) {
        auto text = row.getString(number - 1);
        setParam(number, text ? Value(*text) : Value());
    }
}

}  // namespace datastore
