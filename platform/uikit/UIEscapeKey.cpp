#include "platform/uikit/UIEscapeKey.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

std::vector<std::pair<const void*, std::function<void()>>>& registrations() {
    static auto* list = new std::vector<std::pair<const void*, std::function<void()>>>();
    return *list;
}

}  // namespace

void UIEscapeKey::add(const void* owner, std::function<void()> action) {
    remove(owner);
    registrations().emplace_back(owner, std::move(action));
}

void UIEscapeKey::remove(const void* owner) {
    auto& list = registrations();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [owner](const auto& entry) { return entry.first == owner; }),
               list.end());
}

bool UIEscapeKey::press() {
    auto& list = registrations();
    if (list.empty()) return false;
    // A copy: the action usually removes its own registration.
    auto action = list.back().second;
    if (action) action();
    return true;
}

void UIEscapeKey::reset() { registrations().clear(); }

}  // namespace platform::ui
