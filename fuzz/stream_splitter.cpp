// The messaging connection's stream splitter. The input is the byte stream; its bytes are
// handed over in chunks whose sizes the stream's own bytes choose, as a socket would deliver
// them. Every packet found is a whole head and body inside the buffer, and a stream the
// splitter refuses is dropped as the connection does.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "Vocen/Network/VocenMCSpitBuf.h"

using vocen::VocenMCSpitBuf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VocenMCSpitBuf buffer;
    buffer.reset();
    std::size_t at = 0;
    while (at < size) {
        // Chunk sizes from 1 to 4096 bytes, chosen by the byte at the chunk's start.
        std::size_t chunk = std::min<std::size_t>(size - at, 1 + (data[at] * 16u));
        if (!buffer.AddData(std::span<const std::uint8_t>(data + at, chunk))) return 0;
        at += chunk;
        for (;;) {
            int found = buffer.GetPacket();
            if (found == 0) break;
            if (found < 0) {
                buffer.reset();
                return 0;
            }
            auto packet = buffer.packet();
            FUZZ_CHECK(packet.size() >= 5);
            const std::size_t body = packet[1] | (packet[2] << 8);
            FUZZ_CHECK(packet.size() == 5 + body);
            FUZZ_CHECK(buffer.readPosition() + packet.size() <= buffer.writePosition());
            // The kit changes a packet in place while it reads it.
            std::fill(packet.begin(), packet.end(), 0xA5);
            buffer.consume();
        }
    }
    return 0;
}
