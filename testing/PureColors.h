#pragma once
// Opaque pure colours, as tests paint views and pictures with them and expect them back.

#include "platform/graphics/Image.h"

namespace testing {

inline constexpr platform::graphics::Rgba8 kRed{255, 0, 0, 255};
inline constexpr platform::graphics::Rgba8 kGreen{0, 255, 0, 255};
inline constexpr platform::graphics::Rgba8 kBlue{0, 0, 255, 255};
inline constexpr platform::graphics::Rgba8 kYellow{255, 255, 0, 255};
inline constexpr platform::graphics::Rgba8 kWhite{255, 255, 255, 255};
inline constexpr platform::graphics::Rgba8 kBlack{0, 0, 0, 255};

}  // namespace testing
