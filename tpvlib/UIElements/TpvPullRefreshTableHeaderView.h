#pragma once
// TpvPullRefreshTableHeaderView: the pull-to-refresh header that lists place just above their
// first row. It shows an arrow, a status text and the time of the last update; its state
// (armed, normal, loading) chooses the text, turns the arrow over while armed and swaps it for
// a spinner while loading. The list helpers drive it through TpvRefreshHeader; the list stamps
// its date with setCurrentDate when the header is made and after every finished load.
//
// The header's content sits at its bottom edge, so a header framed at (0, -h, width, h) above
// a table's content shows it as soon as the content is pulled down. Made with create().
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"
#include "tpvlib/UIElements/TpvRefreshHeader.h"

namespace platform::ui {
class UIActivityIndicatorView;
}

namespace tpvlib {

class TpvLabel;

class TpvPullRefreshTableHeaderView : public platform::ui::UIView, public TpvRefreshHeader {
  public:
    explicit TpvPullRefreshTableHeaderView(const platform::ui::Rect& frame);
    static std::shared_ptr<TpvPullRefreshTableHeaderView> create(const platform::ui::Rect& frame);

    int state() const { return state_; }
    // Other values change nothing.
    void setState(int state);
    // Stamps the last-updated text with now.
    void setCurrentDate();

    int refreshState() const override { return state_; }
    void setRefreshState(int state) override { setState(state); }
    void refreshLastUpdatedDate() override { setCurrentDate(); }

    const std::shared_ptr<TpvLabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<TpvLabel>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
    const std::shared_ptr<platform::ui::UIView>& arrowView() const { return arrowView_; }
    const std::shared_ptr<platform::ui::UIActivityIndicatorView>& activityView() const {
        return activityView_;
    }

  private:
    std::shared_ptr<TpvLabel> statusLabel_;
    std::shared_ptr<TpvLabel> lastUpdatedLabel_;
    std::shared_ptr<platform::ui::UIView> arrowView_;
    std::shared_ptr<platform::ui::UIActivityIndicatorView> activityView_;
    int state_ = kNormal;
};

}  // namespace tpvlib
