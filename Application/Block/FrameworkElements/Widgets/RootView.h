#pragma once
// RootView: the base of the business features' tag selection view; it adds nothing yet.

#include "platform/uikit/UIView.h"

namespace application {

class RootView : public platform::ui::UIView {
  public:
    using UIView::UIView;
};

}  // namespace application
