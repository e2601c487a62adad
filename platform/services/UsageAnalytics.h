#pragma once
// UsageAnalytics: stand-in for the usage-analytics reporter. The real reporter sends page views
// to the analytics service; there is none here, so each page view's begin and end is kept in
// order, in memory, and nothing leaves the process. Only the most recent kMaxKeptEvents are
// kept, so a long run does not grow without bound. Thread-safe.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class UsageAnalytics {
  public:
    static constexpr std::size_t kMaxKeptEvents = 1000;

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
    static void reset();
};

}  // namespace platform
