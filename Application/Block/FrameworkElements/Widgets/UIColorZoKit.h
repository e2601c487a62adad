#pragma once
// Colours from a 0xRRGGBB integer, for widgets whose colours are written as numbers.

#include <cstdint>

#include "platform/uikit/UIColor.h"

namespace application::ZoKit {

// Red from bits 16-23, green 8-15, blue 0-7, each over 255; higher bits are ignored; opaque.
platform::ui::UIColor colorWithHex(std::uint32_t rgb);

}  // namespace application::ZoKit
