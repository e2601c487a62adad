#include "testing/HostileBodies.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testing {

const std::string& gzipOfZeros(std::size_t decodedBytes) {
    static std::mutex mutex;
    static std::map<std::size_t, std::string> made;
    std::lock_guard lock(mutex);
    auto found = made.find(decodedBytes);
    if (found != made.end()) return found->second;

    z_stream z{};
    // 15 window bits + 16: a gzip wrapper.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string gz;
    std::size_t left = decodedBytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = std::min(left, zeros.size());
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = static_cast<uInt>(take);
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            gz.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return made.emplace(decodedBytes, std::move(gz)).first->second;
}

HttpStandInServer::Reply compressedBomb(std::size_t decodedBytes, std::string contentType) {
    HttpStandInServer::Reply reply;
    reply.body = gzipOfZeros(decodedBytes);
    reply.header("Content-Type", std::move(contentType));
    reply.header("Content-Encoding", "gzip");
    return reply;
}

HttpStandInServer::Reply endlessBody(std::size_t most, std::string contentType) {
    HttpStandInServer::Reply reply;
    reply.header("Content-Type", std::move(contentType));
    auto sent = std::make_shared<std::size_t>(0);
    reply.stream = [sent, most](std::string& piece) {
        if (*sent >= most) return false;
        piece.assign(64 * 1024, '\x5a');
        *sent += piece.size();
        return true;
    };
    return reply;
}

}  // namespace testing
