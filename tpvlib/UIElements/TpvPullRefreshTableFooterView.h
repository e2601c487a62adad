#pragma once
// TpvPullRefreshTableFooterView: the load-older footer of lists. Its state (1 normal, 2
// loading, 3 no more results) chooses the status text and whether the spinner turns; the
// list screens move it between the states.

#include <memory>

#include "platform/uikit/UIView.h"

namespace platform::ui {
class UIActivityIndicatorView;
}

namespace tpvlib {

class TpvLabel;

// Made with create(), which puts the label and the spinner into the footer.
class TpvPullRefreshTableFooterView : public platform::ui::UIView {
  public:
    enum State : int { kNormal = 1, kLoading = 2, kNoMoreResults = 3 };

    explicit TpvPullRefreshTableFooterView(const platform::ui::Rect& frame);
    static std::shared_ptr<TpvPullRefreshTableFooterView> create(const platform::ui::Rect& frame);

    // Other values change nothing but the stored state and the footer's width.
    void setState(int state);
    int state() const { return state_; }

    const std::shared_ptr<TpvLabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<platform::ui::UIActivityIndicatorView>& activityView() const {
        return activityView_;
    }

  private:
    std::shared_ptr<TpvLabel> statusLabel_;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> activityView_;
    int state_ = 0;
};

}  // namespace tpvlib
