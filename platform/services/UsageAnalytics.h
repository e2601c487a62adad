#pragma once
// UsageAnalytics: stand-in for the usage-analytics reporter. The real reporter sends page views
// to the analytics service; there is none here, so each page view's begin and end is kept in
// order, in memory, and nothing leaves the process. Only the most recent kMaxKeptEvents are
// kept, so a long run does not grow without bound. Thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UsageAnalytics {
  public:
    static constexpr std::size_t kMaxKeptEvents = 1000;

    // The session: the app's key with the reporting policy and the channel (none: the default
    // store), the version the reports carry, and whether the reporter logs to the console.
    static void startWithAppkey(const std::string& appKey, int reportPolicy,
                                const std::optional<std::string>& channelId);
    static void setAppVersion(const std::string& version);
    static void setLogEnabled(bool enabled);

    // A screen came into view / went out of view; the page is named by the screen's class.
    static void beginLogPageView(const std::string& pageName);
    static void endLogPageView(const std::string& pageName);

    // ---- What tests read ----
    struct PageEvent {
        enum class Kind { Begin, End } kind;
        std::string page;
        bool operator==(const PageEvent&) const = default;
    };
    // Oldest first.
    static std::vector<PageEvent> pageEvents();
    struct Session {
        bool started = false;
        std::string appKey;
        int reportPolicy = 0;
        std::optional<std::string> channelId;
        std::string appVersion;
        bool logEnabled = false;
    };
    static Session session();
    static void reset();
};

}  // namespace platform
