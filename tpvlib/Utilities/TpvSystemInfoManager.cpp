#include "tpvlib/Utilities/TpvSystemInfoManager.h"

namespace tpvlib {

TpvSystemInfoManager& TpvSystemInfoManager::instance() {
    // Made once, thread-safely, on first use; never destroyed before exit.
    static TpvSystemInfoManager* shared = new TpvSystemInfoManager();
    return *shared;
}

void TpvSystemInfoManager::setLanguageWithType(std::int32_t type) {
    if (type == 1) {
        currentLanguageCode_ = 1;
        currentLanguageDesc_ = "en";
    } else if (type == 2) {
        currentLanguageCode_ = 2;
        currentLanguageDesc_ = "zh";
    }
}

void TpvSystemInfoManager::reset() {
    TpvSystemInfoManager fresh;
    releaseChannelType_ = fresh.releaseChannelType_;
    userId_ = fresh.userId_;
    personId_.clear();
    username_.clear();
    userType_ = 0;
    latitude_ = longitude_ = 0;
    cityId_ = 0;
    locationFetched_ = false;
    device_.clear();
    system_.clear();
    softName_.clear();
    version_.clear();
    currentLanguageCode_ = 0;
    currentLanguageDesc_.clear();
    sessionId_.clear();
    hostUrl_.clear();
    networkStable_ = sessionExpired_ = navigationBarHidden_ = false;
    pickerSel0IndexList_.clear();
    pickerSel1IndexList_.clear();
}

}  // namespace tpvlib
