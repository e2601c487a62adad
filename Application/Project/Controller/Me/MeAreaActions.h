#pragma once
// MeAreaActions: the commands the me screen and the more screen share: the clear-cache and
// update prompts, clearing the cache, asking the server for the current version and reading
// its reply. The prompts are message popups (CircleMarkegingApplyWindow, Cancel and OK) tagged
// kClearCacheTag or kUpdateTag with the screen as delegate; the screen keeps the popup until it
// answers and runs onPromptAccepted for OK. An update link is only handed to
// CommonMethod::update, which never downloads or runs anything.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

namespace tpvlib {
class TpvRootViewController;
}

namespace application {

class CircleMarkegingApplyWindow;
class CircleMarkegingApplyWindowDelegate;

class MeAreaActions {
  public:
    static constexpr std::int64_t kClearCacheTag = 1;
    static constexpr std::int64_t kUpdateTag = 2;
    static constexpr const char* kVersionText = "1.1.9";

    using Prompt = std::shared_ptr<CircleMarkegingApplyWindow>;
    using PromptDelegate = std::shared_ptr<CircleMarkegingApplyWindowDelegate>;

    // "您确定要清空所有缓存吗？", shown.
    static Prompt askClearCache(const PromptDelegate& screen);
    // Empties the picture and download folders and the content tables under a blocking
    // loading view.
    static void clearCache(tpvlib::TpvRootViewController& screen);
    // The stored update link when there is one, else a version request.
    static void updateVersion(tpvlib::TpvRootViewController& screen);
    static void loadVersion(tpvlib::TpvRootViewController& screen);
    // The version reply: "200" says the app is current, "220" keeps the update link and offers
    // it; any other code does nothing. Returns the prompt shown, if any.
    static Prompt handleVersionReply(const platform::Bytes& data, const PromptDelegate& screen);
    // OK of a prompt.
    static void onPromptAccepted(tpvlib::TpvRootViewController& screen,
                                 const CircleMarkegingApplyWindow& prompt);
};

}  // namespace application
