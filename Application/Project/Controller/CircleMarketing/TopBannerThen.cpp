/*
 * Gives the follow-up work to one of two carriers: the main queue when the banner would be
 * dropped, otherwise the banner call itself. An empty work function is not queued, but goes to the
 * banner as it is.
 */
#include "Application/Project/Controller/CircleMarketing/TopBannerThen.h"

#include <memory>

#include "platform/foundation/Dispatch.h"
#include "tpvlib/Utilities/TpvSystemInfoManager.h"
#include "tpvlib/Utilities/TpvUIUtils.h"

namespace application {

void showTopBannerThen(const std::string& message, std::function<void()> work) {
    const bool dropped = tpvlib::TpvUIUtils::showingNotification() ||
                         tpvlib::TpvSystemInfoManager::instance().sessionExpired();
    if (dropped) {
        if (work) platform::dispatch::mainQueue()->async(std::move(work));
        return;
    }
    tpvlib::TpvUIUtils::showNotificationOnTopWithMsg(message, 1, true, std::move(work));
}

}  // namespace application
