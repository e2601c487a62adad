// The program's group chat when the sandbox goes away and comes back, on the real clock, as a
// member sees it: the program runs in its own process, the sandbox program in another; the
// sandbox is stopped as one stops it in its terminal (SIGINT) and started again on its state
// folder, where it takes the same ports. Without anything done in the window, the program holds
// its connection to the user server again within one step of its automatic reconnection after
// the sandbox's return, and meanwhile the chat's title in the window reads "正在连接...".

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/TemporaryFolder.h"
#include "testing/TestPaths.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/ProgramScreen.h"
#include "tests/window/WindowTestDisplay.h"
#include "tests/window/XInput.h"

extern char** environ;

namespace reconnect_window_test {

// The navigation bar's title, between its buttons, under the status bar.
constexpr double kTitleLeft = 70, kTitleTop = 20, kTitleWidth = 180, kTitleHeight = 44;
// The longest step of the automatic reconnection, in seconds.
constexpr double kLongestStep = 30;

using SteadyClock = std::chrono::steady_clock;

// The sockets (inode numbers) a process holds open.
std::set<unsigned long> socketsOf(pid_t pid) {
    std::set<unsigned long> sockets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return sockets;
    while (dirent* entry = readdir(dir)) {
        char target[128] = {};
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        unsigned long inode = 0;
        if (n > 0 && std::sscanf(target, "socket:[%lu]", &inode) == 1) sockets.insert(inode);
    }
    closedir(dir);
    return sockets;
}

// The established TCP connections (socket inodes) the process holds to 127.0.0.1:port.
std::set<unsigned long> connectionsTo(pid_t pid, std::uint16_t port) {
    std::set<unsigned long> found;
    const auto sockets = socketsOf(pid);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the heading
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (state != "01") continue;  // established
        const auto colon = remote.find(':');
        if (colon == std::string::npos) continue;
        const unsigned long remotePort = std::stoul(remote.substr(colon + 1), nullptr, 16);
        if (remote.substr(0, colon) == "0100007F" && remotePort == port && sockets.count(inode))
            found.insert(inode);
    }
    return found;
}

// Whether the process holds an established TCP connection to 127.0.0.1:port.
bool holdsConnectionTo(pid_t pid, std::uint16_t port) { return !connectionsTo(pid, port).empty(); }

class ReconnectInTheProgramsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(windowtest::displayStarted()) << windowtest::displayFailure();
        stateDir_ = home_ / "sandbox-state";
        settingsFile_ = home_ / "settings.json";
        ASSERT_TRUE(startSandbox());
        userPort_ = keptPort("user");
        ASSERT_NE(userPort_, 0) << "the sandbox kept no user server port";
        program_ = windowtest::startProgram(home_, {"--settings", settingsFile_});
        ASSERT_GT(program_, 0);
        window_ = windowtest::waitForDrawnProgramWindow(program_, 60);
        ASSERT_NE(window_, 0u) << "the program showed no window";
        screen_ = windowtest::ProgramScreen(window_);
        ASSERT_GT(screen_.width(), 0);
    }
    void TearDown() override {
        if (program_ > 0) windowtest::endProgram(program_);
        stopSandbox();
    }

    // The sandbox program on the state folder; true once it has said its settings.
    bool startSandbox() {
        std::remove(settingsFile_.c_str());
        const std::string program = testing_support::sandboxProgram();
        const std::string output = home_ / "sandbox.out";
        std::vector<std::string> args = {program, "--state-dir", stateDir_, "--settings-out",
                                         settingsFile_};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        const int failed =
            posix_spawn(&sandbox_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            sandbox_ = -1;
            return false;
        }
        // Its settings are written before it says READY.
        return windowtest::ProgramScreen::waitFor(
            [&] {
                return testing_support::TemporaryFolder::readFile(output).find("READY") !=
                       std::string::npos;
            },
            30);
    }
    void stopSandbox() {
        if (sandbox_ <= 0) return;
        // A sandbox a test hung takes the signal only once it runs again.
        kill(sandbox_, SIGCONT);
        kill(sandbox_, SIGINT);
        int status = 0;
        waitpid(sandbox_, &status, 0);
        sandbox_ = -1;
        // The output is read afresh at the next start.
        std::remove((home_ / "sandbox.out").c_str());
    }
    std::uint16_t keptPort(const std::string& name) const {
        std::istringstream lines(testing_support::TemporaryFolder::readFile(stateDir_ + "/ports"));
        std::string key;
        unsigned port = 0;
        while (lines >> key >> port)
            if (key == name) return static_cast<std::uint16_t>(port);
        return 0;
    }

    // The login, the chat tab, and the members' group open: the input bar's camera button.
    // Empty when it went so, else the step that did not come.
    std::string openTheMembersGroup() {
        return screen_.openTheMembersGroup([&] { return screen_.showsTheChatsCameraButton(); });
    }

    // The title as drawn: its pixels, and the columns of ink (where it differs from the bar).
    std::vector<std::uint32_t> title() const {
        return screen_.shown(kTitleLeft, kTitleTop, kTitleWidth, kTitleHeight);
    }
    // Runs of inked columns of a title picture, each as {first column, width, top row, bottom
    // row}.
    struct Run {
        int left, width, top, bottom;
    };
    std::vector<Run> inkRuns(const std::vector<std::uint32_t>& pixels) const {
        const int w = screen_.px(kTitleWidth), h = screen_.px(kTitleHeight);
        std::vector<Run> runs;
        if (pixels.size() != std::size_t(w) * h) return runs;
        // The bar's colour: its top-left pixel, where no title reaches.
        const std::uint32_t bar = pixels[0];
        auto inked = [&](int x, int y) {
            const std::uint32_t p = pixels[std::size_t(y) * w + x];
            const int d = std::abs(int((p >> 16) & 0xff) - int((bar >> 16) & 0xff)) +
                          std::abs(int((p >> 8) & 0xff) - int((bar >> 8) & 0xff)) +
                          std::abs(int(p & 0xff) - int(bar & 0xff));
            return d > 120;
        };
        for (int x = 0; x < w; ++x) {
            int top = h, bottom = -1;
            for (int y = 0; y < h; ++y)
                if (inked(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            if (bottom < 0) continue;
            if (!runs.empty() && runs.back().left + runs.back().width == x) {
                Run& r = runs.back();
                ++r.width;
                r.top = std::min(r.top, top);
                r.bottom = std::max(r.bottom, bottom);
            } else {
                runs.push_back({x, 1, top, bottom});
            }
        }
        return runs;
    }
    // Whether the title drawn is "正在连接...": four wide glyphs, then three small dots on
    // the line's foot.
    bool readsConnecting(const std::vector<std::uint32_t>& pixels) const {
        const auto runs = inkRuns(pixels);
        if (runs.size() < 7) return false;
        int top = screen_.px(kTitleHeight), bottom = 0;
        for (const Run& r : runs) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
        const int height = bottom - top + 1;
        for (std::size_t i = runs.size() - 3; i < runs.size(); ++i) {
            const Run& dot = runs[i];
            if (dot.width * 4 > height || (dot.bottom - dot.top + 1) * 4 > height ||
                dot.top < top + height / 2)
                return false;
        }
        // Before the dots: glyphs as wide as the line is high, about four of them.
        const int glyphs = runs[runs.size() - 4].left + runs[runs.size() - 4].width - runs[0].left;
        return glyphs * 2 > height * 5 && glyphs < height * 6;
    }

    // Whether the title drawn is "未连接": three wide glyphs, with no dots after them.
    bool readsNotConnected(const std::vector<std::uint32_t>& pixels) const {
        const auto runs = inkRuns(pixels);
        if (runs.size() < 3) return false;
        int top = screen_.px(kTitleHeight), bottom = 0;
        for (const Run& r : runs) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
        const int height = bottom - top + 1;
        const Run& last = runs.back();
        if ((last.bottom - last.top + 1) * 2 < height) return false;
        const int width = last.left + last.width - runs[0].left;
        return width * 2 > height * 5 && width < height * 4;
    }

    // Whether the sandbox has said the line on its output.
    bool sandboxSaid(const std::string& line) const {
        return testing_support::TemporaryFolder::readFile(home_ / "sandbox.out").find(line) !=
               std::string::npos;
    }

    // The seconds until the program holds its connection to the user server (bounded).
    double secondsUntilConnected(double bound) const {
        const auto start = SteadyClock::now();
        screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, bound);
        return std::chrono::duration<double>(SteadyClock::now() - start).count();
    }

    testing_support::TemporaryFolder home_;
    std::string stateDir_, settingsFile_;
    pid_t sandbox_ = -1;
    std::uint16_t userPort_ = 0;
    pid_t program_ = -1;
    unsigned long window_ = 0;
    windowtest::ProgramScreen screen_;
};

