// The two programs scripts/run starts, as processes: the sandbox prints the settings and
// writes them to a file, the app runs on that file, writes a picture and a line per screen
// (the splash, then the login screen after its 5 s), and both end on SIGTERM with status 0.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/TemporaryFolder.h"
#include "testing/TestPaths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A child process whose standard output (and error) the test reads line by line.
class Program {
  public:
    explicit Program(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads until a line containing `text` has come, the output ends or the bound passes.
    bool waitForLine(const std::string& text, std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (true) {
            if (output_.find(text) != std::string::npos) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return output_.find(text) != std::string::npos;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int terminate() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

}  // namespace

TEST(AppProgramsTest, TheSandboxAndTheAppRunTogetherAsScriptsRunStartsThem) {
    testing_support::TemporaryFolder folder;
    const std::string settings = folder.path() + "/settings.json";
    const std::string screens = folder.path() + "/screens";
    const std::string home = folder.path() + "/home";

    Program sandbox({testing_support::sandboxProgram(), "--settings-out", settings, "--state-dir",
                     folder.path() + "/sandbox-state"});
    ASSERT_TRUE(sandbox.started());
    ASSERT_TRUE(sandbox.waitForLine("READY", std::chrono::seconds(20))) << sandbox.output();
    EXPECT_NE(sandbox.output().find("\"appServerBaseURL\": \"http://127.0.0.1:"),
              std::string::npos);
    EXPECT_NE(sandbox.output().find("Sample member: user name \"demo\""), std::string::npos);
    EXPECT_NE(sandbox.output().find("\"kitPortalBaseURL\": \"http://127.0.0.1:"),
              std::string::npos);
    EXPECT_NE(sandbox.output().find("FTP server: ftp://member:stand-in@127.0.0.1:"),
              std::string::npos);
    ASSERT_TRUE(fs::exists(settings));

    // The app home comes from the environment, as for a user without a setting for it.
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    Program app({testing_support::appProgram(), "--headless", "--settings", settings, "--screens",
                 screens});
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(app.started());
    // The splash, then the login screen when the splash ends (5 s of the program's own time).
    ASSERT_TRUE(app.waitForLine("screen: LoginViewController", std::chrono::seconds(30)))
        << app.output();
    const auto splash = app.output().find("screen: SplashViewController");
    ASSERT_NE(splash, std::string::npos) << app.output();
    EXPECT_LT(splash, app.output().find("screen: LoginViewController"));
    EXPECT_TRUE(fs::exists(screens + "/0001-SplashViewController.png"));
    // Without a window the desktop toolkit and the web engine are never loaded, and the media
    // framework waits for the first movie player.
    std::ifstream maps("/proc/" + std::to_string(app.pid()) + "/maps");
    std::stringstream mapped;
    mapped << maps.rdbuf();
    ASSERT_NE(mapped.str().find("libc.so"), std::string::npos);
    for (const char* library : {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk",
                                "libpelmar-window", "libgstreamer", "libpelmar-media"})
        EXPECT_EQ(mapped.str().find(library), std::string::npos) << library;
    // The login screen's picture is written once it has settled (its fade in has ended).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(screens + "/0002-LoginViewController.png") &&
           std::chrono::steady_clock::now() < until)
        ::poll(nullptr, 0, 20);
    EXPECT_TRUE(fs::exists(screens + "/0002-LoginViewController.png"));
    EXPECT_EQ(app.terminate(), 0);
    EXPECT_EQ(sandbox.terminate(), 0);
}

// The sandbox program keeps its state in the folder it is given and says where; a state file it
// cannot use is set aside with a line saying so and the program still starts; --fresh starts
// from the samples, taking nothing from the folder.
TEST(AppProgramsTest, TheSandboxProgramSetsADamagedStateAsideAndStartsFreshOnTheSwitch) {
    testing_support::TemporaryFolder folder;
    const std::string state = folder.path() + "/sandbox-state";
    const std::string file = state + "/state.sqlite";
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(file, std::string(2048, 'x')));
    struct Case {
        std::vector<std::string> extra;
        bool setAside;
    };
    const Case cases[] = {{{}, true}, {{}, false}, {{"--fresh"}, false}};
    std::uintmax_t kept = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = {testing_support::sandboxProgram(), "--state-dir", state};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Program sandbox(args);
        ASSERT_TRUE(sandbox.started());
        ASSERT_TRUE(sandbox.waitForLine("READY", std::chrono::seconds(20))) << sandbox.output();
        EXPECT_NE(sandbox.output().find("State: " + file), std::string::npos) << sandbox.output();
        EXPECT_EQ(sandbox.output().find("set aside as " + file + ".set-aside-") !=
                      std::string::npos,
                  c.setAside)
            << sandbox.output();
        EXPECT_EQ(sandbox.terminate(), 0);
        kept = fs::file_size(file);
    }
    EXPECT_GT(kept, 0u);
    std::size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(state))
        if (entry.path().filename().string().rfind("state.sqlite.set-aside-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1u);
}
