#include "platform/uikit/detail/ScrollIndicators.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/detail/Commit.h"
#include "platform/uikit/detail/Presentation.h"

namespace platform::ui::detail {

namespace {

struct Shown {
    const UIScrollView* view;
    double until;  // the bars stand until then, and fade after
    int flashes;
};

std::vector<Shown>& table() {
    static auto* list = new std::vector<Shown>();
    return *list;
}

Shown& entryFor(const UIScrollView& view) {
    auto& list = table();
    for (auto& e : list)
        if (e.view == &view) return e;
    list.push_back({&view, -1e300, 0});
    return list.back();
}

constexpr double kThickness = 2.5;
constexpr double kEdge = 1.5;
constexpr double kShortest = 7;

}  // namespace

void noteScrollIndicators(const UIScrollView& view) { entryFor(view).until = Clock::now(); }

void forgetScrollIndicators(const UIScrollView& view) {
    auto& list = table();
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Shown& e) { return e.view == &view; }),
        list.end());
}

void drawScrollIndicators(const UIScrollView& view, graphics::GraphicsContext& gc) {
    if (!view.showsVerticalScrollIndicator() && !view.showsHorizontalScrollIndicator()) return;
    const double now = presentationTime();
    bool known = false;
    for (auto& e : table()) known |= e.view == &view;
    if (!known && view.flashCount() == 0 && !view.isDragging() && !view.isDecelerating()) return;
    Shown& shown = entryFor(view);
    if (view.isDragging() || view.isDecelerating()) shown.until = now;
    if (view.flashCount() != shown.flashes) {
        shown.flashes = view.flashCount();
        shown.until = now + kScrollIndicatorFlash;
    }
    double alpha = now <= shown.until ? 1 : 1 - (now - shown.until) / kScrollIndicatorFade;
    if (alpha <= 0) return;
    requestFrameAt(now <= shown.until ? std::min(shown.until, now + 1.0 / 60) : now + 1.0 / 60);

    const Rect b = view.bounds();
    const Size content = view.contentSize();
    const EdgeInsets inset = view.scrollIndicatorInsets();
    const EdgeInsets contentInset = view.contentInset();
    gc.saveState();
    gc.setFillColor(graphics::Color(0, 0, 0, 0.5 * alpha));
    // Vertical: along the right edge, as long as the share of the content in view.
    double fullHeight = content.height + contentInset.top + contentInset.bottom;
    if (view.showsVerticalScrollIndicator() && fullHeight > b.size.height) {
        double track = b.size.height - inset.top - inset.bottom - 2 * kEdge;
        double length = std::max(kShortest, track * b.size.height / fullHeight);
        double range = fullHeight - b.size.height;
        double at = std::clamp((b.origin.y + contentInset.top) / range, 0.0, 1.0);
        Rect bar(b.maxX() - inset.right - kEdge - kThickness,
                 b.minY() + inset.top + kEdge + at * (track - length), kThickness, length);
        gc.beginPath();
        gc.addRoundedRect(bar, kThickness / 2);
        gc.fillPath();
    }
    double fullWidth = content.width + contentInset.left + contentInset.right;
    if (view.showsHorizontalScrollIndicator() && fullWidth > b.size.width) {
        double track = b.size.width - inset.left - inset.right - 2 * kEdge;
        double length = std::max(kShortest, track * b.size.width / fullWidth);
        double range = fullWidth - b.size.width;
        double at = std::clamp((b.origin.x + contentInset.left) / range, 0.0, 1.0);
        Rect bar(b.minX() + inset.left + kEdge + at * (track - length),
                 b.maxY() - inset.bottom - kEdge - kThickness, length, kThickness);
        gc.beginPath();
        gc.addRoundedRect(bar, kThickness / 2);
        gc.fillPath();
    }
    gc.restoreState();
}

}  // namespace platform::ui::detail
