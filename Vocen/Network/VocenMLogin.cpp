#include "Vocen/Network/VocenMLogin.h"

#include <algorithm>
#include <utility>

#include "Vocen/Network/VocenCommand.h"
#include "Vocen/Network/VocenLoginPackets.h"
#include "Vocen/Network/VocenMFoundation.h"
#include "Vocen/Network/VocenMWelcom.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace vocen {
namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VocenMLogin> gInstance;

std::shared_ptr<VocenMWelcom> session() { return VocenMWelcom::defaultWc(); }
std::shared_ptr<VocenMFoundation> hub() { return VocenMFoundation::defaultMFd(); }

using Step = void (VocenMLogin::*)(const platform::Notification&);

struct Observed {
    const char* name;
    Step step;
};

constexpr Observed kObserved[] = {
    {"resp_m_loginsvconnected", &VocenMLogin::connectLoginServer},
    {"resp_m_loginsvconnected_er", &VocenMLogin::connectLoginServerErr},
    {"resp_l_login", &VocenMLogin::loginVerifyResp},
    {"resp_l_login_er", &VocenMLogin::loginVerifyRespErr},
    {"resp_m_usersvconnected", &VocenMLogin::connectUserServer},
    {"resp_m_usersvconnected_er", &VocenMLogin::connectUserServerErr},
    {"resp_u_login", &VocenMLogin::LoginUserResp},
    {"resp_u_login_er", &VocenMLogin::LoginUserRespErr},
    {"resp_m_recoveringnetwork", &VocenMLogin::recoverNetwork},
    {"resp_m_recoveringnetwork_er", &VocenMLogin::recoverNetworkErr},
    {"resp_yelm_userServerdisconnect", &VocenMLogin::networkDisconnect},
    {VocenMLogin::kForceLogoutNotification, &VocenMLogin::forceLogout},
};

}  // namespace

std::shared_ptr<VocenMLogin> VocenMLogin::sharedInstance() {
    std::shared_ptr<VocenMLogin> created;
    {
        std::lock_guard lock(gInstanceMutex);
        if (gInstance) return gInstance;
        gInstance.reset(new VocenMLogin());
        created = gInstance;
    }
    created->installSessionHooks();
    return created;
}

void VocenMLogin::resetDefault() {
    std::shared_ptr<VocenMLogin> old;
    {
        std::lock_guard lock(gInstanceMutex);
        old = std::move(gInstance);
    }
    if (!old) return;
    old->stopObserving();
    old->cancelReconnect();
}

VocenMLogin::~VocenMLogin() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (reconnectTimer_) reconnectTimer_->invalidate();
}

void VocenMLogin::installSessionHooks() {
    auto wc = session();
    VocenSessionHooks hooks = wc->hooks();
    std::weak_ptr<VocenMLogin> weak = weak_from_this();
    hooks.loginState = [weak] {
        auto self = weak.lock();
        return self ? self->state() : static_cast<int>(kIdle);
    };
    hooks.loginUserID = [weak] {
        auto self = weak.lock();
        return self ? self->userID() : std::string();
    };
    hooks.resumeLogin = [weak] {
        if (auto self = weak.lock()) self->resume();
    };
    wc->setHooks(std::move(hooks));
}

std::string VocenMLogin::userID() const {
    std::lock_guard lock(userIDMutex_);
    return userID_;
}

void VocenMLogin::setUserID(std::string userID) {
    std::lock_guard lock(userIDMutex_);
    userID_ = std::move(userID);
}

bool VocenMLogin::isReconnectScheduled() const {
    return reconnectTimer_ && reconnectTimer_->isValid();
}

void VocenMLogin::setState(int state) { state_.store(state); }

void VocenMLogin::observeSteps() {
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<VocenMLogin> weak = weak_from_this();
    for (const auto& observed : kObserved) {
        const Step step = observed.step;
        center.addObserver(this, observed.name, nullptr,
                           [weak, step](const platform::Notification& notification) {
                               if (auto self = weak.lock()) ((*self).*step)(notification);
                           });
    }
}

void VocenMLogin::stopObserving() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VocenMLogin::postFailed(int code) {
    platform::NotificationCenter::defaultCenter().post(
        kLoginFailed, nullptr, platform::Value::dictionary({{kErrorCodeKey, code}}));
}

