#include "Vocen/Network/VocenMWelcom.h"

#include <algorithm>

#include "Vocen/Network/MsgSn.h"
#include "Vocen/Network/MsgUsn.h"
#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenEncryKey.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMModule.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/xml/PropertyList.h"

namespace vocen {
namespace {

constexpr int kShortPacketCapacity = 256;

std::mutex gInstanceMutex;
std::shared_ptr<VocenMWelcom> gInstance;

std::shared_ptr<VocenMFoundation> hub() { return VocenMFoundation::defaultMFd(); }

void tellModules(std::initializer_list<VocenModuleKind> kinds, void (VocenMModule::*call)()) {
    for (auto kind : kinds) {
        if (auto module = vocenModule(kind)) ((*module).*call)();
    }
}

}  // namespace

VocenMWelcom::VocenMWelcom() : config_(vocenConfig()) { loginRecord_.key.fill(0); }

VocenMWelcom::~VocenMWelcom() {
    if (keepAlive_) keepAlive_->invalidate();
}

std::shared_ptr<VocenMWelcom> VocenMWelcom::defaultWc() {
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) {
        gInstance.reset(new VocenMWelcom());
        std::weak_ptr<VocenMWelcom> weak = gInstance;
        setEncryKeyQuery([weak]() -> std::optional<VocenSessionKey> {
            auto session = weak.lock();
            return session ? session->getEncryKey() : std::nullopt;
        });
    }
    return gInstance;
}

void VocenMWelcom::resetDefault() {
    std::shared_ptr<VocenMWelcom> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    setEncryKeyQuery({});
    if (old) old->stopKeepAlive();
}

void VocenMWelcom::setConfig(VocenConfig config) { config_ = std::move(config); }

void VocenMWelcom::setHooks(VocenSessionHooks hooks) { hooks_ = std::move(hooks); }

const std::string& VocenMWelcom::appKey() const { return appKey_ ? *appKey_ : config_.appKey; }

std::string VocenMWelcom::loginServer() const {
    return configServer_.empty() ? config_.builtInLoginHost : configServer_;
}

std::uint16_t VocenMWelcom::loginPort() const {
    if (configPort_ >= 1) return static_cast<std::uint16_t>(configPort_);
    return config_.builtInLoginPort ? config_.builtInLoginPort : VocenConfig::kDefaultLoginPort;
}

int VocenMWelcom::loginState() const { return hooks_.loginState ? hooks_.loginState() : -1; }

bool VocenMWelcom::applicationActive() const {
    if (hooks_.isApplicationActive) return hooks_.isApplicationActive();
    return platform::ui::UIApplication::sharedApplication().applicationState() ==
           platform::ui::UIApplicationState::Active;
}

void VocenMWelcom::post(const char* name, const void* record) {
    platform::NotificationCenter::defaultCenter().post(
        name, this,
        record ? VocenMFoundation::mwFdConvertParamter(record)
               : VocenMFoundation::mwFdConvertParamter(std::int64_t{0}));
}

void VocenMWelcom::reportFailedStart() {
    // Reported from the loop: the caller (the login state machine) starts observing only after
    // the call that tried to connect has returned.
    std::weak_ptr<VocenMWelcom> weak = weak_from_this();
    const int phase = server_;
    platform::RunLoop::main().post([weak, phase] {
        auto self = weak.lock();
        if (self && self->server_ == phase) self->connectNotify(false);
    });
}

void VocenMWelcom::connectLoginServer() {
    auto transport = hub();
    transport->mwFdNetworkClose();
    const int started = transport->mwFdNetWorkConnet(loginServer(), loginPort());
    server_ = kLoginServer;
    if (started < 0) reportFailedStart();
}

void VocenMWelcom::connectUserServer() {
    if (VocenMFoundation::mwFdNetworkGetStatus() && !userserver_.empty() && userport_ != 0) {
        if (server_ != kUserServer && server_ != kUserServerLost) return;
        auto transport = hub();
        transport->mwFdNetworkClose();
        const int started =
            transport->mwFdNetWorkConnet(userserver_, static_cast<std::uint16_t>(userport_));
        server_ = kRecovering;
        if (started < 0) reportFailedStart();
        return;
    }
    connectNotify(false);
}

