#pragma once
// FilterView: a shared base for filter panels; it adds nothing to a plain view.

#include "platform/uikit/UIView.h"

namespace application {

class FilterView : public platform::ui::UIView {
  public:
    using UIView::UIView;
};

}  // namespace application
