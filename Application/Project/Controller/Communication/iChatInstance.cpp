#include "Application/Project/Controller/Communication/iChatInstance.h"

#include <mutex>

#include "Application/Project/Utils/AppManager.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/VocenAPI.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "tpvlib/Utilities/TpvDebugLogOutput.h"

namespace application {

namespace {

constexpr const char* kNetworkStatusNotification = "notify.network.status";

std::mutex& instanceLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<iChatInstance>& instanceSlot() {
    static std::shared_ptr<iChatInstance> slot;
    return slot;
}

void storeAndPost(int stored, int posted) {
    AppManager::instance().setConnectionStatus(stored);
    platform::NotificationCenter::defaultCenter().post(
        kNetworkStatusNotification, nullptr, platform::Value::dictionary({{"status", posted}}));
}

}  // namespace

std::shared_ptr<iChatInstance> iChatInstance::instance() {
    std::lock_guard<std::mutex> hold(instanceLock());
    if (!instanceSlot()) instanceSlot() = std::make_shared<iChatInstance>();
    return instanceSlot();
}

void iChatInstance::resetForTesting() {
    std::lock_guard<std::mutex> hold(instanceLock());
    instanceSlot().reset();
}

iChatInstance::iChatInstance() { configureKit(); }

iChatInstance::~iChatInstance() = default;

void iChatInstance::configureKit() {
    const platform::Settings& settings = platform::Settings::instance();
    vocen::VocenAPI::setLoginServer(
        settings.string("messagingLoginServer"),
        static_cast<std::int32_t>(settings.value("messagingLoginPort").intValue()));
    try {
        vocen::VocenAPI::initWithAppKey(settings.string("messagingAppKey"));
    } catch (const vocen::VocenAPIException& e) {
        TPV_LOG("The messaging kit refused its application key: %s", e.what());
    }
}

void iChatInstance::dologin(const std::string& userId) {
    configureKit();
    userId_ = userId;
    // The store of the member logged in before goes; the kit makes the new member's on login.
    vocen::VocenMTempData::resetDefault();
    vocen::VocenAPI::removeAllListeners();
    auto self = shared_from_this();
    vocen::VocenAPI::addSingleChatListener(self);
    vocen::VocenAPI::addGroupListener(self);
    vocen::VocenAPI::addGeneralListener(self);
    try {
        vocen::VocenAPI::loginWithUserID(userId);
    } catch (const vocen::VocenAPIException& e) {
        TPV_LOG("The messaging login could not start: %s", e.what());
    }
}

void iChatInstance::dologout() {
    vocen::VocenAPI::removeAllListeners();
    vocen::VocenAPI::stopPlayVoice();
    vocen::VocenAPI::logout();
    isInChat_ = false;
}

void iChatInstance::onLoginSuccess(bool /*isRelogin*/) { storeAndPost(1, 3); }

void iChatInstance::onLoginFailed(std::int32_t /*errorCode*/) { storeAndPost(2, 2); }

}  // namespace application
