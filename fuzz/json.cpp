// JSON values from servers and peers: reading never crashes; what is read writes back (both
// styles) to text that reads as the same value, and survives the keyed archive unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Value.h"

using platform::KeyedArchiver;
using platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = Value::fromJSON(text);
    if (!value) return 0;
    const platform::Bytes archived = KeyedArchiver::archive(*value);
    for (auto style : {platform::JSONStyle::Compact, platform::JSONStyle::Pretty}) {
        auto back = Value::fromJSON(value->toJSON(style));
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(KeyedArchiver::archive(*back) == archived);
    }
    auto unarchived = KeyedArchiver::unarchive(archived);
    FUZZ_CHECK(unarchived.has_value() && *unarchived == *value);
    return 0;
}
