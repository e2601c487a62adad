#pragma once
// UIEscapeKey: the desktop keyboard's Escape key. The phone has no such key, so no screen of
// the view layer hears it by itself: a screen that closes on Escape (the movie player) registers
// an action while it is shown, and the desktop window presses the key. The newest registration
// answers. Main thread.

#include <functional>

namespace platform::ui {

class UIEscapeKey {
  public:
    // `owner` identifies the registration for remove(); registering again replaces it.
    static void add(const void* owner, std::function<void()> action);
    static void remove(const void* owner);
    // Runs the newest registration's action; false when nothing is registered.
    static bool press();
    // Drops every registration (between tests).
    static void reset();
};

}  // namespace platform::ui
