#pragma once
// DataProvider: the process-wide holder of the session values: the one object context, the
// session, user and person identifiers the XML replies hand over, the test server's address and
// the connection identifier made at start-up. The fields are plain values set and read on the
// main thread; only the creation of the one instance is locked, so that two first uses on two
// threads still make one.
//
// It also runs the test sign-in: a GET of the configured test account to the test server,
// after which (whatever the answer) the application delegate shows the home page. No account
// is built in: without a configured user name and password the sign-in sends nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tpvlib/Network/TpvConnectorDelegate.h"

namespace platform {
class ManagedObjectContext;
}

namespace application {

class DataProvider : public tpvlib::TpvConnectorDelegate,
                     public std::enable_shared_from_this<DataProvider> {
  public:
    // The content type of the test sign-in's exchange.
    static constexpr std::int32_t kSignInContentType = 1;

    // The one instance, made at the first call; it lives until the process ends.
    static const std::shared_ptr<DataProvider>& instance();

    // ---- Session values ----
    const std::shared_ptr<platform::ManagedObjectContext>& MOC() const { return MOC_; }
    void setMOC(std::shared_ptr<platform::ManagedObjectContext> v) { MOC_ = std::move(v); }
    const std::optional<std::string>& sessionId() const { return sessionId_; }
    void setSessionId(std::optional<std::string> v) { sessionId_ = std::move(v); }
    const std::optional<std::string>& userId() const { return userId_; }
    void setUserId(std::optional<std::string> v) { userId_ = std::move(v); }
    const std::optional<std::string>& username() const { return username_; }
    void setUsername(std::optional<std::string> v) { username_ = std::move(v); }
    const std::optional<std::string>& hostUrl() const { return hostUrl_; }
    void setHostUrl(std::optional<std::string> v) { hostUrl_ = std::move(v); }
    const std::optional<std::string>& personId() const { return personId_; }
    void setPersonId(std::optional<std::string> v) { personId_ = std::move(v); }
    const std::optional<std::string>& deviceConnectionIdentifier() const {
        return deviceConnectionIdentifier_;
    }
    void setDeviceConnectionIdentifier(std::optional<std::string> v) {
        deviceConnectionIdentifier_ = std::move(v);
    }

    // The test sign-in. The settings name the server ("testServerBaseURL"), its sign-in action
    // path ("testSignInPath", which carries the query's start) and the account
    // ("testAccountUserName", "testAccountPassword"). False, with nothing sent, when the account
    // or the server is not configured.
    bool signIn();

    // ---- TpvConnectorDelegate ----
    void connectStarted(const std::string& url, std::int32_t contentType) override;
    void connectDone(const platform::Bytes& data, const std::string& url,
                     std::int32_t contentType) override;
    void connectCancelled(const std::string& url, std::int32_t contentType) override;
    void connectFailed(const std::optional<platform::URLError>& error, const std::string& url,
                       std::int32_t contentType) override;

    // Forgets every value, as at the first use (tests).
    void reset();

    DataProvider(const DataProvider&) = delete;
    DataProvider& operator=(const DataProvider&) = delete;

  private:
    DataProvider() = default;
    static void goHomePage();

    std::shared_ptr<platform::ManagedObjectContext> MOC_;
    std::optional<std::string> sessionId_;
    std::optional<std::string> userId_;
    std::optional<std::string> username_;
    std::optional<std::string> hostUrl_;
    std::optional<std::string> personId_;
    std::optional<std::string> deviceConnectionIdentifier_;
};

}  // namespace application
