#pragma once
// ECTextField: a one-line text field whose text, shown and edited, sits 10 points in from its
// left and right edges and 5 from its top and bottom.

#include "platform/uikit/UITextField.h"

namespace application {

class ECTextField : public platform::ui::UITextField {
  public:
    using UITextField::UITextField;

    platform::ui::Rect textRectForBounds(const platform::ui::Rect& bounds) const override;
    platform::ui::Rect editingRectForBounds(const platform::ui::Rect& bounds) const override;
};

}  // namespace application
