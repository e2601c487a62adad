#include "platform/uikit/detail/Caret.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/detail/Chrome.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui::detail {

namespace {

// When the caret last started to stand steady (view layer, main thread).
double& caretSince() {
    static double since = 0;
    return since;
}

}  // namespace

void restartCaretBlink() { caretSince() = Clock::now(); }

bool caretShownNow() {
    const double since = caretSince();
    // (A hair over, so that the clock standing on a phase's start shows that phase.)
    const double phases =
        std::floor(std::max(0.0, presentationTime() - since) / kCaretBlinkPhase + 1e-6);
    requestFrameAt(since + (phases + 1) * kCaretBlinkPhase);
    return std::fmod(phases, 2) == 0;
}

graphics::Color caretColor(const UIView& input) {
    return inheritedTint(input).value_or(graphics::Color(0.26, 0.42, 0.95));
}

void drawCaret(graphics::GraphicsContext& gc, const UIView& input, const Rect& rect) {
    if (!caretShownNow()) return;
    gc.saveState();
    gc.setFillColor(caretColor(input));
    gc.fillRect(rect);
    gc.restoreState();
}

}  // namespace platform::ui::detail
