// ".strings" tables (the bundle's languages, and any copy named by the "bundlePath" setting):
// reading never crashes and every key and value read is valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/foundation/Strings.h"
#include "platform/foundation/StringsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto table = platform::StringsFile::parse(bytes);
    if (!table) return 0;
    for (const auto& [key, value] : *table) {
        FUZZ_CHECK(platform::strings::isValidUTF8(key));
        FUZZ_CHECK(platform::strings::isValidUTF8(value));
    }
    return 0;
}
