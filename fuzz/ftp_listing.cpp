// FTP folder listings as a server sends them, read entry by entry the way the listing reader
// does: every answer stays inside what was given, a line read moves on, and an entry has a name.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/foundation/Value.h"
#include "platform/net/FtpTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        platform::Value entry;
        const long consumed = platform::FtpTransfer::parseListingEntry(rest, &entry);
        if (consumed <= 0) break;  // no whole line yet, or no listing
        FUZZ_CHECK(static_cast<std::size_t>(consumed) <= rest.size());
        if (!entry.isNil()) {
            FUZZ_CHECK(!entry["name"].stringValue().empty());
            FUZZ_CHECK(entry["size"].intValue() >= 0);
        }
        rest.remove_prefix(static_cast<std::size_t>(consumed));
    }
    return 0;
}
