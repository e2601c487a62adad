#pragma once
// VocenMLogin: the kit's login state machine (one instance, sharedInstance()). It drives a login
// from loginWithUserID() through the login server and the user server to the logged-in state,
// keeps the state the rest of the kit consults (requests and sends need kLoggedIn), reconnects
// with a growing delay after a failure when autoRelogin is on, cancels a login in progress and
// logs out.
//
// It acts only on the session's step notifications (VocenMWelcom), which it observes from
// loginWithUserID() until a cancel completes, logout() or a forced logout; it touches the
// connection only to close it or to start the user-server connection, through the hub.
// Outcomes go to the kit's listeners as four notifications (object none), posted after the new
// state is set, so a listener reading state() sees it:
//   kLoginSucceed  {"isRelogin": bool}
//   kLoginFailed   {"vocen_error_code": 0 late answer, 1 refused, 3 connection failed}
//   kLostConnection {"vocen_error_code": 0 late answer, 2 logged out by the server,
//                    3 connection broke}
//   kLoginCanceled (no user info)
//
// Reconnection: after a connection failure or a late answer, with autoRelogin on, the hub's
// reconnect step runs after 5, 10, 15, 20, 25, 30 s, then every 30 s (the delay is never
// reset once it reached 30 s); the count behind the delay starts again only at
// loginWithUserID() and at a login that goes through, so steps that keep failing or being
// refused, in any mix, wait ever longer. A login whose session is lost again within
// kSettledSession seconds did not go through for the back-off either: the count it had before
// comes back, and the step after that loss is scheduled before the loss is told (a listener
// then finds the kit reconnecting, and leaves the next login to it), so a server that drops
// every session right after letting it in is asked once per step, at 5, 10, ... 30 s, never at
// once again and again. A step reconnects to the user server only and resends
// the login that first succeeded. A step that finds no user server to go back to (the session
// was cleared on the loss, or the login never got that far) logs in again from the login
// server with the kept user ID, and so does the step after a user server refused a login (a
// server started afresh forgets the keys it handed out, the one resent on the way back as well
// as one the login server handed out just before the restart). Every failed step is followed by
// the next one until a login succeeds, autoRelogin is switched off, the login server refuses a
// login, the user server refuses a login from the login server right after refusing the one
// before (two refusals in a row are the member's, not a key's), the user server refuses for
// good (result 2), the server logs this client out, or the application logs out. A refusal that
// ends the retries closes the connection. One reconnection at a time: no step is scheduled
// while a login is under way (a listener may start one from inside the failure report), and a
// login that succeeds cancels any step still pending.
//
// Creating the instance installs its hooks into the session (state, user ID, resume).
// Thread: the kit's thread (the main run loop). state() and userID() may be read from any
// thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class Timer;
struct Notification;
}  // namespace platform

namespace vocen {

class VocenMLogin : public std::enable_shared_from_this<VocenMLogin> {
  public:
    enum State {
        kIdle = -1,
        kLoggingIn = 1,
        kLoggedIn = 2,
        kReconnecting = 3,
        kCancelRequested = 4
    };
    enum ErrorCode { kLateAnswer = 0, kRefused = 1, kForcedLogout = 2, kConnectionFailed = 3 };

    static constexpr const char* kLoginSucceed = "vocen_login_succeed";
    static constexpr const char* kLoginFailed = "vocen_login_failed";
    static constexpr const char* kLostConnection = "vocen_lost_connection";
    static constexpr const char* kLoginCanceled = "vocen_login_canceld";
    static constexpr const char* kIsReloginKey = "isRelogin";
    static constexpr const char* kErrorCodeKey = "vocen_error_code";
    // Posted by the system-message module when the server logs this client out.
    static constexpr const char* kForceLogoutNotification = "notify_u_fclogout";

    // The user server's answer to a login that refuses it for good: this client is not to
    // come back to it.
    static constexpr int kUserServerForgotten = 2;

    static constexpr int kReconnectStep = 5;
    // A session that held for less than this (seconds on the kit's clock) counts as lost at its
    // login, for the back-off.
    static constexpr double kSettledSession = 10;
    static constexpr int kReconnectCeiling = 29;

    static std::shared_ptr<VocenMLogin> sharedInstance();
    // Drops the instance (its observations, pending reconnect and session hooks); the next
    // sharedInstance() makes a fresh one.
    static void resetDefault();
    ~VocenMLogin();

    // Starts a login; ignored unless the state is kIdle.
    void loginWithUserID(const std::string& userID);
    // Cancels a login; acts only in kLoggingIn.
    void cancelLogin();
    // Sends the logout request and returns to kIdle without waiting for its answer.
    void logout();
    // Back to kLoggingIn (the session reconnects after the background close).
    void resume();
    // Logs in again with the kept user ID, as an automatic login.
    void reLogin();
    // Schedules the hub's reconnect step after the current back-off delay.
    void reconnect();

    int state() const { return state_.load(); }
    std::string userID() const;
    void setUserID(std::string userID);
    bool autoRelogin() const { return autoRelogin_; }
    void setAutoRelogin(bool on) { autoRelogin_ = on; }
    bool isRelogin() const { return isRelogin_; }
    void setIsRelogin(bool on) { isRelogin_ = on; }
    int reconnectTimes() const { return reconnectTimes_; }
    int reconnectInterval() const { return reconnectInterval_; }
    bool isReconnectScheduled() const;

    // The session's step notifications.
    void connectLoginServer(const platform::Notification& notification);
    void connectLoginServerErr(const platform::Notification& notification);
    void loginVerifyResp(const platform::Notification& notification);
    void loginVerifyRespErr(const platform::Notification& notification);
    void connectUserServer(const platform::Notification& notification);
    void connectUserServerErr(const platform::Notification& notification);
    void LoginUserResp(const platform::Notification& notification);
    void LoginUserRespErr(const platform::Notification& notification);
    void recoverNetwork(const platform::Notification& notification);
    void recoverNetworkErr(const platform::Notification& notification);
    void networkDisconnect(const platform::Notification& notification);
    void forceLogout(const platform::Notification& notification);

  private:
    VocenMLogin() = default;
    void installSessionHooks();
    void observeSteps();
    void stopObserving();
    // The cancel check every step runs first: true when it completed a requested cancel.
    bool finishCancel();
    void setState(int state);
    void postFailed(int code);
    void postLost(int code);
    void reconnectIfAutomatic();
    // The logged-in session is lost (a broken connection or a late answer): told with this
    // code, after the step that follows a session lost soon after its login is scheduled.
    void loseSession(int code);
    void cancelReconnect();
    void reconnectStep();
    // Connects to the login server and follows the chain, keeping the user ID and the back-off.
    void startLogin();
    // The user-server connection of the login chain could not even start.
    void reportUnstartedUserConnection();

    std::atomic<int> state_{kIdle};
    mutable std::mutex userIDMutex_;
    std::string userID_;
    int reconnectTimes_ = 0;
    // The reconnect count when the session in force logged in, and when (the kit's clock).
    int reconnectTimesAtLogin_ = 0;
    double loggedInAt_ = 0;
    int reconnectInterval_ = 0;
    bool autoRelogin_ = false;
    bool isRelogin_ = false;
    std::shared_ptr<platform::Timer> reconnectTimer_;
    // The login under way is the kept one, resent on the way back to the user server.
    bool resentKeptLogin_ = false;
    // The last login ended in a refusal by the user server, with no failure or success since.
    bool lastLoginRefused_ = false;
    // Counts the step notifications handled, so a reconnect step can tell whether it led to any.
    unsigned long stepsHandled_ = 0;
};

}  // namespace vocen
