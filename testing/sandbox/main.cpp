// The sandbox program: starts every stand-in server with the sample data, prints the settings
// that point the app at them (a JSON object, then a line "READY"), and serves until SIGINT or
// SIGTERM. With --settings-out FILE the settings are also written to that file.
// What members say and make is kept in a state folder across restarts (SandboxState.h): by
// default pelmar-sandbox beside the app's default home, or --state-dir DIR; --fresh starts
// from the samples alone, removing what was kept. Whatever it cannot keep (a full disk) is said
// on standard error as it happens, a line each time, and the request is answered as failed.
// SIGUSR1 makes the messaging user server go down under its members while the rest still
// answers, as a server dying does: the connections it has are dropped, and logins that reach it
// afterwards are held unanswered (a line "USER SERVER DOWN" says it is so). SIGUSR2 makes it
// refuse every login from then on, and drop the connections it has (a line "USER SERVER
// REFUSES").
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Vocen/Network/VocenCommand.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "testing/messaging/StandInUserServer.h"
#include "testing/sandbox/Sandbox.h"
#include "testing/sandbox/SandboxState.h"

namespace {

int stopPipe[2] = {-1, -1};

constexpr char kStop = 1;
constexpr char kUserServerDown = 2;
constexpr char kUserServerRefuses = 3;

void onStopSignal(int) {
    const char byte = kStop;
    [[maybe_unused]] ssize_t n = write(stopPipe[1], &byte, 1);
}

void onUserServerSignal(int signal) {
    const char byte = signal == SIGUSR1 ? kUserServerDown : kUserServerRefuses;
    [[maybe_unused]] ssize_t n = write(stopPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string settingsOut;
    testing::Sandbox::Options options;
    options.stateFolder = testing::SandboxState::defaultFolder();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings-out") == 0 && i + 1 < argc) {
            settingsOut = argv[++i];
        } else if (std::strcmp(argv[i], "--state-dir") == 0 && i + 1 < argc && argv[i + 1][0]) {
            options.stateFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--fresh") == 0) {
            options.fresh = true;
        } else {
            std::fprintf(stderr, "usage: %s [--settings-out FILE] [--state-dir DIR] [--fresh]\n",
                         argv[0]);
            return 2;
        }
    }
    // SIGINT and SIGTERM end the program through a pipe the main thread waits on. The signals
    // stay unblocked, so the servers' child processes (the FTP server) can be ended too.
    if (pipe(stopPipe) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    struct sigaction down {};
    down.sa_handler = onUserServerSignal;
    sigemptyset(&down.sa_mask);
    sigaction(SIGUSR1, &down, nullptr);
    sigaction(SIGUSR2, &down, nullptr);

    // The sandbox's own lines (what it could not keep) go to the terminal it runs in, marked.
    platform::setLogSink([](std::string_view line) {
        std::fprintf(stderr, "pelmar-sandbox: %.*s\n", static_cast<int>(line.size()), line.data());
    });
    platform::Settings::instance().registerDefaults(app::defaultSettings());
    testing::Sandbox sandbox(options);
    for (const std::string& notice : sandbox.stateNotices())
        std::fprintf(stderr, "pelmar-sandbox: %s\n", notice.c_str());
    if (!sandbox.isRunning()) {
        std::fprintf(stderr, "pelmar-sandbox: a stand-in server could not listen\n");
        return 1;
    }
    const std::string settings = sandbox.settingsJSON();
    if (!settingsOut.empty()) {
        std::ofstream out(settingsOut, std::ios::trunc);
        out << settings << '\n';
        if (!out) {
            std::fprintf(stderr, "pelmar-sandbox: cannot write %s\n", settingsOut.c_str());
            return 1;
        }
    }
    const testing::Sandbox::Member& member = testing::Sandbox::sampleMembers().front();
    std::printf("%s\n", settings.c_str());
    std::printf("Sample member: user name \"%s\", password \"%s\"\n", member.loginName.c_str(),
                member.password.c_str());
    const std::string ftp = sandbox.ftpURL();
    std::printf("FTP server: %s\n", ftp.empty() ? "(could not start)" : ftp.c_str());
    const std::filesystem::path state = sandbox.stateFile();
    std::printf("State: %s\n", state.empty() ? "(kept in memory only)" : state.c_str());
    std::printf("READY\n");
    std::fflush(stdout);
    for (;;) {
        char byte = 0;
        const ssize_t n = read(stopPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n == 1 && byte == kUserServerDown) {
            sandbox.userServer().holdAnswers(vocen::cmd::C2U_REQ_LOGIN);
            sandbox.userServer().dropAll();
            std::printf("USER SERVER DOWN\n");
            std::fflush(stdout);
            continue;
        }
        if (n == 1 && byte == kUserServerRefuses) {
            sandbox.userServer().setLoginResult(1);
            sandbox.userServer().dropAll();
            std::printf("USER SERVER REFUSES\n");
            std::fflush(stdout);
            continue;
        }
        return 0;
    }
}
