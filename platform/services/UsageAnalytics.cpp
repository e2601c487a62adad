#include "platform/services/UsageAnalytics.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    std::deque<UsageAnalytics::PageEvent> events;
};

State& state() {
    static auto* s = new State();
    return *s;
}

void record(UsageAnalytics::PageEvent::Kind kind, const std::string& page) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.events.push_back({kind, page});
    if (s.events.size() > UsageAnalytics::kMaxKeptEvents) s.events.pop_front();
}

}  // namespace

void UsageAnalytics::beginLogPageView(const std::string& pageName) {
    record(PageEvent::Kind::Begin, pageName);
}

void UsageAnalytics::endLogPageView(const std::string& pageName) {
    record(PageEvent::Kind::End, pageName);
}

std::vector<UsageAnalytics::PageEvent> UsageAnalytics::pageEvents() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return {s.events.begin(), s.events.end()};
}

void UsageAnalytics::reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.events.clear();
}

}  // namespace platform
