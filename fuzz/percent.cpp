// Percent decoding of server descriptions and form values: never crashes, gives valid UTF-8,
// and undoes both escapings of what it gives.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/foundation/Strings.h"

namespace strings = platform::strings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool form : {false, true}) {
        auto decoded = form ? strings::percentDecodeForm(text) : strings::percentDecode(text);
        if (!decoded) continue;
        FUZZ_CHECK(strings::isValidUTF8(*decoded));
        FUZZ_CHECK(strings::percentDecode(strings::percentEscapeComponent(*decoded)) == *decoded);
    }
    return 0;
}
