#pragma once
// ProjectUserDefaults: the remembered login values of its own keys, and the application's
// properties from the property list "Pelmar.plist" of the application bundle.
//
// The user name and customer name live in the standard user defaults under "username" and
// "customerName". The password lives only in the credential store, as the app's "password"
// item (the same item AppManager keeps the remembered login password in), never in the user
// defaults or a log line. Every remember call writes the user defaults to disk.
//
// Used from the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {
class UserDefaults;
}

namespace application {

class ProjectUserDefaults {
  public:
    static constexpr const char* kUsernameKey = "username";
    static constexpr const char* kPasswordKey = "password";
    static constexpr const char* kCustomerNameKey = "customerName";
    static constexpr const char* kPropertyListName = "Pelmar";
    static constexpr const char* kPropertyListType = "plist";

    // Reads the application's properties from the main bundle. Nothing, and error says why,
    // when there is no bundle or the list is missing, unreadable or not a dictionary: the store
    // is not usable without it.
    static std::shared_ptr<ProjectUserDefaults> create(std::string* error = nullptr);

    const platform::Value& appProps() const { return appProps_; }
    // The property's value; absent when the list has no such key.
    const platform::Value& valueForAppProperty(std::string_view key) const;

    std::optional<std::string> usernameRemembered() const;
    std::optional<std::string> passwordRemembered() const;
    std::optional<std::string> customerNameRemembered() const;

    // With a user name (neither nothing nor empty) both values are kept, a missing password
    // removing the stored one; without one both are removed, whatever password is given.
    // False when the credential store failed.
    bool rememberUsername(const std::optional<std::string>& username,
                          const std::optional<std::string>& password);
    // With both a customer name and a user name all three values are kept; otherwise all three
    // are removed.
    bool rememberCustomerName(const std::optional<std::string>& customerName,
                              const std::optional<std::string>& username,
                              const std::optional<std::string>& password);

    // A user-defaults object the owner may hang here; the store's own operations always use
    // the standard user defaults.
    const std::shared_ptr<platform::UserDefaults>& defaults() const { return defaults_; }
    void setDefaults(std::shared_ptr<platform::UserDefaults> defaults) {
        defaults_ = std::move(defaults);
    }

    ProjectUserDefaults(const ProjectUserDefaults&) = delete;
    ProjectUserDefaults& operator=(const ProjectUserDefaults&) = delete;

  private:
    explicit ProjectUserDefaults(platform::Value appProps) : appProps_(std::move(appProps)) {}
    bool keep(const std::optional<std::string>& username,
              const std::optional<std::string>& password,
              const std::optional<std::string>& customerName);

    platform::Value appProps_;
    std::shared_ptr<platform::UserDefaults> defaults_;
};

}  // namespace application
