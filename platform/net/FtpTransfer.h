#pragma once
// FtpTransfer: blocking FTP exchanges over libcurl, for code that runs them on a thread of its
// own: reading a file or a folder's listing (a URL ending in "/"), asking a file's size, and
// storing a file. Credentials travel in the URL ("ftp://user:password@host/path"); the URL is
// never logged here and errors name no credentials. Only ftp and ftps URLs are taken.
//
// Each call returns when the exchange has ended. Callbacks run on the calling thread; a
// callback can end the exchange early (a read by returning false, a write by giving -1).
// The time-out is an idle time-out: nothing received or sent for that long fails the exchange.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace platform {

class FtpTransfer {
  public:
    static constexpr double kDefaultTimeout = 30;

    // The error domains of a failed exchange: POSIX (code an errno value) and FTP (code the
    // server's reply code, 400 and above), as the FTP streams report them.
    static constexpr long kErrorDomainPOSIX = 1;
    static constexpr long kErrorDomainFTP = 6;

    struct Result {
        bool ok = false;
        std::string error;  // empty on success
        long errorDomain = 0;
        long errorCode = 0;
    };

    // Hands each piece of the file or listing to onData; false from onData ends the exchange
    // (then reported as a failure "stopped").
    static Result read(const std::string& url, const std::function<bool(const Bytes&)>& onData,
                       double timeout = kDefaultTimeout);
    // The file's size as the server gives it (SIZE); nullopt when it gives none (a folder, a
    // server without SIZE) or the exchange fails.
    static std::optional<std::int64_t> remoteSize(const std::string& url,
                                                  double timeout = kDefaultTimeout);
    // Stores what source gives into the remote file: source fills the buffer and returns the
    // count, 0 at the end, -1 to abort (then reported as a failure).
    static Result write(const std::string& url,
                        const std::function<long(std::uint8_t* buffer, std::size_t size)>& source,
                        double timeout = kDefaultTimeout);

    // One entry of a folder listing (Unix "ls -l" lines, and MS-DOS style lines) read from the
    // front of data: the bytes consumed (> 0; entry set when the line was an entry, left empty
    // for lines such as "total 12"), 0 when no whole line is there yet, -1 for data that is no
    // listing. An entry is a dictionary: "name" (text), "type" (4 folder, 8 file, 10 link, 0
    // other), "size" (integer), "mode" (integer permission bits), "owner", "group" and
    // "modDate" (the listing's text) where the line gives them, and "link" for a link's target.
    static long parseListingEntry(std::string_view data, Value* entry);
};

}  // namespace platform
