#pragma once
// FtpStandInServer: a real FTP server (Debian's pyftpdlib, run by the system's python3) on
// 127.0.0.1 with an ephemeral port, serving a fresh folder to one user with full rights. Tests
// put files into root() and read back what was stored. The server runs from construction until
// destruction; isRunning() is false when it could not start.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testing {

class FtpStandInServer {
  public:
    static constexpr const char* kUser = "member";
    static constexpr const char* kPassword = "stand-in";

    explicit FtpStandInServer(std::filesystem::path root);
    ~FtpStandInServer();
    FtpStandInServer(const FtpStandInServer&) = delete;
    FtpStandInServer& operator=(const FtpStandInServer&) = delete;

    bool isRunning() const { return port_ != 0; }
    const std::filesystem::path& root() const { return root_; }
    // "ftp://member:stand-in@127.0.0.1:<port>" followed by path (which starts with "/").
    std::string url(const std::string& path) const;

  private:
    std::filesystem::path root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testing
