#pragma once
// FileCredentialStore: secrets kept in one file of a folder that only the user may enter (mode
// 0700; the app home's Library/Credentials in the application). The file (mode 0600) is sealed
// with AES-256-GCM under a random key kept in a second 0600 file, by default in the same folder;
// the key file can be put elsewhere so that a copy of the data file alone reveals nothing.
// Every change rewrites the file atomically (temporary file, fsync, rename), so a crash leaves
// the old or the new set of secrets, never a mix.
//
// A data file that cannot be read (wrong key, damage) is reported and left alone: set() and
// remove() then fail rather than silently drop the other secrets; reset() starts afresh.

#include <memory>
#include <mutex>

#include "platform/security/CredentialStore.h"

namespace platform {

class FileCredentialStore : public CredentialStore {
  public:
    static constexpr const char* kDataFileName = "credentials";
    static constexpr const char* kKeyFileName = "credentials.key";

    // keyFilePath empty: the key file lives in the folder beside the data file.
    explicit FileCredentialStore(std::string folder, std::string keyFilePath = {});
    ~FileCredentialStore() override;

    bool set(std::string_view service, std::string_view account, std::string_view secret,
             std::string* error = nullptr) override;
    std::optional<std::string> get(std::string_view service, std::string_view account,
                                   std::string* error = nullptr) override;
    bool remove(std::string_view service, std::string_view account,
                std::string* error = nullptr) override;
    // Deletes every stored secret (and the unreadable file, if that is why it is called).
    bool reset(std::string* error = nullptr);

    const std::string& folder() const { return folder_; }
    std::string dataFilePath() const;

  private:
    std::string folder_;
    std::string keyFilePath_;
    std::mutex mutex_;
};

}  // namespace platform
