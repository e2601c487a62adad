#include "Application/Block/FrameworkElements/Widgets/FilterableArray.h"

#include <algorithm>

namespace application {

FilterableArray::FilterableArray(Array array)
    : array_(std::make_shared<const Array>(std::move(array))), filteredArray_(array_) {}

std::shared_ptr<FilterableArray> FilterableArray::filterableArrayWithArray(Array array) {
    return std::make_shared<FilterableArray>(std::move(array));
}

platform::Value FilterableArray::objectAtIndex(std::size_t index) const {
    if (index >= filteredArray_->size()) return {};
    return (*filteredArray_)[index];
}

void FilterableArray::filterUsingPredicate(const Predicate& predicate) {
    auto kept = std::make_shared<Array>();
    if (predicate) {
        std::copy_if(array_->begin(), array_->end(), std::back_inserter(*kept), predicate);
    }
    filteredArray_ = std::move(kept);
}

std::vector<platform::Value> FilterableArray::arrayOfKeysUsingBlock(const KeyFunction& key) const {
    std::vector<platform::Value> keys;
    if (!key) return keys;
    for (const platform::Value& element : *array_) {
        std::optional<platform::Value> k = key(element);
        if (!k) continue;
        if (std::find(keys.begin(), keys.end(), *k) == keys.end()) keys.push_back(std::move(*k));
    }
    return keys;
}

}  // namespace application
