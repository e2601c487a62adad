#pragma once
// ScreenLog: what the running app shows, while it has no window on a display. Each time the
// visible screen changes (another screen in front, a popup or an alert coming or going) it
// writes one line naming the screen and its picture to its output at once, and the picture of
// the whole screen as a PNG into its folder once the screen has settled (no animation or
// transition still moving it; at the latest when the next screen comes), so a person can
// follow what the app does.
//
// The screen is named by the class of the frontmost screen: a popup window in front of the
// app's window names itself; in the app's window, the frontmost visible view that belongs to a
// screen, followed through navigation controllers and presented screens; an alert adds its
// title. The check runs on the main run loop every `interval` seconds and once on start().
//
// Pictures are numbered in order: 0001-SplashViewController.png, ... Main thread only.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class Timer;
}

namespace app {

class ScreenLog {
  public:
    static constexpr double kDefaultInterval = 0.25;

    ScreenLog(std::filesystem::path folder, std::FILE* out, double interval = kDefaultInterval);
    ~ScreenLog();
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;

    // Creates the folder (false, with the reason in `error`, when it cannot) and starts
    // watching.
    bool start(std::string* error = nullptr);
    void stop();
    // Looks at the screen now: names a new screen at once, and writes the picture of the last
    // one named once it has settled.
    void check();

    // The name of what the screen shows now ("" when no window is visible).
    static std::string currentScreenName();
    const std::string& lastScreen() const { return last_; }
    int picturesWritten() const { return count_; }

  private:
    std::filesystem::path folder_;
    std::FILE* out_;
    double interval_;
    std::string last_;
    int count_ = 0;
    // The picture of the last screen named, while it waits for the screen to settle.
    std::string pending_;
    void writePending();
    std::shared_ptr<platform::Timer> timer_;
};

// The folder for the pictures: the value of "--screens DIR" among the arguments, or
// <app home>/Screens.
std::filesystem::path screenFolderFromArguments(int argc, char** argv);

}  // namespace app
