#include "platform/services/UsageAnalytics.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {

struct State {
    std::mutex mutex;
    std::deque<UsageAnalytics::PageEvent> events;
    UsageAnalytics::Session session;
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

void UsageAnalytics::startWithAppkey(const std::string& appKey, int reportPolicy,
                                     const std::optional<std::string>& channelId) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.session.started = true;
    s.session.appKey = appKey;
    s.session.reportPolicy = reportPolicy;
    s.session.channelId = channelId;
}

void UsageAnalytics::setAppVersion(const std::string& version) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.session.appVersion = version;
}

void UsageAnalytics::setLogEnabled(bool enabled) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.session.logEnabled = enabled;
}

UsageAnalytics::Session UsageAnalytics::session() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.session;
}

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
    s.session = Session();
}

}  // namespace platform