void VocenMWelcom::connectNotify(bool connected) {
    auto keep = shared_from_this();
    switch (server_) {
        case kLoginServer:
            post(connected ? "resp_m_loginsvconnected" : "resp_m_loginsvconnected_er", nullptr);
            break;
        case kUserServer:
            if (connected) {
                post("resp_m_usersvconnected", nullptr);
            } else {
                if (!userkey_.empty()) stopKeepAlive();
                post("resp_m_usersvconnected_er", nullptr);
            }
            break;
        case kUserServerLost:
            stopKeepAlive();
            post(connected ? "resp_m_usersvconnected" : "resp_m_usersvconnected_er", nullptr);
            break;
        case kRecovering:
            server_ = kUserServer;
            if (connected) {
                C2U_REQ_LOGIN_T record = loginRecord_;
                loginUserServer(&record);
                post("resp_m_recoveringnetwork", nullptr);
            } else {
                stopKeepAlive();
                post("resp_m_recoveringnetwork_er", nullptr);
            }
            break;
        default:
            break;
    }
}

void VocenMWelcom::disconnectNotify(bool timedOut) {
    auto keep = shared_from_this();
    if (applicationActive() && loginState() == 2 && server_ > kLoginServer) {
        tellModules(
            {VocenModuleKind::ChatRoom, VocenModuleKind::SingleChat, VocenModuleKind::Group},
            &VocenMModule::willResignActive);
        server_ = kUserServerLost;
    } else if (loginState() == 4) {
        connectNotify(false);
    }
    if (timedOut) post("resp_yelm_userServerdisconnect", nullptr);
    setCanEncry(false);
}

int VocenMWelcom::loginVerify(const C2L_REQ_LOGIN_T* record) {
    if (!record) return 0;
    signedInUserID_ = record->userID;
    signedInPassword_ = record->password;
    MsgSn writer(kShortPacketCapacity);
    record->Sn(writer);
    if (writer.Finish() <= 0) return 0;
    return hub()->mwFdNetworkSend(writer.packet(), record->head.msgID);
}

int VocenMWelcom::loginUserServer(const C2U_REQ_LOGIN_T* record) {
    if (!record) return 0;
    MsgSn writer(kShortPacketCapacity);
    record->Sn(writer);
    if (writer.Finish() <= 0) return 0;
    const int result = hub()->mwFdNetworkSend(writer.packet(), record->head.msgID);
    if (server_ != kRecovering) {
        // A recovery resends the very login that first succeeded.
        loginRecord_.strVer = record->strVer;
        loginRecord_.terminalName = record->terminalName;
        loginRecord_.key = record->key;
    }
    return result;
}

int VocenMWelcom::logoutUserServer(const msg_head* head) {
    if (!head) return 0;
    signedInUserID_.clear();
    signedInPassword_.clear();
    MsgSn writer(kShortPacketCapacity);
    writer << *head;
    if (writer.Finish() <= 0) return 0;
    return hub()->mwFdNetworkSend(writer.packet(), head->msgID);
}

int VocenMWelcom::notifyOnline() {
    MsgSn writer(kShortPacketCapacity);
    writer << msg_head{0, 0, cmd::C2U_NOTIFY_ONLINE};
    if (writer.Finish() <= 0) return 0;
    return hub()->mwFdNetworkSend(writer.packet(), cmd::C2U_NOTIFY_ONLINE);
}

void VocenMWelcom::startNotifyClientOnlineTimer() {
    stopKeepAlive();
    std::weak_ptr<VocenMWelcom> weak = weak_from_this();
    keepAlive_ = platform::Timer::create(kKeepAliveInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->notifyOnline();
    });
    platform::RunLoop::main().addTimer(keepAlive_);
    notifyOnline();
}

void VocenMWelcom::stopKeepAlive() {
    if (!keepAlive_) return;
    keepAlive_->invalidate();
    keepAlive_.reset();
}

bool VocenMWelcom::isKeepAliveRunning() const { return keepAlive_ && keepAlive_->isValid(); }

void VocenMWelcom::generateEncryKey() {
    std::lock_guard lock(keyMutex_);
    sessionKey_.fill(0);
    keyDerived_ = false;
    // Without the deployment's constant, or with a short user key, there is no key to agree
    // on: bodies then stay plain rather than being enciphered with a guessed key.
    if (!config_.hasCipherConstant() || userkey_.size() < sessionKey_.size()) return;
    for (std::size_t i = 0; i < sessionKey_.size(); ++i) {
        sessionKey_[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(userkey_[i]) ^
                                                   config_.cipherConstant[i]);
    }
    keyDerived_ = true;
}

void VocenMWelcom::setCanEncry(bool on) {
    std::lock_guard lock(keyMutex_);
    canEncry_ = on && keyDerived_;
}

std::optional<VocenSessionKey> VocenMWelcom::getEncryKey() const {
    std::lock_guard lock(keyMutex_);
    if (!canEncry_) return std::nullopt;
    return sessionKey_;
}

