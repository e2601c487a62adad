#pragma once
// TpvActivityBox: the blocking activity box of one feedback module (the framework's TpvUIUtils
// and the shell's UIUtils each keep their own): a dim 120 x 120 rounded box with a large white
// spinner and an optional text, centred on the application delegate's window and turned with
// the interface. It disables one owner view until it is closed. The box is made once and only
// faded out on close, for the next show; "LOADING_NOTIFY_LOCAL_KEY" in the user defaults says
// whether it is up. Main thread only.

#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class UIView;
class UILabel;
class UIActivityIndicatorView;
}  // namespace platform::ui

namespace tpvlib {

class TpvActivityBox {
  public:
    using Message = std::optional<std::string>;

    // The box's rotation, in radians, in the two landscape orientations (upside down is always
    // a half turn, portrait none).
    struct LandscapeTurns {
        double left, right;
    };

    explicit TpvActivityBox(LandscapeTurns turns) : turns_(turns) {}

    void show(const std::shared_ptr<platform::ui::UIView>& owner, const Message& text);
    // Holds the owner and turns its user interaction off.
    void setOwner(const std::shared_ptr<platform::ui::UIView>& owner);
    void draw(const Message& text);
    // Closing what never showed only clears the user-defaults flag.
    void close();
    // Closes the box only while it stands over the given view: a screen going away must not
    // close a box another screen has shown since.
    void closeIfOwnedBy(const platform::ui::UIView* owner);
    bool isAnimating() const;
    // Re-turns a showing box to the current orientation.
    void followOrientation();

    const std::shared_ptr<platform::ui::UIView>& box() const { return box_; }
    const std::shared_ptr<platform::ui::UIActivityIndicatorView>& spinner() const {
        return spinner_;
    }
    const std::shared_ptr<platform::ui::UILabel>& label() const { return label_; }

  private:
    LandscapeTurns turns_;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> spinner_;
    std::shared_ptr<platform::ui::UIView> owner_;
    std::shared_ptr<platform::ui::UIView> box_;
    std::shared_ptr<platform::ui::UILabel> label_;
};

}  // namespace tpvlib
