#pragma once
// TpvLabel: a label with fixed shadow rules: the given text and shadow colours, shadow offset
// (0, 1), clear background, and below iOS 7 a white highlighted text. Table cells ask
// isNoShadow() to decide whether they add shadows of their own.

#include <memory>

#include "platform/uikit/UILabel.h"

namespace tpvlib {

class TpvLabel : public platform::ui::UILabel {
  public:
    TpvLabel(const platform::ui::Rect& frame, const platform::ui::UIColor& textColor,
             const platform::ui::UIColor& shadowColor);
    static std::shared_ptr<TpvLabel> create(const platform::ui::Rect& frame,
                                            const platform::ui::UIColor& textColor,
                                            const platform::ui::UIColor& shadowColor);
    static std::shared_ptr<TpvLabel> create(const platform::ui::Rect& frame,
                                            const platform::ui::UIColor& textColor,
                                            const platform::ui::UIColor& shadowColor,
                                            const platform::ui::UIFont& font);

    // The label was made with the clear colour as its shadow colour.
    bool isNoShadow() const { return noShadow_; }

  private:
    bool noShadow_ = false;
};

}  // namespace tpvlib