TEST_F(ReconnectInTheProgramsWindowTest, TheChatComesBackByItselfAfterTheSandboxWasAway) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";
    const auto groupTitle = title();
    ASSERT_FALSE(readsConnecting(groupTitle));

    for (double away : {5.0, 20.0}) {
        SCOPED_TRACE(away);
        stopSandbox();
        // The chat says it is connecting, and it is not connected.
        ASSERT_TRUE(screen_.waitFor([&] { return readsConnecting(title()); }, 10))
            << "the title does not read 正在连接... after the sandbox went";
        EXPECT_FALSE(holdsConnectionTo(program_, userPort_));
        const auto gone = SteadyClock::now();
        screen_.waitFor([&] { return false; },
                        away - std::chrono::duration<double>(SteadyClock::now() - gone).count());
        EXPECT_TRUE(readsConnecting(title()));
        EXPECT_FALSE(holdsConnectionTo(program_, userPort_));

        ASSERT_TRUE(startSandbox());
        ASSERT_EQ(keptPort("user"), userPort_);
        // Back within one step, with nothing done in the window.
        const double took = secondsUntilConnected(kLongestStep + 5);
        ASSERT_TRUE(holdsConnectionTo(program_, userPort_))
            << "not connected " << took << " s after the sandbox's return";
        EXPECT_LE(took, kLongestStep);
        // The group's title again.
        EXPECT_TRUE(screen_.waitFor([&] { return title() == groupTitle; }, 10));
    }
}

// The user server goes down under the member while his login to it is under way (after the
// connection he had was lost, he logged in again from the login server, and that login waits
// for its answer), and the sandbox starts again on its state: the server that comes back no
// longer knows the key the login carried, and refuses it when the program resends it on its way
// back. The program logs in again from the login server and holds its connection within two
// steps of its reconnection; the title reads "正在连接..." all the while, never "未连接".
TEST_F(ReconnectInTheProgramsWindowTest, AReconnectionRefusedForAForgottenKeyLogsInAfresh) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";
    const auto groupTitle = title();
    ASSERT_FALSE(readsConnecting(groupTitle));
    const auto before = connectionsTo(program_, userPort_);

    kill(sandbox_, SIGUSR1);
    ASSERT_TRUE(screen_.waitFor([&] { return sandboxSaid("USER SERVER DOWN"); }, 10));
    // The new login's connection, waiting for its answer.
    ASSERT_TRUE(screen_.waitFor(
        [&] {
            const auto now = connectionsTo(program_, userPort_);
            return std::any_of(now.begin(), now.end(),
                               [&](unsigned long c) { return !before.count(c); });
        },
        30))
        << "the program did not log in to the user server again";
    ASSERT_TRUE(screen_.waitFor([&] { return readsConnecting(title()); }, 10));

    // Each look at the title until it is the group's again (the chat logged in): how many
    // read otherwise than "正在连接...".
    int notConnecting = 0, looks = 0;
    auto backInTheGroup = [&] {
        const auto shown = title();
        if (shown == groupTitle) return true;
        ++looks;
        if (!readsConnecting(shown)) ++notConnecting;
        return false;
    };
    stopSandbox();
    ASSERT_TRUE(startSandbox());
    ASSERT_EQ(keptPort("user"), userPort_);
    // The step under way, the refused one and the one after it. How many steps that takes is
    // judged on the program's own clock (AppChatRestartRaceTest); here the seconds depend on
    // the machine: the steps that failed while the sandbox was away (its stop and start take
    // tens of seconds on two loaded cores) have grown the next ones towards the longest, and
    // the fresh login's exchange and drawing come on top. So the bound is wide, and what is
    // judged is that the program comes back by itself and says "正在连接..." all the while.
    const auto back = SteadyClock::now();
    screen_.waitFor(backInTheGroup, 4 * kLongestStep);
    const double took = std::chrono::duration<double>(SteadyClock::now() - back).count();
    ASSERT_EQ(title(), groupTitle) << "not back in the chat " << took
                                   << " s after the sandbox's return";
    EXPECT_TRUE(holdsConnectionTo(program_, userPort_));
    EXPECT_GT(looks, 0);
    EXPECT_EQ(notConnecting, 0) << "of " << looks << " looks at the title";
}

