#include "Application/Block/FrameworkElements/Widgets/UIImageResizableImage.h"

#include <algorithm>

#include "tpvlib/Utilities/TpvCommonUtils.h"

namespace application::ResizableImage {

platform::ui::UIImagePtr resizableImage(const platform::ui::UIImagePtr& image,
                                        const platform::ui::EdgeInsets& insets) {
    if (!image) return nullptr;
    if (tpvlib::TpvCommonUtils::currentOSVersion() >= 6) return image->withCapInsets(insets);
    const double left = static_cast<int>(insets.left);
    const double top = static_cast<int>(insets.top);
    const platform::ui::Size size = image->size();
    platform::ui::EdgeInsets caps;
    caps.left = left;
    caps.top = top;
    caps.right = left > 0 ? std::max(0.0, size.width - left - 1) : 0;
    caps.bottom = top > 0 ? std::max(0.0, size.height - top - 1) : 0;
    return image->withCapInsets(caps);
}

}  // namespace application::ResizableImage