void VocenMLogin::postLost(int code) {
    platform::NotificationCenter::defaultCenter().post(
        kLostConnection, nullptr, platform::Value::dictionary({{kErrorCodeKey, code}}));
}

void VocenMLogin::loginWithUserID(const std::string& userID) {
    if (state() != kIdle) return;
    auto keep = shared_from_this();
    setUserID(userID);
    reconnectTimes_ = 0;
    lastLoginRefused_ = false;
    startLogin();
}

void VocenMLogin::startLogin() {
    // The session may have been replaced since this instance was made.
    installSessionHooks();
    cancelReconnect();
    resentKeptLogin_ = false;
    setState(kLoggingIn);
    session()->connectLoginServer();
    stopObserving();
    observeSteps();
}

void VocenMLogin::cancelLogin() {
    if (state() != kLoggingIn) return;
    auto keep = shared_from_this();
    setState(kCancelRequested);
    cancelReconnect();
    // Closing an open connection reports the close at once; the session then reports a failed
    // connection, whose step completes the cancel.
    hub()->mwFdNetworkClose();
}

void VocenMLogin::logout() {
    auto keep = shared_from_this();
    msg_head head{0, 0, cmd::C2U_REQ_LOGOUT};
    session()->logoutUserServer(&head);
    setState(kIdle);
    stopObserving();
    // A step left pending would reconnect a user who has just logged out.
    cancelReconnect();
}

void VocenMLogin::resume() { setState(kLoggingIn); }

void VocenMLogin::reLogin() {
    setState(kIdle);
    isRelogin_ = true;
    loginWithUserID(userID());
}

void VocenMLogin::reconnect() {
    if (state() == kReconnecting) return;
    setState(kReconnecting);
    isRelogin_ = true;
    // One step at a time: a second failure reported while a step waits (the session can report
    // one loss twice) must not add a second reconnection that would tear down the first.
    if (isReconnectScheduled()) return;
    if (reconnectInterval_ <= kReconnectCeiling)
        reconnectInterval_ = kReconnectStep * reconnectTimes_ + kReconnectStep;
    std::weak_ptr<VocenMLogin> weak = weak_from_this();
    reconnectTimer_ = platform::Timer::create(reconnectInterval_, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->reconnectStep();
    });
    platform::RunLoop::main().addTimer(reconnectTimer_);
    ++reconnectTimes_;
}

void VocenMLogin::cancelReconnect() {
    if (!reconnectTimer_) return;
    reconnectTimer_->invalidate();
    reconnectTimer_.reset();
}

void VocenMLogin::reconnectStep() {
    auto keep = shared_from_this();
    // Held until the step is done: this runs inside the timer's own callback.
    auto firing = std::move(reconnectTimer_);
    if (state() != kReconnecting) return;
    auto transport = hub();
    auto wc = session();
    const int phase = wc->server();
    const bool userServerKnown = !wc->userserver().empty() && wc->userport() != 0;
    // A recovery resends the kept login; it is worth sending only while it carries the user key
    // in force (a login server that answered since handed out a new key).
    const auto& keptKey = wc->loginRecord().key;
    const std::string& userkey = wc->userkey();
    const bool keptLoginCurrent =
        !userkey.empty() &&
        std::equal(keptKey.begin(),
                   keptKey.begin() + static_cast<std::ptrdiff_t>(
                                         std::min(userkey.size(), keptKey.size())),
                   userkey.begin());
    const bool canRecover = (phase == VocenMWelcom::kUserServer ||
                             phase == VocenMWelcom::kUserServerLost) &&
                            userServerKnown && keptLoginCurrent;
    // A recovery under way reports its own outcome, which leads to the next step.
    if (phase == VocenMWelcom::kRecovering) return;
    if (!canRecover) {
        // Nothing to go back to on the user server (the session was cleared on the loss, a
        // login broke off before reaching it, or the user server refused it): the member is
        // still meant to be in chat, so this step logs in again from the login server. The
        // back-off goes on from where it is should that fail too.
        isRelogin_ = true;
        startLogin();
        return;
    }
    const unsigned long before = stepsHandled_;
    transport->mwFdNetWorkReConnet();
    // Nothing started and nothing reported: the step failed all the same, and the next one
    // follows.
    if (state() == kReconnecting && stepsHandled_ == before &&
        wc->server() != VocenMWelcom::kRecovering) {
        setState(kIdle);
        lastLoginRefused_ = false;
        postFailed(kConnectionFailed);
        reconnectIfAutomatic();
    }
}