// The user server refuses the member's login for good: after the connection he had was lost, he
// logs in again from the login server, and the user server refuses the key it has just handed
// out; it refuses the one more login that follows too (a first refusal may be a key's that a
// restart outlived). The retries end there: the program holds no connection to the messaging
// servers, and the title says the chat is not connected ("未连接"), not that it is connecting,
// and keeps saying so past the longest step of the reconnection.
TEST_F(ReconnectInTheProgramsWindowTest, ALoginRefusedAfreshEndsTheRetriesAndSaysNotConnected) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";
    const std::uint16_t loginPort = keptPort("login");
    ASSERT_NE(loginPort, 0);

    kill(sandbox_, SIGUSR2);
    ASSERT_TRUE(screen_.waitFor([&] { return sandboxSaid("USER SERVER REFUSES"); }, 10));
    ASSERT_TRUE(screen_.waitFor([&] { return readsNotConnected(title()); }, 30))
        << "the title does not read 未连接 after the refusal";
    EXPECT_FALSE(readsConnecting(title()));
    EXPECT_TRUE(screen_.waitFor(
        [&] {
            return !holdsConnectionTo(program_, userPort_) &&
                   !holdsConnectionTo(program_, loginPort);
        },
        10))
        << "a connection is left open after the refusal";

    // Past the longest step: nothing is tried again, and the title says the same at every look.
    const auto refused = SteadyClock::now();
    bool reconnected = false;
    int looks = 0, otherwise = 0;
    screen_.waitFor(
        [&] {
            reconnected = reconnected || holdsConnectionTo(program_, userPort_) ||
                          holdsConnectionTo(program_, loginPort);
            ++looks;
            if (!readsNotConnected(title())) ++otherwise;
            return reconnected;
        },
        kLongestStep + 5 - std::chrono::duration<double>(SteadyClock::now() - refused).count());
    EXPECT_FALSE(reconnected);
    EXPECT_EQ(otherwise, 0) << "of " << looks << " looks at the title";
}

// The member signs in with a second program of his own (another app home, its window dragged
// beside the first) while the first shows the members' group. The sandbox keeps one session per
// member: it logs the first program out. The first stays out: its title reads "未连接", it holds
// no connection to the messaging servers (so nothing can go to a session it does not hear), and
// past the longest step of a reconnection neither program logs in again: the second keeps the
// very connection it logged in with, the first never reconnects to take the session back.
TEST_F(ReconnectInTheProgramsWindowTest, ASecondProgramOfTheMemberLogsTheFirstOutForGood) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";
    ASSERT_FALSE(readsNotConnected(title()));
    const std::uint16_t loginPort = keptPort("login");
    ASSERT_NE(loginPort, 0);

    testing_support::TemporaryFolder secondHome;
    const pid_t second = windowtest::startProgram(secondHome, {"--settings", settingsFile_});
    ASSERT_GT(second, 0);
    struct Ended {
        pid_t pid;
        ~Ended() { windowtest::endProgram(pid); }
    } ended{second};
    const unsigned long secondWindow = windowtest::waitForDrawnProgramWindow(second, 60);
    ASSERT_NE(secondWindow, 0u) << "the second program showed no window";
    // The two windows side by side.
    int screenWidth = 0, screenHeight = 0, firstWidth = 0, secondWidth = 0, h = 0;
    ASSERT_TRUE(xinput::screenSize(screenWidth, screenHeight));
    ASSERT_TRUE(xinput::windowSize(window_, firstWidth, h));
    ASSERT_TRUE(xinput::windowSize(secondWindow, secondWidth, h));
    ASSERT_LE(firstWidth + secondWidth, screenWidth) << "the windows do not fit side by side";
    ASSERT_TRUE(xinput::moveWindow(window_, 0, 0));
    ASSERT_TRUE(xinput::moveWindow(secondWindow, screenWidth - secondWidth, 0));
    ASSERT_TRUE(screen_.waitFor(
        [&] {
            int x = -1, y = -1;
            return xinput::windowOrigin(secondWindow, x, y) && x == screenWidth - secondWidth &&
                   y == 0;
        },
        10));
    const windowtest::ProgramScreen secondScreen(secondWindow);
    const std::string secondMissing = secondScreen.openTheMembersGroup(
        [&] { return secondScreen.showsTheChatsCameraButton(); });
    ASSERT_EQ(secondMissing, "") << "the second program did not show " << secondMissing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(second, userPort_); }, 30))
        << "the second program is not connected to the user server";

    // The first is logged out and says so; it holds nothing open on the messaging servers.
    ASSERT_TRUE(screen_.waitFor([&] { return readsNotConnected(title()); }, 30))
        << "the first program's title does not read 未连接";
    EXPECT_TRUE(screen_.waitFor(
        [&] {
            return !holdsConnectionTo(program_, userPort_) &&
                   !holdsConnectionTo(program_, loginPort);
        },
        10))
        << "the first program keeps a connection open";
    const auto secondsConnection = connectionsTo(second, userPort_);
    ASSERT_EQ(secondsConnection.size(), 1u);

    // Past the longest step: no login from either, and the first still says it is out.
    const auto out = SteadyClock::now();
    bool firstReconnected = false, secondLost = false;
    int looks = 0, otherwise = 0;
    screen_.waitFor(
        [&] {
            firstReconnected = firstReconnected || holdsConnectionTo(program_, userPort_) ||
                               holdsConnectionTo(program_, loginPort);
            secondLost = secondLost || connectionsTo(second, userPort_) != secondsConnection;
            ++looks;
            if (!readsNotConnected(title())) ++otherwise;
            return firstReconnected || secondLost;
        },
        kLongestStep + 5 - std::chrono::duration<double>(SteadyClock::now() - out).count());
    EXPECT_FALSE(firstReconnected) << "the first program logged in again";
    EXPECT_FALSE(secondLost) << "the second program's session was taken";
    EXPECT_EQ(otherwise, 0) << "of " << looks << " looks at the first program's title";
}

