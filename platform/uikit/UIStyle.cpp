#include "platform/uikit/UIStyle.h"

#include "platform/services/Device.h"
#include "platform/uikit/detail/OlderStyle.h"
#include "platform/uikit/detail/System7Style.h"

namespace platform::ui {

const UIStyle& UIStyle::older() {
    static const detail::OlderStyle style;
    return style;
}

const UIStyle& UIStyle::system7() {
    static const detail::System7Style style;
    return style;
}

const UIStyle& UIStyle::current() {
    // The one place the system version chooses the face.
    return Device::systemVersionNumber() >= 7 ? system7() : older();
}

}  // namespace platform::ui
