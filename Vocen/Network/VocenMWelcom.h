#pragma once
// VocenMWelcom: the kit's server session (one instance, defaultWc()). It connects to the login
// server and sends the login request, takes the answer (user server, user key, portal URL),
// derives the session key, connects to the user server and logs in there, keeps the session
// alive every 90 s, knows which server the connection belongs to (the phase), reconnects to
// the user server after a loss, and quiets or restores the session around the background.
// Every step is reported as a named notification on the default centre; the login state
// machine acts on them.
//
// Phases: 0 none, 1 login server, 2 user server, 3 user-server connection lost,
// 4 recovering (reconnecting to the user server).
//
// A connection that cannot even be started is reported as a failed connection of its phase,
// from the run loop (so an observer that starts listening right after the call hears it).
//
// Thread: the kit's thread (the main run loop). The background close waits for the voice
// uploader on a background queue, then does all its work back on the kit's thread.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "Vocen/Network/MsgHead.h"
#include "Vocen/Network/VocenLoginPackets.h"
#include "Vocen/Network/VocenSessionHooks.h"
#include "Vocen/VocenConfig.h"

namespace platform {
class Timer;
}

namespace vocen {

class VocenMWelcom : public std::enable_shared_from_this<VocenMWelcom> {
  public:
    static constexpr double kKeepAliveInterval = 90.0;
    static constexpr double kBackgroundGrace = 1.0;
    enum Phase {
        kNone = 0,
        kLoginServer = 1,
        kUserServer = 2,
        kUserServerLost = 3,
        kRecovering = 4
    };

    static std::shared_ptr<VocenMWelcom> defaultWc();
    // Drops the instance (and its key query); the next defaultWc() makes a fresh one.
    static void resetDefault();
    ~VocenMWelcom();

    void setConfig(VocenConfig config);
    const VocenConfig& config() const { return config_; }
    // Each owner of a hook reads the hooks, sets its own and puts them back.
    const VocenSessionHooks& hooks() const { return hooks_; }
    void setHooks(VocenSessionHooks hooks);

    std::string loginServer() const;
    std::uint16_t loginPort() const;

    void connectLoginServer();
    void connectUserServer();
    void connectNotify(bool connected);
    void disconnectNotify(bool timedOut);

    // Serialise and send; the hub's send result, or 0 without a record or packet.
    int loginVerify(const C2L_REQ_LOGIN_T* record);
    int loginUserServer(const C2U_REQ_LOGIN_T* record);
    int logoutUserServer(const msg_head* head);

    int notifyOnline();
    void startNotifyClientOnlineTimer();

    void generateEncryKey();
    std::optional<VocenSessionKey> getEncryKey() const;

    void messageHandleCenter(int command, std::span<std::uint8_t> packet, int flag);

    bool checkIfNeedWatchNetwork() const { return server_ == kUserServer; }
    void willResignActive();
    void didBecomeActive();
    void clear();

    int server() const { return server_; }
    std::string loginUserID() const { return hooks_.loginUserID ? hooks_.loginUserID() : ""; }
    const std::string& userkey() const { return userkey_; }
    void setUserkey(std::string key) { userkey_ = std::move(key); }
    const std::string& userserver() const { return userserver_; }
    void setUserserver(std::string host) { userserver_ = std::move(host); }
    int userport() const { return userport_; }
    void setUserport(int port) { userport_ = port; }
    // The application key of the login request; the configured one until set.
    const std::string& appKey() const;
    void setAppKey(std::string key) { appKey_ = std::move(key); }
    const std::string& configServer() const { return configServer_; }
    void setConfigServer(std::string host) { configServer_ = std::move(host); }
    int configPort() const { return configPort_; }
    void setConfigPort(int port) { configPort_ = port; }
    const C2U_REQ_LOGIN_T& loginRecord() const { return loginRecord_; }
    bool isKeepAliveRunning() const;

  private:
    VocenMWelcom();
    int loginState() const;
    bool applicationActive() const;
    void stopKeepAlive();
    void reportFailedStart();
    void post(const char* name, const void* record);
    void writeUserConfig() const;
    void backgroundStep();
    void setCanEncry(bool on);

    VocenConfig config_;
    VocenSessionHooks hooks_;
    int server_ = kNone;
    std::string configServer_;
    int configPort_ = 0;
    std::optional<std::string> appKey_;
    std::string userserver_;
    int userport_ = 0;
    std::string userkey_;
    C2U_REQ_LOGIN_T loginRecord_;
    std::string signedInUserID_;
    std::string signedInPassword_;
    std::shared_ptr<platform::Timer> keepAlive_;

    // Read by packet writers and readers on any thread.
    mutable std::mutex keyMutex_;
    VocenSessionKey sessionKey_{};
    bool keyDerived_ = false;
    bool canEncry_ = false;

    enum class BackgroundTask { None, Running, Ended };
    BackgroundTask background_ = BackgroundTask::None;
};

}  // namespace vocen
