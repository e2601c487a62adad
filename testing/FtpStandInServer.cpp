#include "testing/FtpStandInServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

extern char** environ;

namespace testing {

namespace {
// Debian's interpreter, which is where python3-pyftpdlib is installed, whatever python3 the
// PATH finds first.
constexpr const char* kPython = "/usr/bin/python3";
}  // namespace

struct FtpStandInServer::Impl {
    std::filesystem::path root;
    pid_t pid = -1;
    int toServer = -1;
    int fromServer = -1;
    std::thread reader;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> lines;
    bool ended = false;
    std::uint16_t port = 0;

    bool waitFor(const std::function<bool()>& condition, double timeoutSeconds) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [&] {
            return condition() || ended;
        }) && condition();
    }

    void readLines() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(fromServer, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                std::lock_guard lock(mutex);
                if (line.rfind("PORT ", 0) == 0 && port == 0) {
                    port = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
                }
                lines.push_back(std::move(line));
                changed.notify_all();
            }
        }
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
};

FtpStandInServer::FtpStandInServer(std::filesystem::path root, std::uint16_t preferredPort)
    : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(root);
    std::error_code ec;
    std::filesystem::create_directories(impl_->root, ec);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string script = PELMAR_FTP_STAND_IN_SCRIPT;
    std::string rootArg = impl_->root.string();
    std::vector<std::string> args = {kPython, script,   "--root",
                                     rootArg, "--user", std::string(kUser) + ":" + kPassword};
    if (preferredPort != 0) {
        args.push_back("--port");
        args.push_back(std::to_string(preferredPort));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&impl_->pid, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    impl_->toServer = in[1];
    impl_->fromServer = out[0];
    if (rc != 0) {
        impl_->pid = -1;
        return;
    }
    impl_->reader = std::thread([impl = impl_.get()] { impl->readLines(); });
    impl_->waitFor([this] { return impl_->port != 0; }, 20);
}

FtpStandInServer::~FtpStandInServer() {
    // End of its standard input stops the server.
    if (impl_->toServer >= 0) ::close(impl_->toServer);
    if (impl_->pid > 0) {
        if (!impl_->waitFor([this] { return impl_->ended; }, 10)) {
            ::kill(impl_->pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(impl_->pid, &status, 0);
    }
    if (impl_->reader.joinable()) impl_->reader.join();
    if (impl_->fromServer >= 0) ::close(impl_->fromServer);
}

bool FtpStandInServer::isRunning() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port != 0 && !impl_->ended;
}

std::uint16_t FtpStandInServer::port() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->port;
}

std::string FtpStandInServer::url(const std::string& path) const {
    return std::string("ftp://") + kUser + ":" + kPassword +
           "@127.0.0.1:" + std::to_string(port()) + path;
}

std::string FtpStandInServer::anonymousURL(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port()) + path;
}

const std::filesystem::path& FtpStandInServer::root() const { return impl_->root; }

void FtpStandInServer::control(const std::string& line) const {
    if (impl_->toServer < 0) return;
    std::size_t before;
    {
        std::lock_guard lock(impl_->mutex);
        before = impl_->lines.size();
    }
    std::string text = line + "\n";
    if (::write(impl_->toServer, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return;
    }
    impl_->waitFor(
        [&] {
            for (std::size_t i = before; i < impl_->lines.size(); ++i) {
                if (impl_->lines[i] == "OK " + line) return true;
            }
            return false;
        },
        10);
}

void FtpStandInServer::cutAfter(std::optional<std::uint64_t> bytes) {
    control(bytes ? "cut " + std::to_string(*bytes) : "cut off");
}
void FtpStandInServer::holdAfter(std::optional<std::uint64_t> bytes) {
    control(bytes ? "hold " + std::to_string(*bytes) : "hold off");
}
void FtpStandInServer::release() { control("release"); }
void FtpStandInServer::announceSize(bool announce) { control(announce ? "size on" : "size off"); }
void FtpStandInServer::refuseLogin(bool refuse) { control(refuse ? "login off" : "login on"); }
void FtpStandInServer::throttle(std::uint64_t bytesPerSecond) {
    control(bytesPerSecond ? "slow " + std::to_string(bytesPerSecond) : "slow off");
}

void FtpStandInServer::mute(std::optional<std::string> verb) {
    control(verb ? "mute " + *verb : "mute off");
}

std::vector<std::string> FtpStandInServer::commands() const {
    // The server prints what it received before it answers; its answer to this line comes
    // after all of that.
    control("sync");
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (const auto& line : impl_->lines) {
        if (line.rfind("CMD ", 0) == 0) out.push_back(line.substr(4));
    }
    return out;
}

std::vector<std::string> FtpStandInServer::commands(const std::string& verb) const {
    std::vector<std::string> out;
    for (auto& command : commands()) {
        if (command == verb || command.rfind(verb + " ", 0) == 0) out.push_back(command);
    }
    return out;
}

bool FtpStandInServer::waitUntilHeld(std::size_t count, double timeoutSeconds) const {
    return impl_->waitFor(
        [&] {
            std::size_t held = 0;
            for (const auto& line : impl_->lines) held += line.rfind("HELD ", 0) == 0;
            return held >= count;
        },
        timeoutSeconds);
}

bool FtpStandInServer::waitForLine(const std::function<bool(const std::string&)>& test,
                                   double timeoutSeconds) const {
    return impl_->waitFor(
        [&] {
            for (const auto& line : impl_->lines) {
                if (test(line)) return true;
            }
            return false;
        },
        timeoutSeconds);
}

}  // namespace testing