void VocenMLogin::reconnectIfAutomatic() {
    // A listener told of the failure may have started a login of its own from inside the
    // report (the application relogs when the connection goes). That login owns the
    // reconnection: a step scheduled beside it would tear down the session it makes.
    if (autoRelogin_ && state() == kIdle) reconnect();
}

bool VocenMLogin::finishCancel() {
    ++stepsHandled_;
    if (state() != kCancelRequested) return false;
    setState(kIdle);
    stopObserving();
    cancelReconnect();
    platform::NotificationCenter::defaultCenter().post(kLoginCanceled);
    return true;
}

void VocenMLogin::reportUnstartedUserConnection() {
    std::weak_ptr<VocenMLogin> weak = weak_from_this();
    // From the loop, like every other connection report, so no step runs inside another.
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto wc = session();
        if (self->state() == kLoggingIn && wc->server() == VocenMWelcom::kUserServer)
            wc->connectNotify(false);
    });
}

void VocenMLogin::connectLoginServer(const platform::Notification&) {
    if (finishCancel()) return;
    auto wc = session();
    C2L_REQ_LOGIN_T request;
    request.userID = userID();
    request.password.clear();
    request.appKey = wc->appKey();
    if (wc->loginVerify(&request) != 0) return;
    // The request could not be written (a user ID longer than it can carry): nothing went out,
    // so no answer and no time-out will ever end this login. It ends here, refused, since a
    // retry would fail the same way; the login server's connection is let go quietly (the
    // state is already idle when its close is reported).
    setState(kIdle);
    hub()->mwFdNetworkClose();
    postFailed(kRefused);
}

void VocenMLogin::connectLoginServerErr(const platform::Notification&) {
    if (finishCancel()) return;
    lastLoginRefused_ = false;
    setState(kIdle);
    postFailed(kConnectionFailed);
    reconnectIfAutomatic();
}

void VocenMLogin::loginVerifyResp(const platform::Notification& notification) {
    if (finishCancel()) return;
    const auto* record = VocenMFoundation::paramRecord<L2C_RESP_LOGIN_T>(notification.userInfo);
    if (!record) return;
    if (!record->succeeded()) {
        setState(kIdle);
        // A refused login keeps nothing open on the login server.
        hub()->mwFdNetworkClose();
        postFailed(kRefused);
        return;
    }
    auto wc = session();
    auto transport = hub();
    transport->mwFdNetworkClose();
    const int port = wc->userport();
    const bool started =
        port > 0 && port <= 0xffff &&
        transport->mwFdNetWorkConnet(wc->userserver(), static_cast<std::uint16_t>(port)) >= 0;
    if (!started) reportUnstartedUserConnection();
}

void VocenMLogin::loginVerifyRespErr(const platform::Notification&) {
    if (finishCancel()) return;
    lastLoginRefused_ = false;
    setState(kIdle);
    postFailed(kLateAnswer);
}

void VocenMLogin::connectUserServer(const platform::Notification&) {
    if (finishCancel()) return;
    auto wc = session();
    C2U_REQ_LOGIN_T request;
    const std::string& key = wc->userkey();
    request.key.fill(0);
    std::copy_n(key.begin(), std::min(key.size(), request.key.size()), request.key.begin());
    wc->loginUserServer(&request);
}

void VocenMLogin::connectUserServerErr(const platform::Notification&) {
    if (finishCancel()) return;
    switch (state()) {
        case kLoggedIn:
            loseSession(kConnectionFailed);
            return;
        case kLoggingIn:
        case kReconnecting:
            setState(kIdle);
            lastLoginRefused_ = false;
            postFailed(kConnectionFailed);
            break;
        default:
            // No login was under way (it ended in a refusal): nothing to report, and nothing
            // to reconnect, since a refused login is never retried.
            return;
    }
    reconnectIfAutomatic();
}

