#pragma once
// FtpStandInServer: a real FTP server for the tests (Debian's pyftpdlib, driven by
// testing/ftp_stand_in.py) on 127.0.0.1 at a port the system picks, serving one folder (made
// when missing): to the user kUser with full rights, and read-only to anonymous users (the
// course and page packages are fetched anonymously). The constructor returns once the server
// listens; the destructor stops it and waits for it. isRunning() is false when it could not
// start.
//
// Faults on demand, each acknowledged by the server before the call returns, so that the next
// transfer is sure to see it: cut every download after n bytes (426 on the control line),
// hold every download after n bytes until release(), refuse SIZE (no size announced), refuse
// every login, throttle, leave one command unanswered. Every command the server received is kept in order (PASS masked), so a
// test can assert what a client asked for (REST offsets, RETR names).
//
// Waits are bounded in real time and never sleep: they block on the server's own output.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing {

class FtpStandInServer {
  public:
    static constexpr const char* kUser = "member";
    static constexpr const char* kPassword = "stand-in";

    // Listens on preferredPort when it is free, or else on a port the system picks.
    explicit FtpStandInServer(std::filesystem::path root, std::uint16_t preferredPort = 0);
    ~FtpStandInServer();
    FtpStandInServer(const FtpStandInServer&) = delete;
    FtpStandInServer& operator=(const FtpStandInServer&) = delete;

    // False when the server could not be started (the tests then fail with that).
    bool isRunning() const;
    std::uint16_t port() const;
    // "ftp://member:stand-in@127.0.0.1:<port>" followed by path (which starts with "/").
    std::string url(const std::string& path) const;
    // "ftp://127.0.0.1:<port>" followed by the path as given ("/books/a.zip", "//books/a.zip"),
    // for anonymous logins.
    std::string anonymousURL(const std::string& path) const;
    const std::filesystem::path& root() const;

    void cutAfter(std::optional<std::uint64_t> bytes);
    void holdAfter(std::optional<std::uint64_t> bytes);
    void release();
    void announceSize(bool announce);
    void refuseLogin(bool refuse);
    // Bytes per second, downloads and uploads alike; 0 for full speed.
    void throttle(std::uint64_t bytesPerSecond);
    // Takes every command with that verb and never answers it (a server gone silent);
    // nothing: answer everything again.
    void mute(std::optional<std::string> verb);

    // Every command received so far, as "VERB argument". The server is asked to answer first,
    // so that every command it took before the call is in.
    std::vector<std::string> commands() const;
    // Commands whose verb is the given one (upper case), in order.
    std::vector<std::string> commands(const std::string& verb) const;
    // Waits until `count` downloads in all have stood at their hold point; false when
    // timeoutSeconds of real time pass first.
    bool waitUntilHeld(std::size_t count = 1, double timeoutSeconds = 10) const;
    // Waits until the server printed a line for which the test holds.
    bool waitForLine(const std::function<bool(const std::string&)>& test,
                     double timeoutSeconds = 10) const;

  private:
    void control(const std::string& line) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testing
