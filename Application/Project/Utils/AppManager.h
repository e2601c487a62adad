#pragma once
// AppManager: the one global session and user state of the application: the common request
// parameters, the logged-in user, the office-system credentials, the values the login reply
// hands on to other screens, the chat connection status, and the remembered login between runs.
//
// Remembered login: the user name, user id and client id live in the user defaults under
// "loginName", "userId" and "clientID"; the passwords (items "password" and "OAPswd") live only
// in the credential store, never in the user defaults or a log line.
//
// Used from the main thread; only the creation of the shared instance is locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {
class CredentialStore;
namespace ui {
class UIView;
}
}  // namespace platform

namespace application {

class ProjectUserDefaults;
class UserDataManager;

class AppManager {
  public:
    // The credential store's service under which the app's items are kept.
    static constexpr const char* kCredentialService = "Lorvo";
    static constexpr const char* kPasswordItem = "password";
    static constexpr const char* kOfficePasswordItem = "OAPswd";
    static constexpr const char* kHostKey = "HOST_LOCAL_KEY";

    static AppManager& instance();

    // Start-up: the start common dictionary, the logged-out user, the user-data manager and
    // the settings' values.
    void prepareData();
    void getAllUserProfiles() {}

    static platform::Value specialWithInvokeType(std::int64_t invokeType);
    static platform::Value specialWithInvokeType(std::int64_t invokeType,
                                                 std::int64_t specifiedUserId);

    // After a successful login (the reply's content object): the user fields, a rebuilt common
    // dictionary (also handed to ProjectAPI) and the remembered login.
    void updateLoginSuccess(const platform::Value& content);

    void saveUserInfoIntoLocal();
    void getUserInfoFromLocal();
    void saveOAUserInfoIntoLocal();
    void getOAUserInfoFromLocal();
    void saveHostUrlToLocal(const std::string& url);
    // The stored server base URL, or the built-in one when none (or the empty text) is stored.
    std::string getHostUrlFromLocal() const;
    // The configured default user id; the stored one plays no part.
    std::string getUserIdFromLocal() const;

    // Where the passwords are kept: the app home's credential file unless a test sets another.
    void setCredentialStore(std::shared_ptr<platform::CredentialStore> store);
    std::shared_ptr<platform::CredentialStore> credentialStore();
    // One item of the app's service in the credential store: kept when there is a secret,
    // removed when there is none. False when the store fails (logged without the secret).
    bool rememberSecret(std::string_view item, const std::optional<std::string>& secret);
    // The item's secret; nothing when none is kept or the store cannot be read.
    std::optional<std::string> rememberedSecret(std::string_view item);

