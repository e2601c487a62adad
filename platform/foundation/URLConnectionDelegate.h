#pragma once
// URLConnectionDelegate: what an asynchronous URLConnection reports, on the run loop of the
// thread that started it, one report at a time:
//   didReceiveResponse once the reply's header fields are in (redirects that are followed and
//   interim replies are never reported), didReceiveData for each piece of the body as it arrives,
//   then exactly one of didFinishLoading or didFailWithError. A reply with any HTTP status,
//   404 and 500 included, is a response followed by didFinishLoading, not a failure.
// After URLConnection::cancel() nothing more is reported. Each report may cancel the connection,
// start other connections or run the loop again.

#include <cstdint>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;  // as in Value.h

class HTTPURLResponse;
class URLConnection;
struct URLError;

class URLConnectionDelegate {
  public:
    virtual ~URLConnectionDelegate() = default;

    virtual void didReceiveResponse(URLConnection& connection, const HTTPURLResponse& response);
    virtual void didReceiveData(URLConnection& connection, const Bytes& data);
    virtual void didFinishLoading(URLConnection& connection) = 0;
    virtual void didFailWithError(URLConnection& connection, const URLError& error) = 0;
};

}  // namespace platform
