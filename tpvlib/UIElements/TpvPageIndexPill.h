#pragma once
// TpvPageIndexPill: the transient "index/total" pill of one feedback module (the framework's
// TpvUIUtils and the shell's UIUtils each keep their own). A black rounded pill at y 450 of the
// application's first window, horizontally centred, with bold 12 white text: it fades in to 0.7
// over 0.5 s, stays 2 s, fades out over 0.5 s and is removed. A call while it is up only
// replaces the text and resizes it; the fading schedule goes on. The window holds the views; the
// pill only remembers them. Main thread only.

#include <memory>

namespace platform::ui {
class UIView;
class UILabel;
}  // namespace platform::ui

namespace tpvlib {

class TpvPageIndexPill {
  public:
    void show(int index, int totalCount);
    std::shared_ptr<platform::ui::UIView> container() const { return container_.lock(); }

  private:
    std::weak_ptr<platform::ui::UILabel> label_;
    std::weak_ptr<platform::ui::UIView> container_;
};

}  // namespace tpvlib
