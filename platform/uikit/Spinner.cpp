#include "platform/uikit/detail/Spinner.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui::detail {

void drawSpinner(graphics::GraphicsContext& gc, const Rect& rect, const graphics::Color& color,
                 bool turning) {
    double r = std::min(rect.size.width, rect.size.height) / 2;
    if (r <= 0) return;
    const int spokes = 12;
    int step = 0;
    if (turning) {
        // (A hair over, so that the clock standing on a step's time shows that step.)
        double ticks = std::floor(presentationTime() * kSpinnerStepsPerSecond + 1e-6);
        step = static_cast<int>(std::fmod(ticks, spokes));
        requestFrameAt((ticks + 1) / kSpinnerStepsPerSecond);
    }
    gc.saveState();
    gc.setLineWidth(r * 0.18);
    gc.setLineCap(graphics::LineCap::Round);
    for (int i = 0; i < spokes; ++i) {
        double angle = 2 * M_PI * i / spokes - M_PI / 2;
        double c = std::cos(angle), s = std::sin(angle);
        // The brightest spoke is the one `step` places clockwise of the one before the top.
        int rank = ((i - step) % spokes + spokes) % spokes;
        gc.setStrokeColor(color.withAlpha(color.alpha() * (0.25 + 0.75 * rank / (spokes - 1))));
        gc.strokeLine(Point{rect.midX() + c * r * 0.5, rect.midY() + s * r * 0.5},
                      Point{rect.midX() + c * r * 0.9, rect.midY() + s * r * 0.9});
    }
    gc.restoreState();
}

}  // namespace platform::ui::detail
