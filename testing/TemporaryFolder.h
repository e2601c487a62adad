#pragma once
// TemporaryFolder: a fresh, empty folder for one test, removed with everything in it when the
// object goes away.

#include <string>

#include "platform/foundation/Value.h"

namespace testing_support {

class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Small file helpers for fixtures; parents are created as needed.
    static bool writeFile(const std::string& path, const std::string& content);
    static bool writeFile(const std::string& path, const platform::Bytes& content);
    static std::string readFile(const std::string& path);
    static bool exists(const std::string& path);

  private:
    std::string path_;
};

}  // namespace testing_support
