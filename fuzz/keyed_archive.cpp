// Keyed archives read back from files the program wrote (user defaults, cached objects), which
// may be truncated or altered on disk: reading never crashes, and whatever reads writes back
// to an archive that reads as the same value. (Bytes need not come back the same: a length
// may be written longer than needed, or a key twice.)
//
// An input whose first byte is odd is an archive's body alone: the target adds the header and
// a correct checksum, so that fuzzing gets past the checksum into the value reader. Any other
// input is read as it is.

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/foundation/KeyedArchiver.h"

using platform::KeyedArchiver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes = {'P', 'L', 'K', 'A', KeyedArchiver::kVersion};
        bytes.resize(5 + (size - 1));
        std::copy(data + 1, data + size, bytes.begin() + 5);
        const auto sum = static_cast<std::uint32_t>(
            ::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    } else {
        bytes.assign(data, data + size);
    }
    auto value = KeyedArchiver::unarchive(bytes);
    if (!value) return 0;
    const platform::Bytes again = KeyedArchiver::archive(*value);
    auto back = KeyedArchiver::unarchive(again);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(KeyedArchiver::archive(*back) == again);
    return 0;
}
