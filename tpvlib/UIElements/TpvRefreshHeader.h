#pragma once
// TpvRefreshHeader: what the list helpers (TpvUIUtils, UIUtils) need of a list's pull-to-refresh
// header: its state, read and set, and a way to stamp its last-updated date with now. The
// helpers never look further into the header, so any header view can serve.

namespace tpvlib {

class TpvRefreshHeader {
  public:
    // Armed: the content is pulled far enough that letting go now refreshes the list.
    enum State : int { kArmed = 0, kNormal = 1, kLoading = 2 };
    virtual ~TpvRefreshHeader() = default;
    virtual int refreshState() const = 0;
    virtual void setRefreshState(int state) = 0;
    virtual void refreshLastUpdatedDate() = 0;
};

}  // namespace tpvlib
