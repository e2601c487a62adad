#pragma once
// Text attributes of bar titles (navigation bar titles, bar button and tab item titles):
// each attribute left unset keeps the bar's default.

#include <optional>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGeometry.h"

namespace platform::ui {

struct UITextAttributes {
    std::optional<UIFont> font;
    std::optional<UIColor> textColor;
    std::optional<UIColor> textShadowColor;
    std::optional<Size> textShadowOffset;

    // These attributes with the other's set ones laid over them.
    UITextAttributes mergedWith(const UITextAttributes& over) const {
        UITextAttributes r = *this;
        if (over.font) r.font = over.font;
        if (over.textColor) r.textColor = over.textColor;
        if (over.textShadowColor) r.textShadowColor = over.textShadowColor;
        if (over.textShadowOffset) r.textShadowOffset = over.textShadowOffset;
        return r;
    }
};

}  // namespace platform::ui
