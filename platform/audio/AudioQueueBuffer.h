#pragma once
// One buffer of an audio queue. The queue owns it (allocateBuffer) and hands it to its handler
// when it is filled (input) or played (output); the handler gives it back with enqueueBuffer.

#include <cstdint>
#include <vector>

namespace platform::audio {

struct AudioQueueBuffer {
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(data.size()); }

    std::vector<std::uint8_t> data;      // capacity bytes
    std::uint32_t byteSize = 0;          // bytes that hold audio
    std::uint32_t packetDescriptionCount = 0;
    const void* owner = nullptr;         // the queue that allocated it
};

}  // namespace platform::audio
