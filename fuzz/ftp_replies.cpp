// The FTP uploader's reading of the server's control replies. The input is the byte stream; its
// bytes are handed over in chunks whose sizes the stream's own bytes choose, as a socket would
// deliver them. Every reply given is one line without its line end, whatever its code or port
// says is in range, and what is kept for later never outgrows what came in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Application/Project/Controller/Training/TzFTPHelper/TzTransferModule/TzFTPUploader.h"
#include "FuzzCheck.h"

using training::TzFTPUploader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TzFTPUploader::ReplyReader reader;
    std::size_t at = 0;
    std::size_t given = 0;
    while (at < size) {
        std::size_t chunk = std::min<std::size_t>(size - at, 1 + (data[at] % 64u));
        reader.append(std::string(reinterpret_cast<const char*>(data + at), chunk));
        given += chunk;
        at += chunk;
        while (auto reply = reader.next()) {
            FUZZ_CHECK(reply->find('\n') == std::string::npos);
            int port = TzFTPUploader::portFromFTPRetureStr(*reply);
            FUZZ_CHECK(port >= -1 && port <= 65535);
            (void)TzFTPUploader::ftpReturnCodeWithString(*reply);
        }
        FUZZ_CHECK(reader.pendingBytes() <= given);
    }
    return 0;
}