    // ---- Fields ----
    const platform::Value& common() const { return common_; }
    void setCommon(platform::Value v) { common_ = std::move(v); }
    const std::string& sessionId() const { return sessionId_; }
    void setSessionId(std::string v) { sessionId_ = std::move(v); }
    const std::string& userType() const { return userType_; }
    void setUserType(std::string v) { userType_ = std::move(v); }
    const std::optional<std::string>& userId() const { return userId_; }
    void setUserId(std::optional<std::string> v) { userId_ = std::move(v); }
    const std::optional<std::string>& username() const { return username_; }
    void setUsername(std::optional<std::string> v) { username_ = std::move(v); }
    const std::optional<std::string>& passwd() const { return passwd_; }
    void setPasswd(std::optional<std::string> v) { passwd_ = std::move(v); }
    const std::optional<std::string>& clientID() const { return clientID_; }
    void setClientID(std::optional<std::string> v) { clientID_ = std::move(v); }
    const std::optional<std::string>& isLoginLicall() const { return isLoginLicall_; }
    void setIsLoginLicall(std::optional<std::string> v) { isLoginLicall_ = std::move(v); }
    const std::string& customerID() const { return customerID_; }
    void setCustomerID(std::string v) { customerID_ = std::move(v); }
    const std::optional<std::string>& deviceToken() const { return deviceToken_; }
    void setDeviceToken(std::optional<std::string> v) { deviceToken_ = std::move(v); }
    const std::optional<std::string>& OAUser() const { return OAUser_; }
    void setOAUser(std::optional<std::string> v) { OAUser_ = std::move(v); }
    const std::optional<std::string>& OAPswd() const { return OAPswd_; }
    void setOAPswd(std::optional<std::string> v) { OAPswd_ = std::move(v); }
    const std::optional<std::string>& oaUrl() const { return oaUrl_; }
    void setOaUrl(std::optional<std::string> v) { oaUrl_ = std::move(v); }
    std::int32_t checkInterval() const { return checkInterval_; }
    void setCheckInterval(std::int32_t v) { checkInterval_ = v; }
    bool groupVisiable() const { return groupVisiable_; }
    void setGroupVisiable(bool v) { groupVisiable_ = v; }
    const std::optional<std::string>& updateURL() const { return updateURL_; }
    void setUpdateURL(std::optional<std::string> v) { updateURL_ = std::move(v); }
    std::int32_t isMandatory() const { return isMandatory_; }
    void setIsMandatory(std::int32_t v) { isMandatory_ = v; }
    std::int32_t userPageNoCount() const { return userPageNoCount_; }
    void setUserPageNoCount(std::int32_t v) { userPageNoCount_ = v; }
    // 0 not connected, 1 reachable, 2 chat login failed, 3 chat logged in, 4 loading.
    std::int32_t connectionStatus() const { return connectionStatus_; }
    void setConnectionStatus(std::int32_t v) { connectionStatus_ = v; }
    bool isAutoLogout() const { return isAutoLogout_; }
    void setIsAutoLogout(bool v) { isAutoLogout_ = v; }
    bool isFromLogout() const { return isFromLogout_; }
    void setIsFromLogout(bool v) { isFromLogout_ = v; }
    const std::string& recommend() const { return recommend_; }
    void setRecommend(std::string v) { recommend_ = std::move(v); }
    const platform::Value& bundleDict() const { return bundleDict_; }
    std::int32_t releaseChannelType() const { return releaseChannelType_; }
    void setReleaseChannelType(std::int32_t v) { releaseChannelType_ = v; }
    const std::optional<std::string>& supplyDemandGroupId() const { return supplyDemandGroupId_; }
    void setSupplyDemandGroupId(std::optional<std::string> v) {
        supplyDemandGroupId_ = std::move(v);
    }
    std::int32_t supplyDemandType() const { return supplyDemandType_; }
    void setSupplyDemandType(std::int32_t v) { supplyDemandType_ = v; }
    const std::optional<std::string>& supplyDemandMsg() const { return supplyDemandMsg_; }
    void setSupplyDemandMsg(std::optional<std::string> v) { supplyDemandMsg_ = std::move(v); }
    const platform::Value& feedGroupId() const { return feedGroupId_; }
    void setFeedGroupId(platform::Value v) { feedGroupId_ = std::move(v); }
    const std::optional<std::string>& errDesc() const { return errDesc_; }
    void setErrDesc(std::optional<std::string> v) { errDesc_ = std::move(v); }
    const std::optional<std::string>& vipID() const { return vipID_; }
    void setVipID(std::optional<std::string> v) { vipID_ = std::move(v); }
    // The shared user-data manager, set by prepareData(); null before.
    const std::shared_ptr<UserDataManager>& userDM() const { return userDM_; }
    void setUserDM(std::shared_ptr<UserDataManager> v) { userDM_ = std::move(v); }
    // The popup tips chat rows show now, shared by all rows so that one tap closes them all.
    // Empty from the start; the rows add and take out their tips.
    std::vector<std::shared_ptr<platform::ui::UIView>>& visiblePopTipViews() {
        return visiblePopTipViews_;
    }
    // The text last copied from a chat bubble.
    const std::string& chartContent() const { return chartContent_; }
    void setChartContent(std::string v) { chartContent_ = std::move(v); }
    // The remembered-login store's slot. Nothing ever fills it, so it stays null and a call
    // through it does nothing; the screens that reach for it check for null. The store itself
    // (ProjectUserDefaults) keeps its password in this manager's "password" item.
    const std::shared_ptr<ProjectUserDefaults>& userDefaults() const { return userDefaults_; }

    // Forgets everything, as before the first use (tests).
    void reset();

    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

  private:
    AppManager() = default;
    // The database is opened by the application delegate; here there is nothing to do.
    void initDatabase() {}
    void initCommon();
    void initUser();
    void initUserDM();
    void initBundleIdentifier();
    void initCommonData();
    // Builds the common dictionary key by key; the first missing value ends it.
    platform::Value buildCommon(const std::optional<std::string>& clientId,
                                const std::optional<std::string>& userId) const;

    platform::Value common_;
    std::string sessionId_;
    std::string userType_;
    std::optional<std::string> userId_;
    std::optional<std::string> username_;
    std::optional<std::string> passwd_;
    std::optional<std::string> clientID_;
    std::optional<std::string> isLoginLicall_;
    std::string customerID_;
    std::optional<std::string> deviceToken_;
    std::optional<std::string> OAUser_;
    std::optional<std::string> OAPswd_;
    std::optional<std::string> oaUrl_;
    std::int32_t checkInterval_ = 0;
    bool groupVisiable_ = false;
    std::optional<std::string> updateURL_;
    std::int32_t isMandatory_ = 0;
    std::int32_t userPageNoCount_ = 0;
    std::int32_t connectionStatus_ = 0;
    bool isAutoLogout_ = false;
    bool isFromLogout_ = false;
    std::string recommend_;
    platform::Value bundleDict_;
    std::int32_t releaseChannelType_ = 0;
    std::optional<std::string> supplyDemandGroupId_;
    std::int32_t supplyDemandType_ = 0;
    std::optional<std::string> supplyDemandMsg_;
    platform::Value feedGroupId_;
    std::optional<std::string> errDesc_;
    std::optional<std::string> vipID_;
    std::shared_ptr<UserDataManager> userDM_;
    std::vector<std::shared_ptr<platform::ui::UIView>> visiblePopTipViews_;
    std::string chartContent_;
    std::shared_ptr<ProjectUserDefaults> userDefaults_;
    std::shared_ptr<platform::CredentialStore> credentials_;
};

}  // namespace application
