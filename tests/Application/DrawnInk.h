#pragma once
// Where a view's drawing leaves ink: the box of the pixels of its own picture (drawn alone, at
// its size) that are not see-through, in its superview's points. Two texts collide on screen
// when their boxes meet.

#include <algorithm>
#include <optional>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewRenderer.h"

inline std::optional<platform::ui::Rect> drawnInkBox(platform::ui::UIView& view) {
    constexpr double kScale = 2;
    auto picture = platform::ui::UIViewRenderer::renderToImage(view, kScale);
    if (!picture) return std::nullopt;
    int left = picture->pixelWidth(), top = picture->pixelHeight(), right = -1, bottom = -1;
    for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < picture->pixelWidth(); ++x)
            if (picture->pixel(x, y).a > 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    const platform::ui::Rect frame = view.frame();
    return platform::ui::Rect(frame.minX() + left / kScale, frame.minY() + top / kScale,
                              (right - left + 1) / kScale, (bottom - top + 1) / kScale);
}
