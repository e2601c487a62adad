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

namespace {

void parseInto(const Value& entry, const Value& parentId,
               std::vector<std::shared_ptr<ChildSubCategory>>& target, int depth) {
    if (!entry.isDictionary() || depth > ChildSubCategory::kMaxDepth) return;
    auto node = std::make_shared<ChildSubCategory>();
    node->parentId = parentId;
    node->parserData(entry);
    target.push_back(node);
    const Value& children = entry["list1"];
    if (!children.isArray()) return;
    for (std::size_t i = 0; i < children.size(); ++i)
        parseInto(children[i], node->param(1), node->list1, depth + 1);
}

}  // namespace

std::vector<std::shared_ptr<ChildSubCategory>> ChildSubCategory::parseTree(const Value& entry,
                                                                           const Value& parentId) {
    std::vector<std::shared_ptr<ChildSubCategory>> nodes;
    parseInto(entry, parentId, nodes, 1);
    return nodes;
}

}  // namespace datastore