// The member sends a text in the group and opens the picture chooser (the camera button, then
// "从相册选择"): leaving the chat for the chooser makes the chat tab refresh its list, which
// says it is loading ("正在连接..." in the chat's title) and then that it is done. Behind the
// chooser, the chat's title is the group's again once the refresh is done, while the program
// holds its connection, not "正在连接..." for as long as the chooser is up.
TEST_F(ReconnectInTheProgramsWindowTest, TheTitleBehindThePictureChooserFollowsTheChat) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";
    ASSERT_FALSE(readsConnecting(title()));
    auto wideAsTheGroupsName = [&](const std::vector<std::uint32_t>& pixels) {
        const auto runs = inkRuns(pixels);
        if (runs.empty()) return false;
        int top = screen_.px(kTitleHeight), bottom = 0;
        for (const Run& r : runs) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
        const int width = runs.back().left + runs.back().width - runs.front().left;
        return width > (bottom - top + 1) * 5;  // six glyphs: 佩尔玛会员群
    };
    ASSERT_TRUE(wideAsTheGroupsName(title()));

    // A text sent (the keyboard stays up, the input bar above it).
    const auto bar = screen_.shown(0, 300, 320, 268);
    ASSERT_TRUE(screen_.tapAt({160, 548}));
    ASSERT_TRUE(screen_.waitFor([&] { return screen_.shown(0, 300, 320, 268) != bar; }));
    ASSERT_TRUE(screen_.waitUntilStill());
    ASSERT_TRUE(xinput::typeText("hi"));
    ASSERT_TRUE(xinput::key("Return"));
    ASSERT_TRUE(screen_.waitUntilStill());
    // The camera button on the bar over the keyboard, and the sheet's "从相册选择".
    // The sheet is up once its white 取消 button shows, its blue title on white (a busy program
    // can hold a picture of its slide longer than the screen's stillness takes; its buttons take
    // taps at their places from the start).
    ASSERT_TRUE(screen_.tapAt({24, 329}));
    ASSERT_TRUE(screen_.waitFor([&] { return screen_.showsASheetsCancelButton(); }))
        << "the sheet's white 取消 button";
    ASSERT_TRUE(screen_.tapAt({160, 486}));
    // The album page: the chat behind it, dimmed, where the sheet's button was.
    ASSERT_TRUE(
        screen_.waitFor([&] { return (screen_.shownAt({40, 540}) & 0xf0f0f0) != 0xf0f0f0; }));

    // Two seconds on (the page's slide up, and the refresh done), the title is the group's, and
    // stays so while the chooser is up.
    const auto opened = SteadyClock::now();
    screen_.waitFor([] { return false; }, 2);
    ASSERT_GE(std::chrono::duration<double>(SteadyClock::now() - opened).count(), 2);
    int looks = 0, otherwise = 0;
    screen_.waitFor(
        [&] {
            ++looks;
            const auto shown = title();
            if (!wideAsTheGroupsName(shown) || readsConnecting(shown)) ++otherwise;
            return false;
        },
        5);
    EXPECT_EQ(otherwise, 0) << "of " << looks << " looks at the title";

    // The sandbox goes and comes back while the chooser stands: behind it the title reads
    // "正在连接...", then the group's name again, drawn as it was before, with no ink of the
    // title it replaced.
    const auto groupsTitle = title();
    stopSandbox();
    EXPECT_TRUE(screen_.waitFor([&] { return readsConnecting(title()); }, 10))
        << "the title behind the chooser does not read 正在连接... after the sandbox went";
    ASSERT_TRUE(startSandbox());
    const double took = secondsUntilConnected(kLongestStep + 5);
    ASSERT_TRUE(holdsConnectionTo(program_, userPort_))
        << "not connected " << took << " s after the sandbox's return";
    EXPECT_TRUE(screen_.waitFor([&] { return title() == groupsTitle; }, 10))
        << "the title behind the chooser is not the group's alone once the chat is back";
    EXPECT_TRUE(holdsConnectionTo(program_, userPort_));
}

