#pragma once
// TpvBareSpinner: a large white spinner without a background, centred on a caller's view (at the
// view's own center value) and held by that view only. Only the newest one is remembered; closing
// stops it and takes it out of its view. Main thread only.

#include <memory>

namespace platform::ui {
class UIView;
class UIActivityIndicatorView;
}  // namespace platform::ui

namespace tpvlib {

class TpvBareSpinner {
  public:
    void show(const std::shared_ptr<platform::ui::UIView>& view);
    // Nothing when none is remembered.
    void close();

  private:
    std::weak_ptr<platform::ui::UIActivityIndicatorView> spinner_;
};

}  // namespace tpvlib
