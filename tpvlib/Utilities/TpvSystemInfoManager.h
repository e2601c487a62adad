#pragma once
// TpvSystemInfoManager: the framework's process-wide session values (language, device
// description, location, user and session values, user-interface flags). One shared instance,
// made on first use and kept for the whole run; every field starts at zero, false or empty.
// Used from the main thread: only the creation is locked, the fields are not. Nothing of it is
// stored apart from the language code (see TpvCommonUtils).

#include <cstdint>
#include <string>
#include <vector>

namespace tpvlib {

class TpvSystemInfoManager {
  public:
    static TpvSystemInfoManager& instance();

    // 1 gives code 1 and "en", 2 gives code 2 and "zh"; any other value changes nothing.
    void setLanguageWithType(std::int32_t type);
    // A hook for the screens' menu button; nothing to do in this framework.
    void backToHomepage() {}

    std::int32_t releaseChannelType() const { return releaseChannelType_; }
    void setReleaseChannelType(std::int32_t v) { releaseChannelType_ = v; }
    // The user id the debug log writes; 0 while unset.
    std::int64_t userId() const { return userId_; }
    void setUserId(std::int64_t v) { userId_ = v; }
    const std::string& personId() const { return personId_; }
    void setPersonId(std::string v) { personId_ = std::move(v); }
    const std::string& username() const { return username_; }
    void setUsername(std::string v) { username_ = std::move(v); }
    std::int32_t userType() const { return userType_; }
    void setUserType(std::int32_t v) { userType_ = v; }
    double latitude() const { return latitude_; }
    void setLatitude(double v) { latitude_ = v; }
    double longitude() const { return longitude_; }
    void setLongitude(double v) { longitude_ = v; }
    std::int64_t cityId() const { return cityId_; }
    void setCityId(std::int64_t v) { cityId_ = v; }
    bool locationFetched() const { return locationFetched_; }
    void setLocationFetched(bool v) { locationFetched_ = v; }
    // The hardware machine identifier ("iPhone6,1").
    const std::string& device() const { return device_; }
    void setDevice(std::string v) { device_ = std::move(v); }
    // The system version text ("7.0").
    const std::string& system() const { return system_; }
    void setSystem(std::string v) { system_ = std::move(v); }
    const std::string& softName() const { return softName_; }
    void setSoftName(std::string v) { softName_ = std::move(v); }
    const std::string& version() const { return version_; }
    void setVersion(std::string v) { version_ = std::move(v); }
    // 0 none chosen yet, 1 English, 2 Chinese.
    std::int32_t currentLanguageCode() const { return currentLanguageCode_; }
    void setCurrentLanguageCode(std::int32_t v) { currentLanguageCode_ = v; }
    // "en" or "zh"; sent as the request locale.
    const std::string& currentLanguageDesc() const { return currentLanguageDesc_; }
    void setCurrentLanguageDesc(std::string v) { currentLanguageDesc_ = std::move(v); }
    const std::string& sessionId() const { return sessionId_; }
    void setSessionId(std::string v) { sessionId_ = std::move(v); }
    const std::string& hostUrl() const { return hostUrl_; }
    void setHostUrl(std::string v) { hostUrl_ = std::move(v); }
    bool networkStable() const { return networkStable_; }
    void setNetworkStable(bool v) { networkStable_ = v; }
    // While set, top banners stay hidden.
    bool sessionExpired() const { return sessionExpired_; }
    void setSessionExpired(bool v) { sessionExpired_ = v; }
    bool navigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool v) { navigationBarHidden_ = v; }
    // Selected rows of the base screen's picker columns; shared with whoever holds them.
    std::vector<int>& pickerSel0IndexList() { return pickerSel0IndexList_; }
    std::vector<int>& pickerSel1IndexList() { return pickerSel1IndexList_; }

    // Back to the state of a fresh start (every field zero, false or empty); for tests.
    void reset();

    TpvSystemInfoManager(const TpvSystemInfoManager&) = delete;
    TpvSystemInfoManager& operator=(const TpvSystemInfoManager&) = delete;

  private:
    TpvSystemInfoManager() = default;

    std::int32_t releaseChannelType_ = 0;
    std::int64_t userId_ = 0;
    std::string personId_;
    std::string username_;
    std::int32_t userType_ = 0;
    double latitude_ = 0;
    double longitude_ = 0;
    std::int64_t cityId_ = 0;
    bool locationFetched_ = false;
    std::string device_;
    std::string system_;
    std::string softName_;
    std::string version_;
    std::int32_t currentLanguageCode_ = 0;
    std::string currentLanguageDesc_;
    std::string sessionId_;
    std::string hostUrl_;
    bool networkStable_ = false;
    bool sessionExpired_ = false;
    bool navigationBarHidden_ = false;
    std::vector<int> pickerSel0IndexList_;
    std::vector<int> pickerSel1IndexList_;
};

}  // namespace tpvlib
