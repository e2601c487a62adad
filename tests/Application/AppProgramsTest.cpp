// The two programs scripts/run starts, as processes: the sandbox prints the settings and
// writes them to a file, the app runs on that file, writes a picture and a line per screen
// (the splash, then the login screen after its 5 s), and both end on SIGTERM with status 0.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SandboxRequests.h"
#include "SessionKeys.h"
#include "Vocen/VocenConfig.h"
#include "app/DefaultSettings.h"
#include "platform/foundation/URLRequest.h"
#include "platform/foundation/Value.h"
#include "platform/sqlite/SqliteDatabase.h"
#include "testing/Hex.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestPaths.h"
#include "testing/messaging/StandInPeerClient.h"
#include "testing/sandbox/Sandbox.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A child process whose standard output (and error) the test reads line by line. A script
// runs in a process group of its own, so that what it started ends with it.
class Program {
  public:
    explicit Program(std::vector<std::string> args, bool ownGroup = false) : group_(ownGroup) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Program() {
        if (pid_ > 0) {
            kill(group_ ? -pid_ : pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // Whatever of the group is left (a program the script started).
        if (group_ && groupID_ > 0) kill(-groupID_, SIGKILL);
        if (out_ >= 0) close(out_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads until a line containing `text` has come, the output ends or the bound passes.
    bool waitForLine(const std::string& text, std::chrono::seconds bound) {
        return waitFor([&] { return output_.find(text) != std::string::npos; }, bound);
    }
    // Reads until `text` has come `times` times, the output ends or the bound passes.
    bool waitForTimes(const std::string& text, std::size_t times, std::chrono::seconds bound) {
        return waitFor([&] { return count(text) >= times; }, bound);
    }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (auto at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1))
            ++n;
        return n;
    }
    // SIGTERM, then the exit status (-1 when it did not exit normally).
    int terminate() {
        groupID_ = pid_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }
    // Reads until the output ends (the program closed it) or the bound passes.
    void readToEnd(std::chrono::seconds bound) {
        waitFor([] { return false; }, bound);
    }
    // Whether no process of its group is left.
    bool groupIsGone() const { return groupID_ > 0 && kill(-groupID_, 0) != 0; }

  private:
    bool waitFor(const std::function<bool()>& done, std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return done();
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) return done();
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    bool group_ = false;
    pid_t groupID_ = -1;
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

// The sandbox program hands each messaging login a key of its own: keys differ from one running
// sandbox to another and from one start to the next on the same state, no two look alike, and
// a key of a start before logs nobody in after a restart, least of all another member.
TEST(AppProgramsTest, TheSandboxProgramsKeysDifferInEveryProcessAndOutliveNoRestart) {
    testing_support::TemporaryFolder folder;
    struct Run {
        std::string where;
        std::string state;
        std::vector<std::size_t> order;  // sample members, in the order they log in
    };
    // A second sandbox runs beside the first start; each start of the first takes the members
    // in another order, so that a start's first key goes to another member than before.
    const std::vector<Run> runs = {{"start 1", folder.path() + "/state", {0, 2, 3}},
                                   {"the sandbox beside", folder.path() + "/beside", {0, 2, 3}},
                                   {"start 2", folder.path() + "/state", {3, 0, 2}},
                                   {"start 3", folder.path() + "/state", {2, 3, 0}}};
    std::vector<session_keys::Issued> all;
    std::vector<session_keys::Issued> before;  // of the restarted sandbox
    std::unique_ptr<Program> first;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.where);
        const std::string settingsFile = folder.path() + "/settings-" + run.where + ".json";
        auto sandbox = std::make_unique<Program>(
            std::vector<std::string>{testing_support::sandboxProgram(), "--settings-out",
                                     settingsFile, "--state-dir", run.state});
        ASSERT_TRUE(sandbox->started());
        ASSERT_TRUE(sandbox->waitForLine("READY", std::chrono::seconds(20))) << sandbox->output();
        std::ifstream in(settingsFile);
        std::stringstream text;
        text << in.rdbuf();
        const auto settings = platform::Value::fromJSON(text.str());
        ASSERT_TRUE(settings);
        const auto loginPort =
            static_cast<std::uint16_t>((*settings)["messagingLoginPort"].intValue());
        // The application key and the cipher's constant are the program's defaults, as the
        // app's are.
        const platform::Value defaults = app::defaultSettings();
        vocen::VocenConfig config;
        config.appKey = defaults["messagingAppKey"].stringValue();
        config.cipherConstant =
            testing::fromHex(defaults["kitSessionKeyConstantHex"].stringValue());
        ASSERT_FALSE(config.appKey.empty());

        std::uint16_t userPort = 0;
        std::vector<session_keys::Issued> issued;
        for (std::size_t index : run.order) {
            const std::string member =
                std::to_string(testing::Sandbox::sampleMembers().at(index).userID);
            standin::StandInPeerClient client(config);
            const auto answer = client.logInAtLoginServer(loginPort, member);
            ASSERT_TRUE(answer) << member;
            userPort = answer->userPort;
            standin::StandInPeerClient peer(config);
            EXPECT_TRUE(peer.logIn(userPort, answer->userKey)) << member;
            issued.push_back({answer->userKey, member, run.where});
        }
        const bool restarted = run.state == runs[0].state;
        if (restarted) {
            for (const auto& old : before) {
                standin::StandInPeerClient peer(config);
                EXPECT_FALSE(peer.logIn(userPort, old.key))
                    << old.where << "'s key of " << old.member << " logged in";
            }
            before.insert(before.end(), issued.begin(), issued.end());
        }
        all.insert(all.end(), issued.begin(), issued.end());
        if (run.where == "start 1") {
            first = std::move(sandbox);  // runs on beside the next one
            continue;
        }
        if (first) {
            EXPECT_EQ(first->terminate(), 0);
            first.reset();
        }
        EXPECT_EQ(sandbox->terminate(), 0);
    }
    session_keys::expectNoTwoAlike(all);
}

namespace {

// An environment variable set while it lives; the value before comes back after.
class ScriptEnv {
  public:
    ScriptEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        setenv(name, value.c_str(), 1);
    }
    ~ScriptEnv() {
        if (before_)
            setenv(name_, before_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScriptEnv(const ScriptEnv&) = delete;
    ScriptEnv& operator=(const ScriptEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> before_;
};

bool writeScript(const std::string& path, const std::string& text) {
    if (!testing_support::TemporaryFolder::writeFile(path, text)) return false;
    return chmod(path.c_str(), 0755) == 0;
}

// The lines of a file, empty when it is missing.
std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Stand-ins for the package tools, on a folder put first in PATH: dpkg-query answers for the
// packages named (each one installed but those listed in $folder/missing), sudo runs what it is
// given, and every call of dpkg-query, apt-get and lslocks is written, a line each, to
// $folder/calls.
std::string packageToolStandIns(const std::string& folder) {
    const std::string calls = folder + "/calls";
    writeScript(folder + "/dpkg-query",
                 "#!/bin/bash\necho \"dpkg-query $*\" >>'" + calls + "'\n"
                 "for a in \"$@\"; do case $a in -*) ;; *)\n"
                 "  if grep -qx \"$a\" '" + folder + "/missing' 2>/dev/null; then\n"
                 "    echo \"$a deinstall ok config-files\"\n"
                 "  else echo \"$a install ok installed\"; fi ;; esac; done\n");
    writeScript(folder + "/apt-get", "#!/bin/bash\necho \"apt-get $*\" >>'" + calls + "'\n");
    writeScript(folder + "/lslocks", "#!/bin/bash\necho \"lslocks $*\" >>'" + calls + "'\n");
    writeScript(folder + "/sudo", "#!/bin/bash\nexec \"$@\"\n");
    return calls;
}

}  // namespace

// The set-up checks every package in one query (a query a package took seconds in all), and
// installs only what is missing.
TEST(AppProgramsTest, SetupAsksForEveryPackageInOneQueryAndInstallsOnlyWhatIsMissing) {
    testing_support::TemporaryFolder folder;
    const std::string calls = packageToolStandIns(folder.path());
    ScriptEnv path("PATH", folder.path() + ":" + std::getenv("PATH"));
    const std::string setup = std::string(testing_support::scriptsDir()) + "/setup";

    // Everything there: one query, nothing installed.
    {
        Program run({setup});
        ASSERT_TRUE(run.started());
        run.readToEnd(std::chrono::seconds(30));
        EXPECT_EQ(run.terminate(), 0) << run.output();
    }
    std::vector<std::string> made = fileLines(calls);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind("dpkg-query -W ", 0), 0u) << made[0];
    EXPECT_NE(made[0].find(" cmake "), std::string::npos) << made[0];
    EXPECT_NE(made[0].find(" libsqlite3-dev "), std::string::npos) << made[0];

    // Two missing: still one query, then those two installed.
    testing_support::TemporaryFolder::writeFile(folder.path() + "/missing", "cmake\nzip\n");
    fs::remove(calls);
    {
        Program run({setup});
        ASSERT_TRUE(run.started());
        run.readToEnd(std::chrono::seconds(30));
        EXPECT_EQ(run.terminate(), 0) << run.output();
        EXPECT_NE(run.output().find("setup: installing cmake zip"), std::string::npos)
            << run.output();
    }
    made = fileLines(calls);
    ASSERT_EQ(std::count_if(made.begin(), made.end(),
                            [](const std::string& l) { return l.rfind("dpkg-query", 0) == 0; }),
              1);
    EXPECT_NE(std::find(made.begin(), made.end(), "apt-get -o DPkg::Lock::Timeout=600 update -q"),
              made.end());
    EXPECT_NE(std::find(made.begin(), made.end(),
                        "apt-get -o DPkg::Lock::Timeout=600 install -y -q "
                        "--no-install-recommends cmake zip"),
              made.end());
}

namespace {

// The value of a setting in the settings the sandbox printed ("name": "value").
std::string printedSetting(const std::string& output, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    const auto at = output.find(key);
    if (at == std::string::npos) return "";
    const auto from = at + key.size();
    return output.substr(from, output.find('"', from) - from);
}

using SandboxAnswer = sandbox_requests::Answer;
using sandbox_requests::uploadPicture;

std::string uploadedAddress(const SandboxAnswer& reply) {
    return platform::Value::fromJSON(reply.body)
        .value_or(platform::Value())["middleImage"]["imageUrl"]
        .stringValue();
}

}  // namespace

// scripts/run started again, as a member does: the sandbox listens where it did, so the app's
// settings and every picture's address are the same as before; and every request the sandbox
// cannot keep (its state file held by another program that writes it) is answered as failed
// and said on scripts/run's terminal, each time, not in a file deleted at the end.
TEST(AppProgramsTest, ScriptsRunAgainKeepsTheAddressesAndShowsEachRequestTheSandboxCannotKeep) {
    testing_support::TemporaryFolder folder;
    const std::string bin = folder.path() + "/bin", build = folder.path() + "/build";
    fs::create_directories(bin);
    fs::create_directories(build + "/testing");
    fs::create_directories(build + "/app");
    // The programs of this build where scripts/run finds them, its build step done (nothing to
    // build) and its package check answered by the package tools' stand-ins.
    packageToolStandIns(bin);
    ASSERT_TRUE(writeScript(bin + "/cmake", "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(testing_support::TemporaryFolder::writeFile(build + "/build.ninja", ""));
    fs::create_symlink(testing_support::sandboxProgram(), build + "/testing/pelmar-sandbox");
    // The app: says it started and with what, and runs until it is ended.
    ASSERT_TRUE(
        writeScript(build + "/app/pelmar", "#!/bin/sh\necho \"app started: $*\"\nexec sleep 600\n"));
    ScriptEnv path("PATH", bin + ":" + std::getenv("PATH"));
    ScriptEnv buildDir("BUILD_DIR", build);
    ScriptEnv data("XDG_DATA_HOME", folder.path() + "/data");
    const std::string run = std::string(testing_support::scriptsDir()) + "/run";
    const std::vector<std::string> names = {"appServerBaseURL", "chatGroupServiceBaseURL",
                                            "kitPortalBaseURL", "messagingLoginPort"};
    auto settings = [&](const std::string& output) {
        std::vector<std::string> values;
        for (const std::string& name : names) values.push_back(printedSetting(output, name));
        // A number is printed bare.
        const auto at = output.find("\"messagingLoginPort\": ");
        values.back().clear();
        for (std::size_t i = at == std::string::npos ? output.size() : at + 22;
             i < output.size() && std::isdigit(static_cast<unsigned char>(output[i])); ++i)
            values.back() += output[i];
        return values;
    };

    std::vector<std::string> first;
    const std::string picture = "picture-" + std::string(2000, 'p');
    std::string address;
    {
        Program started({run}, true);
        ASSERT_TRUE(started.started());
        ASSERT_TRUE(started.waitForLine("app started", std::chrono::seconds(60)))
            << started.output();
        first = settings(started.output());
        ASSERT_NE(first[0].rfind("http://127.0.0.1:", 0), std::string::npos) << started.output();
        address = uploadedAddress(uploadPicture(first[0], picture));
        ASSERT_FALSE(address.empty());
        started.terminate();
        for (int i = 0; i < 200 && !started.groupIsGone(); ++i) ::poll(nullptr, 0, 50);
        EXPECT_TRUE(started.groupIsGone());
    }

    Program again({run}, true);
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.waitForLine("app started", std::chrono::seconds(60))) << again.output();
    EXPECT_EQ(settings(again.output()), first);
    EXPECT_EQ(sandbox_requests::send(platform::URLRequest(address, 10)).body, picture);

    // Another program writes the state file and holds it: the sandbox can keep nothing now.
    platform::SqliteDatabase other(
        (fs::path(folder.path()) / "data/pelmar-sandbox/state.sqlite").string());
    ASSERT_TRUE(other.open());
    ASSERT_TRUE(other.executeUpdate("BEGIN IMMEDIATE"));
    for (std::size_t i = 1; i <= 2; ++i) {
        const SandboxAnswer refused = uploadPicture(first[0], picture);
        EXPECT_EQ(refused.status, 500);
        EXPECT_EQ(uploadedAddress(refused), "");
        // Said on the terminal, each time, with the reason.
        EXPECT_TRUE(again.waitForTimes("cannot keep an uploaded picture", i, std::chrono::seconds(10)))
            << again.output();
    }
    EXPECT_EQ(again.count("database is locked"), 2u) << again.output();
    // Free again: kept again.
    ASSERT_TRUE(other.executeUpdate("ROLLBACK"));
    other.close();
    const std::string later = uploadedAddress(uploadPicture(first[0], picture));
    EXPECT_FALSE(later.empty());
    EXPECT_EQ(sandbox_requests::send(platform::URLRequest(later, 10)).body, picture);
    again.terminate();
    for (int i = 0; i < 200 && !again.groupIsGone(); ++i) ::poll(nullptr, 0, 50);
    EXPECT_TRUE(again.groupIsGone());
}
