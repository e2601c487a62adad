#pragma once
// MemoryCredentialStore: a credential store that lives only as long as the object, for tests
// and for runs that must leave nothing behind.

#include <map>
#include <mutex>
#include <utility>

#include "platform/security/CredentialStore.h"

namespace platform {

class MemoryCredentialStore : public CredentialStore {
  public:
    bool set(std::string_view service, std::string_view account, std::string_view secret,
             std::string* error = nullptr) override;
    std::optional<std::string> get(std::string_view service, std::string_view account,
                                   std::string* error = nullptr) override;
    bool remove(std::string_view service, std::string_view account,
                std::string* error = nullptr) override;

  private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace platform