// The sandbox hangs (stopped as a debugger or an overloaded host stops it: its sockets stay
// open, nothing answers) while the member sends a text in the group and opens the picture
// chooser. Behind the chooser, once the text is told failed, the title reads "正在连接..."; once
// the sandbox runs again and the chat is back, the band is the dimmed group title it showed when
// the chooser opened, pixel for pixel, with no ink of the title it replaced.
TEST_F(ReconnectInTheProgramsWindowTest, BehindThePictureChooserAHangsTitleGoesWithTheHang) {
    const std::string missing = openTheMembersGroup();
    ASSERT_EQ(missing, "") << "the program did not show " << missing;
    ASSERT_TRUE(screen_.waitFor([&] { return holdsConnectionTo(program_, userPort_); }, 30))
        << "the program is not connected to the user server";

    // The text typed; the sandbox hangs; Return sends it into the hang.
    const auto bar = screen_.shown(0, 300, 320, 268);
    ASSERT_TRUE(screen_.tapAt({160, 548}));
    ASSERT_TRUE(screen_.waitFor([&] { return screen_.shown(0, 300, 320, 268) != bar; }));
    ASSERT_TRUE(screen_.waitUntilStill());
    ASSERT_TRUE(xinput::typeText("hi"));
    ASSERT_EQ(kill(sandbox_, SIGSTOP), 0);
    struct GoesOn {
        pid_t pid;
        ~GoesOn() { kill(pid, SIGCONT); }
    } goesOn{sandbox_};
    ASSERT_TRUE(xinput::key("Return"));
    ASSERT_TRUE(screen_.waitUntilStill());
    // The camera button on the bar over the keyboard, the sheet's "从相册选择", and the album
    // page with the chat dimmed behind it.
    ASSERT_TRUE(screen_.tapAt({24, 329}));
    ASSERT_TRUE(screen_.waitFor([&] { return screen_.showsASheetsCancelButton(); }))
        << "the sheet's white 取消 button";
    ASSERT_TRUE(screen_.tapAt({160, 486}));
    ASSERT_TRUE(
        screen_.waitFor([&] { return (screen_.shownAt({40, 540}) & 0xf0f0f0) != 0xf0f0f0; }));
    // The hang is not known yet: the band is the group's title, as the picker's slide ended.
    screen_.waitFor([] { return false; }, 2);
    const auto groupsTitle = title();
    ASSERT_FALSE(readsConnecting(groupsTitle));
    // The input field, below the chooser: empty, its text on its way.
    auto field = [&] { return screen_.shown(60, 536, 200, 20); };
    const auto emptyField = field();

    // Told failed: the text goes back into the field, and the chat signs in again.
    EXPECT_TRUE(screen_.waitFor([&] { return field() != emptyField; }, 60))
        << "the text is not back in the field behind the chooser";
    EXPECT_TRUE(screen_.waitFor([&] { return readsConnecting(title()); }, 30))
        << "the title behind the chooser does not read 正在连接... after the text failed";

    // The sandbox runs on; the chat comes back by itself within the step under way and the
    // next (the hung connection stays open until the program gives it up, so the sockets tell
    // nothing here; the title does).
    ASSERT_EQ(kill(sandbox_, SIGCONT), 0);
    EXPECT_TRUE(screen_.waitFor([&] { return title() == groupsTitle; }, 2 * kLongestStep + 5))
        << "the title behind the chooser is not the group's alone once the chat is back";
    EXPECT_TRUE(holdsConnectionTo(program_, userPort_));
}

}  // namespace reconnect_window_test
