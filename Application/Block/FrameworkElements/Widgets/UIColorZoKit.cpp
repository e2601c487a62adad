#include "Application/Block/FrameworkElements/Widgets/UIColorZoKit.h"

namespace application::ZoKit {

platform::ui::UIColor colorWithHex(std::uint32_t rgb) { return platform::ui::UIColor::fromHex(rgb); }

}  // namespace application::ZoKit
