#pragma once
// KeyboardLift: a form that slides its view up while the keyboard shows and back when it hides.
// The origin is saved on the way up and given back on the way down, so repeated show and hide
// cycles leave the view where it started; a second show while lifted does nothing. Main thread
// only.

#include <memory>
#include <optional>

#include "platform/uikit/UIGeometry.h"

namespace platform::ui {
class UIView;
}

namespace application {

class KeyboardLift {
  public:
    explicit KeyboardLift(double distance) : distance_(distance) {}

    bool lifted() const { return from_.has_value(); }
    // Slides `view` up by the distance over `duration` seconds, unless it is lifted already.
    void lift(const std::shared_ptr<platform::ui::UIView>& view, double duration);
    // Slides `view` back to the origin saved by lift(), if it is lifted.
    void restore(const std::shared_ptr<platform::ui::UIView>& view, double duration);

  private:
    double distance_;
    std::optional<platform::ui::Point> from_;
};

}  // namespace application
