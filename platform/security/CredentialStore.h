#pragma once
// CredentialStore: where passwords and other secrets live, by service and account, instead of
// the user defaults. Implementations never log a secret, and report failures as false or
// nullopt with a reason that never contains one.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // Stores the secret, replacing any earlier one of that service and account.
    virtual bool set(std::string_view service, std::string_view account, std::string_view secret,
                     std::string* error = nullptr) = 0;
    // nullopt when nothing is stored there (error then stays empty) or the store is unreadable
    // (error says why).
    virtual std::optional<std::string> get(std::string_view service, std::string_view account,
                                           std::string* error = nullptr) = 0;
    // True when nothing is stored there afterwards, also when nothing was.
    virtual bool remove(std::string_view service, std::string_view account,
                        std::string* error = nullptr) = 0;
};

}  // namespace platform
