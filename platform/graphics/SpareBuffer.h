#pragma once
// Internal to the images: the bitmap buffer of a released large image, kept (emptied, with its
// memory) for the next drawing of about the same size, such as a screen drawn again. One buffer
// is kept for the process, the largest, so a program that draws frame after frame touches the
// same memory instead of having the system hand it fresh pages each time.

#include <cstdint>
#include <vector>

namespace platform::graphics::detail {

// Buffers below this many pixels are not worth keeping.
inline constexpr std::size_t kSpareBufferMinimum = 256 * 1024;

// The kept buffer (empty, perhaps without capacity); nothing is kept afterwards.
std::vector<std::uint32_t> takeSpareBuffer();
// Keeps the buffer's memory when it is large enough and larger than the one kept.
void offerSpareBuffer(std::vector<std::uint32_t>& buffer);

}  // namespace platform::graphics::detail
