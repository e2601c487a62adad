#include "Application/Project/Utils/AppManager.h"

#include <filesystem>

#include "Application/Project/Controller/Communication/UserDataManager.h"
#include "Application/Project/Utils/ProjectAPI.h"
#include "DataStore/Cache/MessageListCache.h"
#include "DataStore/Parser/JSONParser.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/FileCredentialStore.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

using platform::Settings;
using platform::UserDefaults;
using platform::Value;

namespace application {
namespace {

// A reply value as text: strings as they are, numbers in decimal; nothing for a missing or
// null value.
std::optional<std::string> textOf(const Value& value) {
    if (value.isNil()) return std::nullopt;
    return value.stringValue();
}

Value valueOf(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

std::optional<std::string> storedText(std::string_view key) {
    return UserDefaults::standard().stringForKey(key);
}

}  // namespace

AppManager& AppManager::instance() {
    static AppManager* shared = [] {
        auto* manager = new AppManager();
        // The data store sits below the shell: the reply parser hands the directory's page
        // count up here, and the customer-service cache asks for the member through here.
        datastore::JSONParser::setUserPageNoCountReceiver(
            [manager](std::int32_t count) { manager->setUserPageNoCount(count); });
        datastore::MessageListCache::setUserIdSource([manager] { return manager->userId(); });
        return manager;
    }();
    return *shared;
}

void AppManager::reset() {
    AppManager fresh;
    common_ = Value();
    sessionId_.clear();
    userType_.clear();
    userId_ = username_ = passwd_ = clientID_ = isLoginLicall_ = std::nullopt;
    customerID_.clear();
    deviceToken_ = OAUser_ = OAPswd_ = oaUrl_ = updateURL_ = std::nullopt;
    checkInterval_ = isMandatory_ = userPageNoCount_ = connectionStatus_ = 0;
    groupVisiable_ = isAutoLogout_ = isFromLogout_ = false;
    recommend_.clear();
    bundleDict_ = Value();
    releaseChannelType_ = 0;
    supplyDemandGroupId_ = supplyDemandMsg_ = errDesc_ = vipID_ = std::nullopt;
    supplyDemandType_ = 0;
    feedGroupId_ = Value();
    userDM_.reset();
    visiblePopTipViews_.clear();
    chartContent_.clear();
    credentials_.reset();
}

void AppManager::prepareData() {
    initDatabase();
    initCommon();
    initUser();
    initUserDM();
    initBundleIdentifier();
    initCommonData();
}

void AppManager::initCommon() {
    common_ = buildCommon(std::string("1"), std::string("0"));
    customerID_ = Settings::instance().string("customerId");
}

void AppManager::initUser() {
    sessionId_ = "";
    userType_ = "1";
    userId_ = "-1";
    username_ = "我";
}

void AppManager::initUserDM() { userDM_ = UserDataManager::defaultManager(); }

void AppManager::initBundleIdentifier() {
    std::shared_ptr<platform::Bundle> main = platform::Bundle::mainBundle();
    bundleDict_ = main ? main->infoDictionary() : Value::dictionary();
}

void AppManager::initCommonData() { recommend_ = Settings::instance().string("shareText"); }

Value AppManager::buildCommon(const std::optional<std::string>& clientId,
                              const std::optional<std::string>& userId) const {
    const std::pair<const char*, std::optional<std::string>> fields[] = {
        {"channel", std::string("2")},
        {"locale", std::string("zh")},
        {"osInfo", std::string("6.1")},
        {"clientId", clientId},
        {"plat", std::string("iPhone")},
        {"userId", userId},
        {"sessionId", std::string()},
        {"version", std::string("1.1.9")},
        {"deviceToken", deviceToken_},
    };
    Value common = Value::dictionary();
    for (const auto& [key, value] : fields) {
        if (!value) break;  // a missing value ends the dictionary
        common.set(key, *value);
    }
    return common;
}

Value AppManager::specialWithInvokeType(std::int64_t invokeType) {
    return Value::dictionary({{"invokeType", invokeType}});
}

Value AppManager::specialWithInvokeType(std::int64_t invokeType, std::int64_t specifiedUserId) {
    return Value::dictionary({{"invokeType", invokeType}, {"specifieduserID", specifiedUserId}});
}

void AppManager::updateLoginSuccess(const Value& content) {
    userId_ = textOf(content["userId"]);
    clientID_ = textOf(content["clientID"]);
    isLoginLicall_ = textOf(content["isLoginLicall"]);
    username_ = textOf(content["loginName"]);
    common_ = buildCommon(clientID_, userId_);
    ProjectAPI::getInstance().setCommon(common_);
    saveUserInfoIntoLocal();
}

void AppManager::setCredentialStore(std::shared_ptr<platform::CredentialStore> store) {
    credentials_ = std::move(store);
}

std::shared_ptr<platform::CredentialStore> AppManager::credentialStore() {
    if (!credentials_) {
        credentials_ = std::make_shared<platform::FileCredentialStore>(
            (platform::AppHome::library() / "Credentials").string());
    }
    return credentials_;
}

bool AppManager::rememberSecret(std::string_view item, const std::optional<std::string>& secret) {
    std::string error;
    std::shared_ptr<platform::CredentialStore> store = credentialStore();
    bool stored = secret ? store->set(kCredentialService, item, *secret, &error)
                         : store->remove(kCredentialService, item, &error);
    // The reason never holds the secret itself.
    if (!stored) {
        TPV_LOG("Remembering the credential item %.*s failed: %s", int(item.size()), item.data(),
                error.c_str());
    }
    return stored;
}

std::optional<std::string> AppManager::rememberedSecret(std::string_view item) {
    std::string error;
    std::optional<std::string> secret = credentialStore()->get(kCredentialService, item, &error);
    if (!secret && !error.empty()) {
        TPV_LOG("Reading the credential item %.*s failed: %s", int(item.size()), item.data(),
                error.c_str());
    }
    return secret;
}

void AppManager::saveUserInfoIntoLocal() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject("loginName", valueOf(username_));
    defaults.setObject("userId", valueOf(userId_));
    defaults.setObject("clientID", valueOf(clientID_));
    rememberSecret(kPasswordItem, passwd_);
    defaults.synchronize();
}

void AppManager::getUserInfoFromLocal() {
    username_ = storedText("loginName");
    userId_ = storedText("userId");
    clientID_ = storedText("clientID");
    passwd_ = rememberedSecret(kPasswordItem);
}

void AppManager::saveOAUserInfoIntoLocal() {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject("OAUser", valueOf(OAUser_));
    rememberSecret(kOfficePasswordItem, OAPswd_);
    defaults.synchronize();
}

void AppManager::getOAUserInfoFromLocal() {
    OAUser_ = storedText("OAUser");
    OAPswd_ = rememberedSecret(kOfficePasswordItem);
}

void AppManager::saveHostUrlToLocal(const std::string& url) {
    UserDefaults::standard().setObject(kHostKey, Value(url));
    UserDefaults::standard().synchronize();
}

std::string AppManager::getHostUrlFromLocal() const {
    std::optional<std::string> stored = storedText(kHostKey);
    if (!stored || stored->empty()) return Settings::instance().string("builtInServerBaseURL");
    return *stored;
}

std::string AppManager::getUserIdFromLocal() const {
    return Settings::instance().string("defaultUserId");
}

}  // namespace application
