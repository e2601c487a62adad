#pragma once
// InsertLabel: a label that draws its text inside its bounds less the insets, so the text
// keeps a margin from a coloured background.

#include <memory>

#include "platform/uikit/UILabel.h"

namespace application {

class InsertLabel : public platform::ui::UILabel {
  public:
    using UILabel::UILabel;
    InsertLabel(const platform::ui::Rect& frame, const platform::ui::EdgeInsets& insets);
    explicit InsertLabel(const platform::ui::EdgeInsets& insets);

    const platform::ui::EdgeInsets& insets() const { return insets_; }
    void setInsets(const platform::ui::EdgeInsets& insets) { insets_ = insets; }

    // The rectangle less the insets.
    platform::ui::Rect insetRect(const platform::ui::Rect& rect) const;
    void drawTextInRect(const platform::ui::Rect& rect) override;

  private:
    platform::ui::EdgeInsets insets_;
};

}  // namespace application
