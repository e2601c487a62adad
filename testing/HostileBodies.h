#pragma once
// HostileBodies: replies that attack a client's memory and patience, for the stand-ins: a
// compressed body that unfolds to far more than it weighs on the wire, and a body that never
// ends.

#include <cstddef>
#include <string>

#include "testing/HttpStandInServer.h"

namespace testing {

// The gzip encoding of `decodedBytes` zero bytes (about a thousandth of that on the wire).
// Made once per size and kept.
const std::string& gzipOfZeros(std::size_t decodedBytes);

// A 200 reply whose body, sent as Content-Encoding: gzip with its real (small) Content-Length,
// unfolds to decodedBytes.
HttpStandInServer::Reply compressedBomb(std::size_t decodedBytes = std::size_t(256) << 20,
                                        std::string contentType = "image/jpeg");

// A 200 reply without a length that sends 64 KB pieces until the client goes (or, at most,
// `most` bytes: a client that never stops fails its test rather than hanging it).
HttpStandInServer::Reply endlessBody(std::size_t most = std::size_t(4) << 30,
                                     std::string contentType = "image/jpeg");

}  // namespace testing
