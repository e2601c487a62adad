#include "Vocen/Network/VocenHttpRequestQueue.h"

#include <algorithm>

#include "Vocen/Network/VocenHttpRequest.h"
#include "platform/foundation/URLConnection.h"

namespace vocen {

VocenHttpRequestQueue::~VocenHttpRequestQueue() { cancelAllOperations(); }

void VocenHttpRequestQueue::addOperation(std::shared_ptr<VocenHttpRequest> request,
                                         std::shared_ptr<platform::URLConnection> connection) {
    const VocenHttpRequest* key = request.get();
    operations_[key] = Operation{++added_, std::move(request), std::move(connection)};
}

void VocenHttpRequestQueue::removeOperation(const VocenHttpRequest* request) {
    operations_.erase(request);
}

std::vector<std::shared_ptr<VocenHttpRequest>> VocenHttpRequestQueue::cancelAllOperations() {
    // Taken out first: a cancel may run code that looks at the queue again.
    auto operations = std::move(operations_);
    operations_.clear();
    std::vector<Operation> ordered;
    ordered.reserve(operations.size());
    for (auto& [key, operation] : operations) ordered.push_back(std::move(operation));
    std::sort(ordered.begin(), ordered.end(),
              [](const Operation& a, const Operation& b) { return a.order < b.order; });
    std::vector<std::shared_ptr<VocenHttpRequest>> cancelled;
    cancelled.reserve(ordered.size());
    for (auto& operation : ordered) {
        operation.connection->cancel();
        cancelled.push_back(std::move(operation.request));
    }
    return cancelled;
}

}  // namespace vocen
