#pragma once
// Targets of target-action pairs are weak; a target that was never set (a null weak
// pointer, as opposed to one whose object has gone) means the action always runs.

#include <memory>

namespace platform::ui::detail {

inline bool isNullTarget(const std::weak_ptr<const void>& target) {
    const std::weak_ptr<const void> none;
    return !target.owner_before(none) && !none.owner_before(target);
}

}  // namespace platform::ui::detail