void VocenMLogin::LoginUserResp(const platform::Notification& notification) {
    if (finishCancel()) return;
    const auto* record = VocenMFoundation::paramRecord<U2C_RESP_LOGIN_T>(notification.userInfo);
    if (!record) return;
    if (record->succeeded()) {
        // Only a login that went through starts the back-off again: an answer that refuses
        // leaves it growing, or a server that refuses every other step would be asked every
        // few seconds for as long as it lasts.
        reconnectTimesAtLogin_ = reconnectTimes_;
        loggedInAt_ = platform::Clock::now();
        reconnectTimes_ = 0;
        lastLoginRefused_ = false;
        setState(kLoggedIn);
        // Logged in, however the login started: nothing may reconnect this session any more.
        cancelReconnect();
        platform::NotificationCenter::defaultCenter().post(
            kLoginSucceed, nullptr, platform::Value::dictionary({{kIsReloginKey, isRelogin_}}));
        return;
    }
    const bool keptLoginRefused = resentKeptLogin_;
    const bool refusedBefore = lastLoginRefused_;
    resentKeptLogin_ = false;
    lastLoginRefused_ = true;
    // 2 says the user server is gone for this client: the session has forgotten it, and no
    // login of any kind is tried again.
    const bool forGood = !record->truncated && record->result == kUserServerForgotten;
    setState(kIdle);
    // A refused login keeps nothing open on the user server.
    hub()->mwFdNetworkClose();
    // The key of a login is the user server's to know: one it no longer knows (a server started
    // afresh forgets the keys it handed out) is refused just as the member would be. A login
    // resent on the way back carries a key handed out before; a fresh login's key can be
    // outlived too, when the servers start again between the login server's answer and the
    // user server's. Either refusal may be the key's, not the member's: the next step logs in
    // again from the login server for a new key (the session has dropped the refused one).
    // Only a fresh login refused right after another refusal is the member's, and ends the
    // retries. The step is scheduled before the refusal is told, so a listener reading the
    // state sees the reconnection going on.
    if (autoRelogin_ && !forGood && (keptLoginRefused || !refusedBefore)) reconnect();
    postFailed(kRefused);
}

void VocenMLogin::LoginUserRespErr(const platform::Notification&) {
    if (finishCancel()) return;
    lastLoginRefused_ = false;
    setState(kIdle);
    postFailed(kLateAnswer);
}

void VocenMLogin::recoverNetwork(const platform::Notification&) {
    if (finishCancel()) return;
    resentKeptLogin_ = true;
    setState(kLoggingIn);
}

void VocenMLogin::recoverNetworkErr(const platform::Notification&) {
    if (finishCancel()) return;
    lastLoginRefused_ = false;
    setState(kIdle);
    postFailed(kConnectionFailed);
    reconnectIfAutomatic();
}

void VocenMLogin::networkDisconnect(const platform::Notification&) {
    if (finishCancel()) return;
    lastLoginRefused_ = false;
    if (state() == kLoggedIn) {
        loseSession(kLateAnswer);
        return;
    }
    setState(kIdle);
    postFailed(kLateAnswer);
    reconnectIfAutomatic();
}

void VocenMLogin::loseSession(int code) {
    setState(kIdle);
    // A session lost right after its login is no login that went through: the back-off goes
    // on from where it was, or a server that lets each session in and drops it at once would
    // be asked again every first step (5 s), or at once by a listener that logs in again on
    // every loss. The next step is scheduled before the loss is told, so that a listener sees
    // the kit reconnecting and leaves the next login to it.
    const bool settled = platform::Clock::now() - loggedInAt_ >= kSettledSession;
    if (!settled) {
        reconnectTimes_ = std::max(reconnectTimes_, reconnectTimesAtLogin_);
        if (autoRelogin_) reconnect();
    }
    postLost(code);
    if (settled) reconnectIfAutomatic();
}

void VocenMLogin::forceLogout(const platform::Notification&) {
    ++stepsHandled_;
    auto keep = shared_from_this();
    logout();
    postLost(kForcedLogout);
}

}  // namespace vocen
