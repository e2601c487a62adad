#include "testing/StatusBarPixels.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewRenderer.h"

namespace testing {

bool statusBarShowsNetworkActivity() {
    auto& app = platform::ui::UIApplication::sharedApplication();
    if (app.isStatusBarHidden()) return false;
    auto shot = platform::ui::UIViewRenderer::renderScreen(1);
    if (!shot) return false;
    // Between the carrier's name (at the left) and the clock (in the middle) the bar is black
    // unless the indicator's spokes are drawn there.
    const auto bar = app.statusBarFrame();
    int lit = 0;
    for (int y = static_cast<int>(bar.minY()) + 2; y < static_cast<int>(bar.maxY()) - 2; ++y) {
        for (int x = 52; x < 100 && x < shot->pixelWidth(); ++x) {
            if (shot->pixel(x, y).r > 100) ++lit;
        }
    }
    return lit > 10;
}

}  // namespace testing
