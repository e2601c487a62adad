#include "platform/foundation/SelectorTarget.h"

#include <utility>

namespace platform {

bool SelectorTarget::respondsToSelector(std::string_view name) const {
    auto it = selectors_.find(name);
    return it != selectors_.end() && it->second;
}

bool SelectorTarget::performSelector(std::string_view name) {
    auto it = selectors_.find(name);
    if (it == selectors_.end() || !it->second) return false;
    // A copy, so that an operation that replaces itself still runs to its end.
    std::function<void()> operation = it->second;
    operation();
    return true;
}

void SelectorTarget::addSelector(std::string name, std::function<void()> operation) {
    selectors_[std::move(name)] = std::move(operation);
}

}  // namespace platform
