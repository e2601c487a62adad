#include "Application/Project/Controller/Communication/iChatInstance.h"

#include <mutex>

#include "Application/Project/Utils/AppManager.h"
#include "Vocen/Dispatch/VocenEventDispatcher.h"
#include "Vocen/Local/VocenMTempData.h"
#include "Vocen/Network/VocenMLogin.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"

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
    auto session = vocen::VocenMWelcom::defaultWc();
    session->setConfigServer(settings.string("messagingLoginServer"));
    session->setConfigPort(static_cast<int>(settings.value("messagingLoginPort").intValue()));
    session->setAppKey(settings.string("messagingAppKey"));
}

void iChatInstance::dologin(const std::string& userId) {
    configureKit();
    userId_ = userId;
    // The store of the member logged in before goes; the kit makes the new member's on login.
    vocen::VocenMTempData::resetDefault();
    auto dispatcher = vocen::VocenEventDispatcher::defaultDispatcher();
    if (!dispatcher->isInitialized()) dispatcher->initialize();
    dispatcher->removeAllDelegates();
    auto self = shared_from_this();
    dispatcher->addDelegate(self, vocen::VocenEventDispatcher::kSingleChat);
    dispatcher->addDelegate(self, vocen::VocenEventDispatcher::kGroup);
    dispatcher->addDelegate(self, vocen::VocenEventDispatcher::kGeneral);
    vocen::VocenMLogin::sharedInstance()->loginWithUserID(userId);
}

void iChatInstance::dologout() {
    if (auto dispatcher = vocen::VocenEventDispatcher::defaultDispatcher();
        dispatcher->isInitialized())
        dispatcher->removeAllDelegates();
    vocen::VocenMLogin::sharedInstance()->logout();
    isInChat_ = false;
}

void iChatInstance::onLoginSuccess(bool /*isRelogin*/) { storeAndPost(1, 3); }

void iChatInstance::onLoginFailed(std::int32_t /*errorCode*/) { storeAndPost(2, 2); }

}  // namespace application
