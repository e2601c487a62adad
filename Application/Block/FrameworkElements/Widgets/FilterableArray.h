#pragma once
// FilterableArray: a list with a filtered view of itself. Counting and indexing read the
// current view; a filter always starts again from the whole list; reset() goes back to the
// whole list itself, which isResetted() tells apart from a filter that happened to keep
// everything.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

namespace application {

class FilterableArray {
  public:
    using Array = std::vector<platform::Value>;
    using Predicate = std::function<bool(const platform::Value&)>;
    // The key of an element, or nothing to leave the element out.
    using KeyFunction = std::function<std::optional<platform::Value>(const platform::Value&)>;

    static std::shared_ptr<FilterableArray> filterableArrayWithArray(Array array);
    explicit FilterableArray(Array array);

    std::size_t count() const { return filteredArray_->size(); }
    // The element of the current view; null past the end.
    platform::Value objectAtIndex(std::size_t index) const;
    void filterUsingPredicate(const Predicate& predicate);
    void reset() { filteredArray_ = array_; }
    bool isResetted() const { return filteredArray_ == array_; }
    // The keys of the whole list, each once, in order of first appearance.
    std::vector<platform::Value> arrayOfKeysUsingBlock(const KeyFunction& key) const;

    const Array& array() const { return *array_; }
    const Array& filteredArray() const { return *filteredArray_; }

  private:
    std::shared_ptr<const Array> array_;
    std::shared_ptr<const Array> filteredArray_;
};

}  // namespace application
