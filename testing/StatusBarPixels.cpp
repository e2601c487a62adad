#include "testing/StatusBarPixels.h"

#include <cstdlib>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewRenderer.h"

namespace testing {

bool statusBarShowsNetworkActivity() {
    auto& app = platform::ui::UIApplication::sharedApplication();
    if (app.isStatusBarHidden()) return false;
    // The status bar has no background of its own from system 7 on, so what its place shows
    // depends on the screen under it: the indicator is what the drawn screen shows there
    // beyond the same screen drawn without it. The screen as it is is drawn last.
    const bool on = app.isNetworkActivityIndicatorVisible();
    app.setNetworkActivityIndicatorVisible(false);
    auto without = platform::ui::UIViewRenderer::renderScreen(1);
    app.setNetworkActivityIndicatorVisible(on);
    auto shot = platform::ui::UIViewRenderer::renderScreen(1);
    if (!shot || !without) return false;
    // Between the carrier's name (at the left) and the clock (in the middle).
    const auto bar = app.statusBarFrame();
    int lit = 0;
    for (int y = static_cast<int>(bar.minY()) + 2; y < static_cast<int>(bar.maxY()) - 2; ++y) {
        for (int x = 52; x < 100 && x < shot->pixelWidth(); ++x) {
            const auto a = shot->pixel(x, y), b = without->pixel(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 90) ++lit;
        }
    }
    return lit > 10;
}

}  // namespace testing
