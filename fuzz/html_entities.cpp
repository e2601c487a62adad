// HTML entity decoding of server texts: never crashes, and text without "&" passes unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/xml/HtmlEntities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string decoded = platform::HtmlEntities::decode(text);
    if (text.find('&') == std::string_view::npos) FUZZ_CHECK(decoded == text);
    return 0;
}