void VocenMWelcom::writeUserConfig() const {
    platform::Value config = platform::Value::dictionary(
        {{"userID", signedInUserID_}, {"userPwd", signedInPassword_}});
    // Nothing in the kit reads the file back: a write that fails changes nothing else.
    platform::PropertyList::writeFile((platform::AppHome::documents() / "usercfg.plist").string(),
                                      config);
}

void VocenMWelcom::messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag) {
    auto keep = shared_from_this();
    MsgUsn reader;
    if (flag == 1 && reader.Init(packet.data(), static_cast<unsigned>(packet.size()), 1) != 0)
        return;

    if (command == cmd::U2C_RESP_LOGOUT) {
        U2C_RESP_LOGOUT_T record;
        if (flag == 1) record.Usn(reader);
        post(flag == 1 ? "resp_u_logout" : "resp_u_logout_er", &record);
        return;
    }
    if (command == cmd::U2C_RESP_LOGIN) {
        U2C_RESP_LOGIN_T record;
        if (flag == 1) record.Usn(reader);
        if (flag == 1 && record.succeeded()) {
            startNotifyClientOnlineTimer();
            writeUserConfig();
            setCanEncry(true);
            tellModules(
                {VocenModuleKind::Group, VocenModuleKind::SingleChat, VocenModuleKind::ChatRoom},
                &VocenMModule::didBecomeActive);
        } else if (flag == 1 && !record.truncated && record.result == 2) {
            disconnectNotify(false);
            server_ = kNone;
            userkey_.clear();
        } else if (flag == 1) {
            userkey_.clear();
        }
        post(flag == 1 ? "resp_u_login" : "resp_u_login_er", &record);
        return;
    }
    if (command == cmd::L2C_RESP_LOGIN) {
        L2C_RESP_LOGIN_T record;
        if (flag == 1) record.Usn(reader);
        if (flag == 1 && record.succeeded()) {
            userserver_ = record.userServerText();
            userport_ = record.userPort;
            userkey_ = record.userKeyText();
            generateEncryKey();
            if (hooks_.setPortalServer) hooks_.setPortalServer(record.portalURL);
            server_ = kUserServer;
        } else if (flag == 1) {
            server_ = kNone;
        }
        post(flag == 1 ? "resp_l_login" : "resp_l_login_er", &record);
    }
}

void VocenMWelcom::willResignActive() {
    if (server_ == kUserServer && hooks_.suspendAudio) hooks_.suspendAudio();
    if (hooks_.closeRecordingFile) hooks_.closeRecordingFile();
    background_ = BackgroundTask::Running;
    std::weak_ptr<VocenMWelcom> weak = weak_from_this();
    auto waitForUploader = hooks_.waitForVoiceUploader;
    // Every resign has its step; the one that finds the application away closes, and the
    // background time (one for the process) counts as ended from the first step that ran.
    platform::dispatch::globalQueue()->async([weak, waitForUploader] {
        if (waitForUploader) waitForUploader();
        // The rest happens on the kit's thread, after the grace period.
        platform::dispatch::afterOnMain(kBackgroundGrace, [weak] {
            if (auto self = weak.lock()) self->backgroundStep();
        });
    });
}

void VocenMWelcom::backgroundStep() {
    auto keep = shared_from_this();
    if (!applicationActive()) {
        stopKeepAlive();
        if (server_ == kUserServer) {
            tellModules(
                {VocenModuleKind::Group, VocenModuleKind::SingleChat, VocenModuleKind::ChatRoom},
                &VocenMModule::willResignActive);
            hub()->mwFdNetworkClose();
        }
    }
    background_ = BackgroundTask::Ended;
}

void VocenMWelcom::didBecomeActive() {
    if (server_ != kUserServer) return;
    if (background_ == BackgroundTask::Ended) {
        if (hooks_.resumeLogin) hooks_.resumeLogin();
        if (VocenMFoundation::mwFdNetworkGetStatus()) {
            connectUserServer();
        } else {
            connectNotify(false);
            platform::NotificationCenter::defaultCenter().post("resp_m_recoveringnetwork_er");
        }
    } else if (background_ == BackgroundTask::Running) {
        platform::NotificationCenter::defaultCenter().post("vocen_login_succeed");
    }
}

void VocenMWelcom::clear() {
    auto keep = shared_from_this();
    if (hooks_.clearPortal) hooks_.clearPortal();
    tellModules({VocenModuleKind::SingleChat, VocenModuleKind::ChatRoom, VocenModuleKind::Group},
                &VocenMModule::clear);
    hub()->mwFdReset();
    server_ = kNone;
    setCanEncry(false);
    userkey_.clear();
    stopKeepAlive();
}

}  // namespace vocen
