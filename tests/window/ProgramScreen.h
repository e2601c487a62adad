// The program's phone screen in its window, as a member's tests see and touch it: places in the
// phone's points, clicks through XTest, the pixels the display shows, and waits on them in real
// time (the program runs in a process of its own, on its own clock).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace windowtest {

// A place on the phone's screen, in points.
struct Place {
    double x, y;
};

// Where the sample member's login form and chat tab show what is clicked (both systems).
inline constexpr Place kLoginNameField{155, 177}, kLoginPasswordField{120, 225},
    kLoginButton{155, 308};
inline constexpr Place kMembersGroupRow{160, 200};  // 佩尔玛会员群 on the chat tab
inline constexpr double kPhoneWidth = 320;

class ProgramScreen {
  public:
    ProgramScreen() = default;
    // The program's top-level window; its size gives the scale of the phone's points.
    explicit ProgramScreen(unsigned long window);

    unsigned long window() const { return window_; }
    double scale() const { return scale_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int px(double points) const { return static_cast<int>(points * scale_); }

    bool tapAt(Place p) const;
    // The pixels (0xRRGGBB) the display shows of a rectangle of the screen, in points.
    std::vector<std::uint32_t> shown(double x, double y, double w, double h) const;
    std::uint32_t shownAt(Place p) const;
    // Looks every 20 ms until the condition holds (false after `seconds`).
    static bool waitFor(const std::function<bool()>& condition, double seconds = 30);
    // Until the whole screen shows the same picture for 300 ms.
    bool waitUntilStill(double seconds = 30) const;
    static bool isBlue(std::uint32_t p);
    // Whether a pixel belongs to the keyboard: on 7 its light panel or keys (grey, not white);
    // below 7 its slate panel, darkening downwards, or the dark line on its top.
    static bool isKeyboardPanel(std::uint32_t p);
    // Whether a chat shows its input bar: the camera button's dark drawing at the bar's left.
    bool showsTheChatsCameraButton() const;
    // Whether a sheet of choices stands at the bottom: its white 取消 button at its place,
    // the blue title on it.
    bool showsASheetsCancelButton() const;

    // The login form, the sample member's name and password typed on the desktop's keyboard,
    // the chat tab, and 佩尔玛会员群 open until `chatShows` holds and the screen stands still.
    // Empty when it went so, else the step that did not come.
    std::string openTheMembersGroup(const std::function<bool()>& chatShows) const;

  private:
    unsigned long window_ = 0;
    double scale_ = 1;
    int width_ = 0, height_ = 0;
};

}  // namespace windowtest
