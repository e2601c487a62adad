#pragma once
// iChatInstance: the app's bridge to the messaging kit and the kit's only listener. It points
// the kit at the messaging login server (a setting) with the application key before every
// login, logs the member in with the user id (dologin) and out again (dologout), and turns the
// kit's login outcomes into the app's connection status: a successful messaging login stores 1
// and posts "notify.network.status" with status 3, a failed one stores and posts 2.
//
// The message and group callbacks reach the chat screens once they exist; until then they are
// the kit's defaults. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Vocen/Dispatch/VocenGeneralDelegate.h"
#include "Vocen/Dispatch/VocenGroupDelegate.h"

namespace application {

class iChatInstance : public vocen::VocenGeneralDelegate,
                      public vocen::VocenGroupDelegate,
                      public std::enable_shared_from_this<iChatInstance> {
  public:
    static std::shared_ptr<iChatInstance> instance();
    // Drops the bridge (its listener registrations lapse with it); the next instance() makes
    // a fresh one.
    static void resetForTesting();

    iChatInstance();
    ~iChatInstance() override;

    void dologin(const std::string& userId);
    void dologout();

    void onLoginSuccess(bool isRelogin) override;
    void onLoginFailed(std::int32_t errorCode) override;

    const std::string& userId() const { return userId_; }
    bool isInChat() const { return isInChat_; }
    void setIsInChat(bool inChat) { isInChat_ = inChat; }

  private:
    // setLoginServer:port: and initWithAppKey: of the kit.
    void configureKit();

    std::string userId_;
    bool isInChat_ = false;
};

}  // namespace application
