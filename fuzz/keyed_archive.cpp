// Keyed archives read back from files the program wrote (user defaults, cached objects), which
// may be truncated or altered on disk: reading never crashes, and whatever reads archives
// again to the same bytes.

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/foundation/KeyedArchiver.h"

using platform::KeyedArchiver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes bytes(data, data + size);
    auto value = KeyedArchiver::unarchive(bytes);
    if (!value) return 0;
    FUZZ_CHECK(KeyedArchiver::archive(*value) == bytes);
    return 0;
}
