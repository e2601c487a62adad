#pragma once
// VocenHttpRequestQueue: the portal requests under way on the connection wrapper's thread, each
// with the exchange that carries it. The wrapper adds a request when its exchange starts and
// takes it out when the exchange reports its end.
//
// cancelAllOperations() stops every exchange at once; none of them reports, and the requests
// come back to the caller, which decides who must still hear of them. A queue that is let go
// of cancels what it still holds.
//
// Thread: the wrapper's socket thread (the kit's run loop).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class URLConnection;
}

namespace vocen {

struct VocenHttpRequest;

class VocenHttpRequestQueue {
  public:
    VocenHttpRequestQueue() = default;
    ~VocenHttpRequestQueue();
    VocenHttpRequestQueue(const VocenHttpRequestQueue&) = delete;
    VocenHttpRequestQueue& operator=(const VocenHttpRequestQueue&) = delete;

    void addOperation(std::shared_ptr<VocenHttpRequest> request,
                      std::shared_ptr<platform::URLConnection> connection);
    // The request has ended (its exchange reported): it leaves the queue.
    void removeOperation(const VocenHttpRequest* request);
    // Cancels every exchange without a report; the requests that were under way, in the order
    // they were added.
    std::vector<std::shared_ptr<VocenHttpRequest>> cancelAllOperations();
    std::size_t operationCount() const { return operations_.size(); }

  private:
    struct Operation {
        std::uint64_t order = 0;
        std::shared_ptr<VocenHttpRequest> request;
        std::shared_ptr<platform::URLConnection> connection;
    };
    std::map<const VocenHttpRequest*, Operation> operations_;
    std::uint64_t added_ = 0;
};

}  // namespace vocen
