// Property lists (settings, bundles, server-made lists): reading never crashes, and a list
// that reads and writes back reads again as the same value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/xml/PropertyList.h"

using platform::KeyedArchiver;
using platform::PropertyList;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = PropertyList::parse(text);
    if (!value) return 0;
    auto written = PropertyList::serialize(*value);
    if (!written) return 0;  // text XML cannot carry is refused on writing
    auto back = PropertyList::parse(*written);
    FUZZ_CHECK(back.has_value());
    // Compared as archives, which tell every type apart and compare doubles bit for bit.
    FUZZ_CHECK(KeyedArchiver::archive(*back) == KeyedArchiver::archive(*value));
    return 0;
}
