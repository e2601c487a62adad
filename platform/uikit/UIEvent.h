#pragma once
// UIEvent: the touches of one step of a touch sequence.

#include <memory>
#include <vector>

#include "platform/uikit/UIResponder.h"

namespace platform::ui {

class UIView;

enum class UIEventType { Touches, Motion, RemoteControl };

class UIEvent {
  public:
    UIEvent(UIEventType type, double timestamp, UITouchList touches)
        : type_(type), timestamp_(timestamp), touches_(std::move(touches)) {}
    UIEventType type() const { return type_; }
    double timestamp() const { return timestamp_; }
    const UITouchList& allTouches() const { return touches_; }
    UITouchList touchesForView(const UIView* view) const;

  private:
    UIEventType type_;
    double timestamp_;
    UITouchList touches_;
};

}  // namespace platform::ui
