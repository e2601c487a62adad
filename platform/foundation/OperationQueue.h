#pragma once
// An operation queue: operations run on the shared thread pool, at most
// maxConcurrentOperationCount at a time (unlimited when negative), started in the order added.

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = -1);
    ~OperationQueue();  // waits for the running operations; drops the pending ones

    void addOperation(std::function<void()> operation);
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    // Operations pending or running.
    std::size_t operationCount() const;
    // Drops every operation not yet started.
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
